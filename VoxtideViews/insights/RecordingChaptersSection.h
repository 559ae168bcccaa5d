#pragma once

#include "captions/RecordingChapters.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ChapterListView;
class RefreshScheduler;
class WorkbenchModel;

// The chapters of one recording's insights, as the inspector shows them: the chapter list
// built from the model's completed insight summary of that recording, shown only when the
// summary has at least one chapter (the section hides itself otherwise). Whether the
// recording can be played here is read from the model; a click on a chapter goes to the
// jump, by default playing the recording from the chapter's start when it can be played.
//
// It follows the model's insights, recordings and live session, refreshing at most once per
// turn of the event loop. Main thread only; the model must outlive the section.
class RecordingChaptersSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingChaptersSection)

public:
    using ChapterJump = std::function<void(const QString &recordingID, const RecordingChapter &chapter)>;

    explicit RecordingChaptersSection(WorkbenchModel &model, QWidget *parent = nullptr);
    ~RecordingChaptersSection() override;

    // The recording shown; none shows nothing.
    void setRecordingID(std::optional<QString> recordingID);
    [[nodiscard]] const std::optional<QString> &recordingID() const { return m_recordingID; }
    // Replaces what a click on a chapter does; an empty jump restores the default.
    void setChapterJump(ChapterJump jump);
    // Whether it has chapters to show.
    [[nodiscard]] bool hasChapters() const { return m_hasChapters; }
    [[nodiscard]] ChapterListView &chapterList() const { return *m_list; }

    // Whether this computer can play the recording now: the model knows it, can play its
    // audio, and no live recording runs, stops or wraps up.
    [[nodiscard]] static bool canPlayRecording(const WorkbenchModel &model, const QString &recordingID);

    // Reads the model now instead of on the next turn.
    void refreshNow();

Q_SIGNALS:
    // After a refresh changed whether there are chapters to show.
    void hasChaptersChanged(bool hasChapters);

private:
    void refresh();
    void jump(const RecordingChapter &chapter);
    void playFromChapter(const QString &recordingID, const RecordingChapter &chapter);

    WorkbenchModel &m_model;
    ChapterListView *m_list;
    RefreshScheduler *m_refresh;
    std::optional<QString> m_recordingID;
    ChapterJump m_jump;
    bool m_hasChapters = false;
};
