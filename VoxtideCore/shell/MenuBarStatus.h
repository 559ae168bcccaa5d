#pragma once

#include "shell/MenuBarMenuModel.h"

#include <QObject>

class WorkbenchModel;

// The tray icon's state: the menu it shows and whether a live session records (the icon
// shows a red dot then). It follows the model's live session and account restriction, and
// is told by the application whether the floating captions window is on screen.
//
// Observers hear only of real changes: the elapsed time ticks often, but the menu changes
// at most once a second while recording and not at all while idle.
//
// Main thread only; the model must outlive it.
class MenuBarStatus final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarStatus)

public:
    explicit MenuBarStatus(WorkbenchModel &model, QObject *parent = nullptr);

    [[nodiscard]] const MenuBarMenuModel &menu() const { return m_menu; }
    [[nodiscard]] bool isRecording() const { return m_isRecording; }
    [[nodiscard]] bool isPanelOpen() const { return m_isPanelOpen; }

    // Records whether the captions window is on screen.
    void setPanelOpen(bool open);

Q_SIGNALS:
    void menuChanged();
    void isRecordingChanged(bool isRecording);

private:
    void refresh();

    WorkbenchModel &m_model;
    MenuBarMenuModel m_menu;
    bool m_isRecording = false;
    bool m_isPanelOpen = false;
};
