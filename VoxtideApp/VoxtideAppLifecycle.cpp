#include "VoxtideAppLifecycle.h"

#include "api/APIBaseURL.h"
#include "app/AppSession.h"
#include "app/LoginLaunch.h"
#include "app/XdgAutostartLoginItem.h"
#include "app/AppUpdater.h"
#include "app/QuitWhileRecording.h"
#include "AppMenus.h"
#include "audio/AudioCaptureCoordinator.h"
#include "auth/CallbackURLInbox.h"
#include "auth/KeychainTokenStore.h"
#include "auth/QtKeychainSecretStore.h"
#include "auth/SystemBrowserAuthenticationSession.h"
#include "captions/CaptionsPanel.h"
#include "foundation/AfterFirstPaint.h"
#include "GlobalShortcutListeners.h"
#include "kit/DestructiveConfirmation.h"
#include "kit/ViewEnvironment.h"
#include "kit/WindowOnScreenReader.h"
#include "recordings/RecordingTimestampLinks.h"
#include "settings/AppearanceChoice.h"
#include "settings/AppPreferences.h"
#include "settings/GlobalShortcutMonitor.h"
#include "shell/MenuBarCommands.h"
#include "settings/KeyRecorderField.h"
#include "settings/SettingsWindow.h"
#include "settings/X11GlobalKeyListener.h"
#include "shell/CaptionsWindowRoute.h"
#include "shell/UpdateCheckDialog.h"
#include "shell/WorkbenchFlow.h"
#include "supportchat/SupportChatWindow.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <QCoroTask>

#include <chrono>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(launchLog, "com.voxtide.launch")

// Fire and forget: nobody awaits the bootstrap, so nothing it throws may get lost.
QCoro::Task<void> runBootstrap(AppSession *session)
{
    try {
        co_await session->bootstrap();
    } catch (const std::exception &error) {
        qCWarning(launchLog, "bootstrap failed: %s", error.what());
    } catch (...) {
        qCWarning(launchLog, "bootstrap failed");
    }
}

// Closing the main window ends the app: while a recording runs or settles, the close is
// turned into the quit, which asks or waits first and then closes the window itself.
class QuitOnClose final : public QObject
{
public:
    QuitOnClose(QuitWhileRecording &quit, QObject *parent)
        : QObject(parent)
        , m_quit(quit)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && !m_quit.mayCloseMainWindow()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QuitWhileRecording &m_quit;
};

// How long the first window waits to show for the settings portal's first answer, when it
// has not come while the window was built. A running portal answers in a few milliseconds,
// tens on a loaded login; one the bus has yet to start takes longer. A window that shows a
// fifth of a second later is hardly seen to wait, where one that turns from light to dark
// is seen at every start; a portal slower than that loses to the start, and its answer
// turns the window when it comes.
constexpr std::chrono::milliseconds firstAnswerBound{200};

// Shows the window and brings it forward; a minimised one comes back as it was before (a
// maximised one stays maximised).
void bringForward(QWidget &window)
{
    if (window.isMinimized())
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

VoxtideAppLifecycle::VoxtideAppLifecycle(CallbackURLInbox &inbox, QObject *parent)
    : QObject(parent)
{
    m_session = AppSession::make(AppSessionPlatform{
        m_platform,
        m_clock,
        std::make_shared<QtKeychainSecretStore>(QString(KeychainTokenStore::service)),
        makeSystemBrowserSessionFactory([](const QUrl &url) { return QDesktopServices::openUrl(url); }, inbox),
    });
    m_quit = std::make_unique<QuitWhileRecording>(QuitWhileRecording::servicesFor(
        m_session->model(),
        [this](const QString &message, const QString &confirmTitle, std::function<void(bool)> answer) {
            // Drawn in the main window's appearance, over it when it shows.
            (void)confirmDestructiveAction(message, confirmTitle, std::move(answer), mainWindow());
        },
        [] {
            // Ended outright rather than by quit(), which a card that only its own button
            // may close would refuse; the windows with their sheets close first.
            QApplication::closeAllWindows();
            QCoreApplication::exit(0);
        }));
    m_updater = std::make_unique<AppUpdater>(AppUpdater::Configuration{
        Distribution::current(),
        AppUpdater::feedAddress(QStringLiteral(VOXTIDE_UPDATE_FEED_URL), APIBaseURL::apiBaseURL()),
        QCoreApplication::applicationVersion(),
        HTTPSession(),
    });
    connect(m_updater.get(), &AppUpdater::checkFinished, this, &VoxtideAppLifecycle::showUpdateCheckResult);
    m_menus = std::make_unique<AppMenus>(*m_session, AppMenus::Routes{
                                                         [this] { return mainWindow(); },
                                                         [this] { bringUpMainWindow(); },
                                                         [this] { requestQuit(); },
                                                         [this] { openCaptionsPanel(); },
                                                         [this] { closeCaptionsPanel(); },
                                                         [this] { openSettingsWindow(); },
                                                     },
                                         *m_updater);
    const DisplayPlatform::Environment display = DisplayPlatform::Environment::ofProcess();
    m_shortcuts = std::make_unique<GlobalShortcutMonitor>(
        m_session->preferences(),
        GlobalShortcutMonitor::Services{
            [this](ShortcutAction action) { MenuBarCommands(*m_session, *m_menus).perform(action); },
            [] { return QApplication::activeModalWidget() != nullptr; },
            [display] { return GlobalShortcutListeners::make(display); },
            [display] { return GlobalShortcutListeners::expectedScope(display); },
        });
    m_loginItem = std::make_unique<XdgAutostartLoginItem>(QCoreApplication::applicationFilePath());
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationBecameActive();
    });
}

VoxtideAppLifecycle::~VoxtideAppLifecycle()
{
    m_shortcuts->stop();
    // The windows read the session and the appearance to their end.
    m_captionsPanel.reset();
    delete m_settingsWindow.data();
    delete m_supportWindow.data();
    delete m_mainWindow.data();
}

void VoxtideAppLifecycle::showUpdateCheckResult(const UpdateCheckResult &result)
{
    // Over the main window when one shows, else a window of its own; deleted once closed.
    auto *dialog = new UpdateCheckDialog(mainWindow(), result, [](const QUrl &url) { QDesktopServices::openUrl(url); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void VoxtideAppLifecycle::applicationDidFinishLaunching()
{
    m_launchedAsLoginItem = LoginLaunch::isLaunchedAsLoginItem(QCoreApplication::arguments());
    LoginLaunch::syncPreference(m_session->preferences(), *m_loginItem, m_launchedAsLoginItem);
    // No window exists before this point, so a login-item launch has none to close: it
    // simply opens none, and the tray is the way in.
    LoginLaunch::logLaunch(m_launchedAsLoginItem, 0);
    if (!m_launchedAsLoginItem) {
        bringUpMainWindow();
    } else {
        // No window paints at a launch at login: what waits for a first frame goes ahead now,
        // the tray's icon first, the one way in.
        AfterFirstPaint::open();
    }
    m_shortcuts->start();
    // The toolbar names the microphone: the sound server is asked for its devices once the
    // first frame is on screen, through its module, off the way to that frame.
    WorkbenchModel *model = &m_session->model();
    AfterFirstPaint::run(model, [model] { (void)model->live().audio().listDevices(); });

    (void)runBootstrap(m_session.get());

    connect(&m_session->model().live(), &LiveSessionModel::mainWindowPopupRequested, this,
            &VoxtideAppLifecycle::bringUpMainWindow, Qt::QueuedConnection);
    if (const std::optional<QUrl> link = std::exchange(m_launchRecordingLink, std::nullopt))
        (void)openRecordingLink(*link);
}

bool VoxtideAppLifecycle::openRecordingLink(const QUrl &url)
{
    if (!parseRecordingTimestampLink(url.toString(QUrl::FullyEncoded)))
        return false;
    if (!m_mainWindow) {
        // The launch that brought the link has not shown its window yet.
        m_launchRecordingLink = url;
        return true;
    }
    bringUpMainWindow();
    return m_mainWindow->flow().followRecordingLink(url);
}

WorkbenchView *VoxtideAppLifecycle::mainWindow() const
{
    return m_mainWindow;
}

void VoxtideAppLifecycle::requestQuit()
{
    m_quit->requestQuit();
}

void VoxtideAppLifecycle::terminationRequested()
{
    m_quit->terminationRequested();
}

void VoxtideAppLifecycle::followAppearanceSetting(QWidget &window, ViewEnvironment &environment)
{
    AppPreferences &preferences = m_session->preferences();
    const auto apply = [&preferences, environment = QPointer(&environment)] {
        if (environment)
            environment->setPreferredAppearance(colorScheme(preferences.appearance()));
    };
    apply();
    connect(&preferences, &AppPreferences::changed, &window, [apply](const QString &key) {
        if (key == PreferenceKey::appearance)
            apply();
    });
}

void VoxtideAppLifecycle::bringUpMainWindow()
{
    if (!m_mainWindow) {
        // Built in the portal's appearance when its answer came while the session was built,
        // rather than built in the palette's and turned before it shows.
        m_appearance.awaitFirstAnswer(std::chrono::milliseconds(0));
        auto *window = new WorkbenchView(*m_session, m_appearance);
        window->setAttribute(Qt::WA_DeleteOnClose);
        tracksWindowOnScreen(*window, window->environment());
        window->setCaptionsPanelToggle([this](WorkbenchView &) { CaptionsWindowRoute(*m_menus).toggle(); });
        window->setCaptionsPanelOpen(m_captionsPanel && m_captionsPanel->isVisible());
        m_menus->install(*window);
        window->installEventFilter(new QuitOnClose(*m_quit, window));
        followAppearanceSetting(*window, window->environment());
        window->setWindowOpener([this](const QString &windowID) {
            if (windowID == u"support")
                openSupportWindow();
        });
        // Closing the main window ends the app. Ended here rather than left to Qt's quit
        // on the last window, which first asks every window to close, the hidden ones
        // included, and gives up when one refuses (a card that only its own button closes).
        connect(window, &QObject::destroyed, this, [] { QCoreApplication::exit(0); });
        m_mainWindow = window;
        Q_EMIT mainWindowCreated(window);
        // Its first frame is drawn in the desktop's appearance, not the palette's.
        m_appearance.awaitFirstAnswer(firstAnswerBound);
    }
    bringForward(*m_mainWindow);
}

void VoxtideAppLifecycle::reopen()
{
    qCInfo(launchLog, "reopen: a later launch brought up the main window");
    bringUpMainWindow();
}

void VoxtideAppLifecycle::openSupportWindow()
{
    if (!m_supportWindow) {
        auto *window = new SupportChatWindow(*m_session, m_appearance, SupportChatWindow::systemServices());
        window->setAttribute(Qt::WA_DeleteOnClose);
        followAppearanceSetting(*window, window->environment());
        m_supportWindow = window;
    }
    bringForward(*m_supportWindow);
}

void VoxtideAppLifecycle::applicationBecameActive()
{
    LoginLaunch::syncPreference(m_session->preferences(), *m_loginItem, m_launchedAsLoginItem);
}

void VoxtideAppLifecycle::openSettingsWindow()
{
    if (!m_settingsWindow) {
        SettingsPaneContext context{
            *m_session,
            *m_loginItem,
            [this] { return m_menus->showMainWindow(); },
            [](const QUrl &url) { (void)QDesktopServices::openUrl(url); },
            // The sound server lets every program of the user record; the desktop keeps no
            // permission of its own for the microphone to send the user to.
            [] { return MicrophoneAuthorization::authorized; },
            std::nullopt,
            *m_shortcuts,
            {&X11GlobalKeyListener::layoutCharacter, KeyRecorderField::systemHooks()},
        };
        auto *window = new SettingsWindow(std::move(context), settingsPaneFactories(), m_appearance);
        window->setAttribute(Qt::WA_DeleteOnClose);
        followAppearanceSetting(*window, window->environment());
        m_settingsWindow = window;
    }
    bringForward(*m_settingsWindow);
}

void VoxtideAppLifecycle::openCaptionsPanel()
{
    if (!m_captionsPanel) {
        m_captionsPanel = std::make_unique<CaptionsPanel>(*m_session, m_appearance);
        // A signed-out start from the captions asks the main window for the sign-in: the
        // request names the window brought up, which takes it once it knows its number.
        m_captionsPanel->setMainWindowOpener([this] { return m_menus->showMainWindow(); });
        connect(m_captionsPanel.get(), &CaptionsPanel::openChanged, this, [this](bool open) {
            if (m_mainWindow)
                m_mainWindow->setCaptionsPanelOpen(open);
        });
    }
    m_captionsPanel->openWithFocusHandBack();
}

void VoxtideAppLifecycle::closeCaptionsPanel()
{
    if (m_captionsPanel)
        m_captionsPanel->closePanel();
}
