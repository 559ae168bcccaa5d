#pragma once

#include "insights/LiveOutlineView.h"
#include "insights/RecordingChaptersSection.h"
#include "shell/InspectorChoice.h"

#include <QWidget>

class ContentUnavailableView;
class LiveInspectorView;
class NoteHistoryPanel;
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
    [[nodiscard]] RecordingInspectorHost &recording() const { return *m_recording; }
    [[nodiscard]] LiveInspectorView &live() const { return *m_live; }
    [[nodiscard]] NoteHistoryPanel &noteHistory() const { return *m_note; }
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
    QStackedLayout *m_stack;
    RecordingInspectorHost *m_recording;
    NoteHistoryPanel *m_note;
    LiveInspectorView *m_live;
    ContentUnavailableView *m_placeholder;
    RefreshScheduler *m_refresh;
    InspectorChoice m_choice;
};
