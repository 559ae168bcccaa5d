#include "shell/MenuBarStatus.h"

#include "workbench/WorkbenchModel.h"

MenuBarStatus::MenuBarStatus(WorkbenchModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    connect(&model.live().session(), &WorkbenchStateArea::changed, this, &MenuBarStatus::refresh);
    // The status text is the time while recording.
    connect(&model.live().clock(), &WorkbenchStateArea::changed, this, &MenuBarStatus::refresh);
    connect(&model.account().state(), &WorkbenchStateArea::changed, this, &MenuBarStatus::refresh);
    refresh();
}

void MenuBarStatus::setPanelOpen(bool open)
{
    if (m_isPanelOpen == open)
        return;
    m_isPanelOpen = open;
    refresh();
}

void MenuBarStatus::refresh()
{
    const WorkbenchSessionState &live = m_model.live().session();
    const bool isRecording = live.isRecording.get();
    MenuBarMenuModel menu(isRecording, live.isTranslationPaused.get(), live.isFinishingRecording.get(),
                          MenuBarMenuModel::statusText(m_model.live().clock().elapsedMs.get(), live.isReconnecting.get()),
                          m_isPanelOpen, m_model.account().state().accountRestrictions.get().current().has_value());
    // Compared on its own: a restricted account's menu reads the same before and after a
    // stop, while the icon must still lose its dot.
    const bool recordingChanged = m_isRecording != isRecording;
    m_isRecording = isRecording;
    if (menu != m_menu) {
        m_menu = std::move(menu);
        Q_EMIT menuChanged();
    }
    if (recordingChanged)
        Q_EMIT isRecordingChanged(isRecording);
}
