#include "VoxtideApp.h"

#include "api/APIBaseURL.h"
#include "app/LoginLaunch.h"
#include "app/SchemeHandlerRegistration.h"
#include "app/SingleInstance.h"
#include "auth/CallbackURLInbox.h"
#include "auth/SignInAddresses.h"
#include "DisplayPlatform.h"
#include "FirstPaintReport.h"
#include "FontConfigWarmUp.h"
#include "foundation/AfterFirstPaint.h"
#include "kit/StandardIconStyle.h"
#include "kit/SymbolIconReadAhead.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackOutputIdentity.h"
#include "ScreenReport.h"
#include "TerminationSignals.h"
#include "VoxtideAppLifecycle.h"
#include "workbench/WorkbenchView.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTextStream>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(linksLog, "com.voxtide.links")

// The "voxtide:" links among the arguments: the desktop passes the link the browser
// followed as the argument of a new launch.
QList<QUrl> linksFromArguments(const QStringList &arguments)
{
    QList<QUrl> links;
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(u"voxtide", Qt::CaseInsensitive) == 0)
            links.append(url);
    }
    return links;
}

// How long the work after the first paint waits for a main window that never paints.
constexpr std::chrono::milliseconds firstPaintWaitLimit{2000};

void registerSchemeHandler()
{
    // An installed app's desktop entry handles the links already; a copy in the user's
    // folder would only shadow it.
    if (SchemeHandlerRegistration::installedEntryHandlesScheme())
        return;
    QFile templateFile(QStringLiteral(":/voxtide.desktop.in"));
    if (!templateFile.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "voxtide: the desktop entry template is missing\n";
        return;
    }
    const SchemeHandlerRegistration registration(QString::fromUtf8(templateFile.readAll()),
                                                 QCoreApplication::applicationFilePath());
    const SchemeHandlerRegistration::Result result = registration.ensureRegistered();
    if (!result.problem.isEmpty())
        QTextStream(stderr) << "voxtide: links to voxtide: may not open this app: " << result.problem << '\n';
}

} // namespace

int VoxtideApp::run(int argc, char **argv)
{
    const qint64 mainTime = ScreenReport::now();
    // Answered before anything needs a display or the back end.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0) {
            QTextStream(stdout) << "Voxtide " << VOXTIDE_VERSION << '\n';
            return 0;
        }
    }
    const DisplayPlatform::Choice display = DisplayPlatform::choose(DisplayPlatform::Environment::ofProcess());
    if (!display.problem.isEmpty()) {
        QTextStream(stderr) << "voxtide: " << display.problem << '\n';
        return 1;
    }
    // Read by Qt as the application starts, and then let go, so that the programs the app
    // opens (a browser, a PDF viewer) choose their own platform.
    if (display.platform)
        qputenv("QT_QPA_PLATFORM", *display.platform);
    // Started before the display connection it overlaps.
    FontConfigWarmUp fontConfig;
    PlaybackOutputIdentity::prepareProcess();
    QApplication::setOrganizationName(QStringLiteral("Voxtide"));
    QApplication::setApplicationName(QStringLiteral("Voxtide"));
    QApplication::setApplicationVersion(QStringLiteral(VOXTIDE_VERSION));
    QApplication app(argc, argv);
    if (display.platform)
        qunsetenv("QT_QPA_PLATFORM");
    fontConfig.join();
    // The app ends when its main window closes or the user quits; after a launch at login it
    // runs in the tray with no main window, and closing the settings or captions window
    // there must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The platform's style, without the image-format plugins its first toolbar would load.
    QApplication::setStyle(new StandardIconStyle);

    // Without a base URL there is nothing the app can do; stop before any window.
    const APIBaseURL::Resolution &base = APIBaseURL::processWide();
    if (!base.url) {
        QTextStream(stderr) << "voxtide: " << base.problem << '\n';
        return 2;
    }
    // Nor can it sign in with a sign-in address a development run gave wrongly.
    const SignInAddresses::Resolution &signIn = SignInAddresses::processWide();
    if (!signIn.addresses) {
        QTextStream(stderr) << "voxtide: " << signIn.problem << '\n';
        return 2;
    }

    // A launch while another instance runs only passes its links on (the browser's
    // redirect at the end of a sign-in arrives this way) and leaves.
    const QList<QUrl> links = linksFromArguments(QCoreApplication::arguments().mid(1));
    SingleInstance instance(QStringLiteral("voxtide"));
    switch (instance.start()) {
    case SingleInstance::Role::secondary:
        // The login's start of an app that already runs: it opens no window, so there is
        // nothing to bring forward.
        if (links.isEmpty() && LoginLaunch::isLaunchedAsLoginItem(QCoreApplication::arguments()))
            return 0;
        switch (QCoro::waitFor(instance.sendToPrimary(links))) {
        case SingleInstance::HandOver::delivered:
            return 0;
        case SingleInstance::HandOver::tooLarge:
            QTextStream(stderr) << "voxtide: the link is too long to hand to the Voxtide that is already running"
                                << " (at most " << SingleInstance::maxMessageBytes / 1024 << " KB)\n";
            return 1;
        case SingleInstance::HandOver::unreachable:
            break;
        }
        QTextStream(stderr) << "voxtide: could not reach the Voxtide that is already running\n";
        return 1;
    case SingleInstance::Role::primary:
        break;
    case SingleInstance::Role::undecided:
    case SingleInstance::Role::failed:
        QTextStream(stderr) << "voxtide: sign-in links from the browser will not reach this window: "
                            << instance.errorString() << '\n';
        break;
    }

    // The main window's symbols are read on a thread of their own while the window is built,
    // off the main thread's way to its first frame.
    SymbolIconReadAhead symbols(LoginLaunch::isLaunchedAsLoginItem(QCoreApplication::arguments())
                                    ? QStringList()
                                    : WorkbenchView::firstFrameSymbols());

    // Earlier versions kept the recordings three folders deep in the application's own
    // data folder; they move to the user's data folder once, before anything lists them.
    (void)LocalRecordingStore::moveEarlierRecordings();

    // Lives as long as the app: every "voxtide:" link of this and later launches lands here,
    // where a browser sign-in waits for its callback.
    CallbackURLInbox inbox;
    QObject::connect(&instance, &SingleInstance::urlsReceived, &inbox, [&inbox](const QList<QUrl> &urls) {
        for (const QUrl &url : urls)
            inbox.deliver(url);
    });
    // Links no sign-in waits for: a recording's moment goes to the main window once the
    // delegate exists; anything else is only logged. Connected before the first launch's own
    // links are delivered, so that none passes unseen. Scheme, host and path only: a stray
    // sign-in redirect carries a one-time code in its query.
    std::function<bool(const QUrl &)> openRecordingLink;
    QObject::connect(&inbox, &CallbackURLInbox::unclaimedLink, &inbox, [&openRecordingLink](const QUrl &url) {
        if (openRecordingLink && openRecordingLink(url))
            return;
        qCInfo(linksLog).noquote() << "link not handled:"
                                   << url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery
                                                          | QUrl::RemoveFragment);
    });
    // Tests and CI set this so that they never touch the user's desktop configuration.
    if (!qEnvironmentVariableIsSet("VOXTIDE_SKIP_SCHEME_REGISTRATION"))
        registerSchemeHandler();

    // The one watcher of the main window's first paint: what the first frame does not need
    // waits until that frame is on screen, and a requested screen report writes when it was.
    std::unique_ptr<ScreenReport> report;
    const bool reports = ScreenReport::isRequested();
    FirstPaintReport firstPaint(reports ? std::optional(mainTime) : std::nullopt);
    if (reports)
        report = std::make_unique<ScreenReport>();
    AfterFirstPaint::hold(firstPaintWaitLimit);
    QObject::connect(&firstPaint, &FirstPaintReport::firstPaintOnScreen, &firstPaint, &AfterFirstPaint::open);

    int status = 0;
    {
        // Declared after the inbox, so that it goes first: its sign-in sessions wait there.
        VoxtideAppLifecycle delegate(inbox);
        if (report) {
            QObject::connect(&delegate, &VoxtideAppLifecycle::mainWindowCreated, report.get(),
                             &ScreenReport::watchMainWindow);
            report->watchSession(delegate.session());
        }
        QObject::connect(&delegate, &VoxtideAppLifecycle::mainWindowCreated, &firstPaint,
                         &FirstPaintReport::watch);
        openRecordingLink = [&delegate](const QUrl &url) { return delegate.openRecordingLink(url); };
        const auto forgetDelegate = qScopeGuard([&openRecordingLink] { openRecordingLink = nullptr; });
        for (const QUrl &link : links)
            inbox.deliver(link);
        // A later launch without a link is the user opening the app again.
        QObject::connect(&instance, &SingleInstance::urlsReceived, &delegate, [&delegate](const QList<QUrl> &urls) {
            if (urls.isEmpty())
                delegate.reopen();
        });

        // A stop request ends the app as a confirmed quit does: a running recording is
        // stopped and saved first. The delegate then tears the session down as after the
        // last window's close.
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &delegate,
                         &VoxtideAppLifecycle::terminationRequested);

        delegate.applicationDidFinishLaunching();
        status = QApplication::exec();
    }
    return status;
}
