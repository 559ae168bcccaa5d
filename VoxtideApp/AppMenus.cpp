/*
 * Joins the application's menus to its windows. The constructor builds the tray icon on a shared
 * status object, and install() fills a window's menu bar with closures. Commands from the tray,
 * and most of those from the menu bar, come back to the AppWindows methods here, which either
 * search Qt's current top-level widgets or call a route. No window list is kept, so each answer
 * holds only for the moment of the call. A route may be empty, and is tested before it is called.
 */
#include "AppMenus.h"

#include "app/AppSession.h"
#include "app/AppUpdater.h"
#include "captions/FloatingWindowConfigurator.h"
#include "kit/DestructiveConfirmation.h"
#include "model/AppDistribution.h"
#include "settings/AppPreferences.h"
#include "shell/CaptionsWindowRoute.h"
#include "shell/AppCommandsMenuBar.h"
#include "shell/MenuBarCommands.h"
#include "shell/MenuBarExtra.h"
#include "shell/MenuBarStatus.h"
#include "shell/StopRecordingConfirmation.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchView.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace {

// Windows are named by the number of their native window, which fits an int.
int numberOf(const QWidget &window)
{
    // winId() creates a native window for a widget that has none, so loops over all top-level
    // widgets must test WA_WState_Created before they ask for a number.
    return static_cast<int>(window.winId());
}

bool isShownOrMinimised(const QWidget &window)
{
    return window.isVisible() || window.isMinimized();
}

} // namespace

AppMenus::AppMenus(AppSession &session, Routes routes, AppUpdater &updater, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_routes(std::move(routes))
    , m_updater(updater)
    , m_status(std::make_unique<MenuBarStatus>(session.model()))
{
    // The tray is built on *m_status, so the status must exist first; the header's member order
    // also destroys the tray before it.
    m_tray = std::make_unique<MenuBarExtra>(*m_status, [this](MenuBarMenuModel::Item::Kind item) {
        MenuBarCommands(m_session, *this).perform(item);
    });
    AppPreferences &preferences = session.preferences();
    // The signal tells only of later changes, so the stored preference is applied once here.
    m_tray->setIconShown(preferences.showsMenuBarIcon());
    connect(&preferences, &AppPreferences::changed, this, [this, &preferences](const QString &key) {
        if (key == PreferenceKey::showsMenuBarIcon)
            m_tray->setIconShown(preferences.showsMenuBarIcon());
    });
}

// Defined here, where MenuBarStatus and MenuBarExtra are complete types, as unique_ptr needs to
// delete them.
AppMenus::~AppMenus() = default;

void AppMenus::install(WorkbenchView &window)
{
    QMenuBar *bar = window.menuBar();
    bar->setObjectName(QStringLiteral("menu-bar"));
    AppCommandsEnvironment environment;
    environment.focusedActions = []() -> std::optional<WorkbenchCommandActions> {
        // The commands act on the window with the keyboard focus; other windows (a dialog,
        // the captions window) offer none.
        if (auto *focused = qobject_cast<WorkbenchView *>(QApplication::activeWindow()))
            return focused->macCommandActions();
        return std::nullopt;
    };
    environment.isCaptionsWindowVisible = [this] { return isCaptionsWindowVisible(); };
    // Only the edition that updates itself has the item.
    if (Distribution::current() == AppDistribution::direct) {
        environment.updates = AppCommandsEnvironment::UpdateCheck{
            [updater = &m_updater] { return updater->canCheckForUpdates(); },
            [updater = &m_updater] { updater->checkForUpdates(); }};
    }
    environment.quit = [this] { quit(); };
    environment.showMainWindow = [this] { showMainWindow(); };
    environment.toggleCaptionsWindow = [this] { CaptionsWindowRoute(*this).toggle(); };
    environment.openSettings = [this] { openSettings(); };
    // Support opens in the window that owns this bar, not in the focused one; the QPointer turns
    // the command into a no-op once that window is gone.
    environment.contactSupport = [window = QPointer<WorkbenchView>(&window)] {
        if (window)
            window->performLibraryHandoff(LibraryHandoff::supportChat());
    };
    auto *commands = new AppCommandsMenuBar(*bar, std::move(environment));
    m_tray->setAppearanceSource(&window);
    connect(&window, &WorkbenchView::commandActionsChanged, commands, &AppCommandsMenuBar::scheduleRefresh);
    connect(&m_updater, &AppUpdater::canCheckForUpdatesChanged, commands, &AppCommandsMenuBar::scheduleRefresh);
    connect(&window, &WorkbenchView::toolbarStateChanged, commands, &AppCommandsMenuBar::scheduleRefresh);
    // All installed windows feed the one status, so it holds the panel state of the window that
    // signalled last.
    connect(&window, &WorkbenchView::toolbarStateChanged, this,
            [this, w = QPointer<WorkbenchView>(&window)] {
                if (w)
                    m_status->setPanelOpen(w->isCaptionsPanelOpen());
            });
}

// A main window that exists but is hidden counts as none; a minimised one still counts.
std::optional<AppWindows::MainWindow> AppMenus::existingMainWindow()
{
    WorkbenchView *window = m_routes.mainWindow ? m_routes.mainWindow() : nullptr;
    if (!window || !isShownOrMinimised(*window))
        return std::nullopt;
    return MainWindow{numberOf(*window), window->isModalPresented()};
}

MainWindowRequest::Target AppMenus::showMainWindow()
{
    // The numbers must be collected before the route runs, or a window it opens would already be
    // among them. With windows 5 and 9 open and 12 then created, the target carries {5, 9}, which
    // leaves 12 recognisable as new.
    QSet<int> before;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->testAttribute(Qt::WA_WState_Created))
            before.insert(numberOf(*window));
    }
    const bool existed = existingMainWindow().has_value();
    if (m_routes.bringUpMainWindow)
        m_routes.bringUpMainWindow();
    // Looks the window up again, since the route may have changed it; if none is found now, the
    // answer falls back to a new window.
    if (existed) {
        if (const std::optional<MainWindow> main = existingMainWindow())
            return MainWindowRequest::Target::window(main->number);
    }
    return MainWindowRequest::Target::newWindow(before);
}

std::optional<int> AppMenus::firstShownWindow(const QSet<int> &numbers)
{
    // The order is that of Qt's widget list, not of the set: for {5, 9} with 5 hidden the result
    // is 9.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->testAttribute(Qt::WA_WState_Created) && numbers.contains(numberOf(*window))
            && isShownOrMinimised(*window))
            return numberOf(*window);
    }
    return std::nullopt;
}

void AppMenus::bringToFront(int number)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->testAttribute(Qt::WA_WState_Created) || numberOf(*window) != number)
            continue;
        // Raising alone does not restore a minimised window, so it is restored first. An unknown
        // number does nothing.
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
        return;
    }
}

bool AppMenus::isCaptionsWindowVisible()
{
    return captionsWindowIsVisible(QApplication::topLevelWidgets());
}

void AppMenus::openCaptionsWindow()
{
    // The visibility test keeps a repeated open from reaching the route; closing mirrors it.
    if (!isCaptionsWindowVisible() && m_routes.openCaptionsWindow)
        m_routes.openCaptionsWindow();
}

void AppMenus::closeCaptionsWindow()
{
    if (isCaptionsWindowVisible() && m_routes.closeCaptionsWindow)
        m_routes.closeCaptionsWindow();
}

void AppMenus::openSettings()
{
    if (m_routes.openSettings)
        m_routes.openSettings();
}

void AppMenus::confirmStop(std::function<void()> confirmed)
{
    // Not inside the menu's action: the menu closes first.
    QTimer::singleShot(0, this, [this, confirmed = std::move(confirmed)] {
        // The main window is looked up when the timer fires, so one closed in the meantime is not
        // used. If this object is destroyed first, the question is never asked.
        StopRecordingConfirmation::askOverApplication(confirmed, m_routes.mainWindow ? m_routes.mainWindow() : nullptr);
    });
}

void AppMenus::quit()
{
    if (m_routes.quit)
        m_routes.quit();
}
