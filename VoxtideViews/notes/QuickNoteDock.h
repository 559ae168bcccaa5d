#pragma once

#include "notes/QuickNote.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>
#include <vector>

class QuickNotePanel;
class QuickNoteResizeHandle;
class QVariantAnimation;
class RefreshScheduler;
class WorkbenchWindow;

// A page's stage with the quick note of a recording docked under it: the stage above at the
// stage height, the quick-note panel below at the panel height, the resize handle over the
// panel's top edge. Without a recording the stage fills the dock alone. The heights follow
// the one rule of quickNoteHeights over the dock's height and the two stored settings
// (collapsed, height), which every dock of every window shares.
//
// Wraps any stage: the dock takes the stage as its child. The panel shows the recording's
// quick note through the window's QuickNoteDrafts; `isLive` says whether the recording is
// the running one (stamps, live captions) or a stored one (playback).
//
// Main thread only; the window outlives the dock.
class QuickNoteDock final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickNoteDock)

public:
    QuickNoteDock(WorkbenchWindow &window, QWidget *stage, QWidget *parent = nullptr);
    ~QuickNoteDock() override;

    // Docks the quick note of `recordingID`, or none.
    void setRecording(std::optional<QString> recordingID, bool isLive);
    [[nodiscard]] const std::optional<QString> &recordingID() const { return m_recordingID; }
    [[nodiscard]] bool isLive() const { return m_isLive; }

    // Widgets laid over the stage, at its geometry (an indicator over an empty stage).
    void addStageOverlay(QWidget *overlay);

    [[nodiscard]] QWidget *stage() const { return m_stage; }
    [[nodiscard]] QuickNotePanel *panel() const { return m_panel; }
    [[nodiscard]] QuickNoteResizeHandle *handle() const { return m_handle; }
    // The heights the dock lays out now (the panel 0 without a recording).
    [[nodiscard]] QuickNoteHeights heights() const;

    // Runs a pending update now.
    void refreshNow();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void layoutChildren();
    void setCollapsed(bool collapsed);
    void resizePanel(double requested);
    // The panel's keyed task: whenever the quick note's id changes (and when the panel is
    // shown), the quick note becomes the selected note with any pending draft.
    void runQuickNoteTask();
    [[nodiscard]] QCoro::Task<void> openQuickNote();
    void installEditorCallbacks();

    WorkbenchWindow &m_window;
    QWidget *m_stage;
    QuickNotePanel *m_panel;
    QuickNoteResizeHandle *m_handle;
    std::vector<QPointer<QWidget>> m_overlays;
    std::optional<QString> m_recordingID;
    bool m_isLive = false;
    // The quick note the keyed task last ran for, and whether it ran at all.
    std::optional<std::optional<QString>> m_taskKey;
    // While the collapse animates: the panel height shown now, on its way to the rule's.
    std::optional<double> m_animatedPanelHeight;
    QPointer<QVariantAnimation> m_collapseAnimation;
    RefreshScheduler *m_refresh;
};
