/*
 * Carries out tray entries and global shortcuts by building a short-lived route object for each
 * action. Both perform() overloads end in the same private toggles, but the shortcut one first
 * checks the enabled rule for recording and pause. Starting and stopping also depend on the
 * windows: a sheet on the main window holds back a start, and decides where the stop question is
 * asked.
 */
#include "shell/MenuBarCommands.h"

#include "app/AppSession.h"
#include "settings/AppPreferences.h"
#include "shell/AppWindows.h"
#include "shell/CaptionsWindowRoute.h"
#include "shell/PauseRecordingRoute.h"
#include "shell/StartRecordingRoute.h"
#include "shell/StopRecordingRoute.h"
#include "shell/ToggleRecordingRoute.h"
#include "workbench/WorkbenchModel.h"

#include <QPointer>

MenuBarCommands::MenuBarCommands(AppSession &session, AppWindows &windows)
    : m_session(session)
    , m_windows(windows)
{
}

MenuBarCommands::StartRoute MenuBarCommands::startRecording()
{
    // With no main window at all there is no sheet to respect, and the request goes on to the
    // route below.
    if (const std::optional<AppWindows::MainWindow> main = m_windows.existingMainWindow(); main && main->hasSheet) {
        m_windows.showMainWindow();
        return StartRoute::frontMainWindow;
    }
    // The route gets a way to show the main window and calls it if it needs one. StartRoute::start
    // says that the request was handed over, not that a recording began.
    StartRecordingRoute(m_session).requestFromOutside([this] { return m_windows.showMainWindow(); });
    return StartRoute::start;
}

std::optional<MenuBarCommands::StopRoute> MenuBarCommands::requestStop()
{
    std::optional<StopRoute> asked;
    // The callback writes to the local variable by reference, so it must run before request()
    // returns and must not be kept. Its answer is used for the asking step alone.
    switch (StopRecordingRoute(m_session.model(), m_session.preferences()).request([&] { asked = askToStop(); })) {
    case StopRecordingRoute::Step::nothing:
        return std::nullopt;
    case StopRecordingRoute::Step::stopped:
        return StopRoute{StopRoute::Kind::stopNow, std::nullopt};
    case StopRecordingRoute::Step::asking:
        break;
    }
    return asked;
}

MenuBarCommands::StopRoute MenuBarCommands::askToStop()
{
    const std::optional<AppWindows::MainWindow> main = m_windows.existingMainWindow();
    // Looked up before the main window is considered, so a question already open in some window is
    // brought forward instead of being asked a second time.
    if (const std::optional<int> asking = m_windows.firstShownWindow(m_session.windowsAskingToStop())) {
        m_windows.bringToFront(*asking);
        return StopRoute{StopRoute::Kind::frontAskingWindow, asking};
    }
    // A main window with a sheet cannot take the question and falls through to the alert, as does
    // having no main window.
    if (main && !main->hasSheet) {
        m_windows.showMainWindow();
        // Addressed by number to the window found above, the same number that is reported back.
        m_session.setPendingPresentation(MainWindowRequest{MainWindowPresentation::stopRecording(),
                                                           MainWindowRequest::Target::window(main->number)});
        return StopRoute{StopRoute::Kind::askInMainWindow, main->number};
    }
    // The model may have gone by the time the alert is answered.
    m_windows.confirmStop([model = QPointer<WorkbenchModel>(&m_session.model())] {
        if (model)
            StopRecordingRoute::confirm(*model);
    });
    return StopRoute{StopRoute::Kind::askInAlert, std::nullopt};
}

void MenuBarCommands::openMainWindow()
{
    m_windows.showMainWindow();
}

void MenuBarCommands::toggleRecording()
{
    // The route picks one of the two callbacks. Their results tell where the request ended up,
    // which a toggle has no use for.
    ToggleRecordingRoute(m_session.model()).toggle([this] { (void)startRecording(); }, [this] { (void)requestStop(); });
}

void MenuBarCommands::togglePause()
{
    PauseRecordingRoute(m_session.model()).toggle();
}

void MenuBarCommands::toggleCaptionsPanel()
{
    CaptionsWindowRoute(m_windows).toggle();
}

void MenuBarCommands::perform(MenuBarMenuModel::Item::Kind item)
{
    using Kind = MenuBarMenuModel::Item::Kind;
    // No enabled check here, unlike the overload for shortcuts: an entry is expected to be chosen
    // from a menu that already applied it.
    switch (item) {
    case Kind::recording:
        toggleRecording();
        return;
    case Kind::pause:
        togglePause();
        return;
    case Kind::panel:
        toggleCaptionsPanel();
        return;
    case Kind::open:
        openMainWindow();
        return;
    case Kind::settings:
        m_windows.openSettings();
        return;
    case Kind::quit:
        m_windows.quit();
        return;
    }
}

void MenuBarCommands::perform(ShortcutAction action)
{
    using Kind = MenuBarMenuModel::Item::Kind;
    const WorkbenchSessionState &live = m_session.model().live().session();
    // Built from the current flags just to read isEnabled, so a shortcut obeys the same table
    // rules as the tray. The status text is left out because it only changes a title.
    const MenuBarMenuModel menu(live.isRecording.get(), live.isTranslationPaused.get(),
                                live.isFinishingRecording.get(), std::nullopt, false,
                                m_session.model().account().state().accountRestrictions.get().current().has_value());
    switch (action) {
    // Toggles without consulting the menu; the other two actions are dropped silently when their
    // entry is disabled.
    case ShortcutAction::toggleCaptionsPanel:
        toggleCaptionsPanel();
        return;
    case ShortcutAction::toggleRecording:
        if (menu.item(Kind::recording).isEnabled)
            toggleRecording();
        return;
    case ShortcutAction::togglePause:
        if (menu.item(Kind::pause).isEnabled)
            togglePause();
        return;
    }
}
