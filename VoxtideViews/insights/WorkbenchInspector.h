#pragma once

#include "insights/LiveOutlineView.h"
#include "insights/RecordingChaptersSection.h"
#include "shell/InspectorChoice.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class ContentUnavailableView;
class LiveInspectorView;
class NoteHistoryPanel;
class PagesOnFirstUse;
class WorkbenchNavigator;
class QStackedLayout;
class RecordingInspectorHost;
class RefreshScheduler;
class WorkbenchModel;

// The content of the main window's inspector column, following the detail column (see
// InspectorChoice): the open recording's insights, the open note's revision history (loaded
// as the note comes up), "Note not found" for a note that is gone, the live outline or summary beside the
// live page, and "Nothing to inspect" anywhere else.
//
// It follows the navigation and the notes, once per turn of the event loop. Main thread only;
// the model and the navigation must outlive it.
class WorkbenchInspector final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchInspector)

public:
    WorkbenchInspector(WorkbenchModel &model, WorkbenchNavigator &navigation, QWidget *parent = nullptr);
    ~WorkbenchInspector() override;

    [[nodiscard]] const InspectorChoice &choice() const { return m_choice; }
    // The recording's and the note's pages are made when first shown; these make them now if
    // they are not yet.
    [[nodiscard]] RecordingInspectorHost &recording() const;
    [[nodiscard]] LiveInspectorView &live() const { return *m_live; }
    [[nodiscard]] NoteHistoryPanel &noteHistory() const;
    // Runs on the recording's page and on the note's history once each is made (at once when
    // it has been), so that the window can set them up without making them.
    using RecordingSetUp = std::function<void(RecordingInspectorHost &)>;
    using NoteHistorySetUp = std::function<void(NoteHistoryPanel &)>;
    void setUpRecording(RecordingSetUp setUp);
    void setUpNoteHistory(NoteHistorySetUp setUp);
    [[nodiscard]] ContentUnavailableView &placeholder() const { return *m_placeholder; }
    [[nodiscard]] QWidget *currentView() const;

    void setChapterJump(RecordingChaptersSection::ChapterJump jump);
    // What a tap on a live outline point does while recording.
    void setLiveOutlineJump(LiveOutlineView::JumpAction jump);

    // Reads the navigation now instead of on the next turn.
    void refreshNow();

private:
    void refresh();

    WorkbenchModel &m_model;
    WorkbenchNavigator &m_navigation;
    enum Page { recordingPage, notePage };

    QStackedLayout *m_stack;
    // The recording's and the note's pages.
    std::unique_ptr<PagesOnFirstUse> m_pages;
    std::vector<RecordingSetUp> m_recordingSetUps;
    std::vector<NoteHistorySetUp> m_noteSetUps;
    LiveInspectorView *m_live;
    ContentUnavailableView *m_placeholder;
    RefreshScheduler *m_refresh;
    InspectorChoice m_choice;
};
