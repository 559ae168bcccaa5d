#pragma once

#include "captions/RecordingChapters.h"

#include <QWidget>

#include <functional>
#include <vector>

class ChapterListModel;
class ChapterRowsView;
class PlaybackController;
class QAbstractItemView;
class QLabel;

// The chapter list of a recording's insights: the header "Chapters" over one row per
// chapter, each with its start time and title; the chapter playing is marked by an accent
// bar at the row's leading edge and a semibold title, and a click (or Return or Space on the
// focused row) hands the chapter to the host's jump. Entering another chapter while the
// list is shown is announced to screen readers ("Chapter: " and the title).
//
// The list follows the playback controller by itself; a step of playback repaints only the
// rows whose mark moved. It is as tall as its rows: the host scrolls it.
//
// Main thread only. The controller must outlive the list.
class ChapterListView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChapterListView)

public:
    using JumpAction = std::function<void(const RecordingChapter &chapter)>;

    explicit ChapterListView(PlaybackController &playback, QWidget *parent = nullptr);
    ~ChapterListView() override;

    // The chapters of `recordingID`, in order.
    void setChapters(std::vector<RecordingChapter> chapters, const QString &recordingID);
    // Whether the recording can be played here now: the rows say "Play from" or "Jump to".
    void setCanPlay(bool canPlay);
    void setOnJump(JumpAction onJump);

    [[nodiscard]] ChapterListModel &model() const { return *m_model; }
    [[nodiscard]] QLabel *header() const { return m_header; }
    [[nodiscard]] QAbstractItemView *rows() const;
    // How strongly the row's mark shows now, 0 to 1; it fades in and out.
    [[nodiscard]] qreal markOpacity(int row) const;
    // No mark is fading.
    [[nodiscard]] bool isMarkSettled() const;

protected:
    bool event(QEvent *event) override;

private:
    void jump(int row);
    void applyEnvironment();

    PlaybackController &m_playback;
    ChapterListModel *m_model;
    QLabel *m_header;
    ChapterRowsView *m_rows;
    JumpAction m_onJump;
};
