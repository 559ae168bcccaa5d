#include "VoxtideMacApp.h"

#include "api/APIBaseURL.h"
#include "app/SchemeHandlerRegistration.h"
#include "app/SingleInstance.h"
#include "auth/CallbackURLInbox.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QUrl>

#include <QCoroTask>

namespace {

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

void registerSchemeHandler()
{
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

int VoxtideMacApp::run(int argc, char **argv)
{
    QApplication::setOrganizationName(QStringLiteral("Voxtide"));
    QApplication::setApplicationName(QStringLiteral("Voxtide"));
    QApplication::setApplicationVersion(QStringLiteral(VOXTIDE_VERSION));
    QApplication app(argc, argv);

    // Without a base URL there is nothing the app can do; stop before any window.
    const APIBaseURL::Resolution &base = APIBaseURL::processWide();
    if (!base.url) {
        QTextStream(stderr) << "voxtide: " << base.problem << '\n';
        return 2;
    }

    // A launch while another instance runs only passes its links on (the browser's
    // redirect at the end of a sign-in arrives this way) and leaves.
    const QList<QUrl> links = linksFromArguments(QCoreApplication::arguments().mid(1));
    SingleInstance instance(QStringLiteral("voxtide"));
    switch (instance.start()) {
    case SingleInstance::Role::secondary:
        if (QCoro::waitFor(instance.sendToPrimary(links)))
            return 0;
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

    // Lives as long as the app: every "voxtide:" link of this and later launches lands here,
    // where a browser sign-in waits for its callback.
    CallbackURLInbox inbox;
    QObject::connect(&instance, &SingleInstance::urlsReceived, &inbox, [&inbox](const QList<QUrl> &urls) {
        for (const QUrl &url : urls)
            inbox.deliver(url);
    });
    // Tests and CI set this so that they never touch the user's desktop configuration.
    if (!qEnvironmentVariableIsSet("VOXTIDE_SKIP_SCHEME_REGISTRATION"))
        registerSchemeHandler();
    for (const QUrl &link : links)
        inbox.deliver(link);

    QTextStream(stdout) << "Voxtide " << QApplication::applicationVersion() << " would connect to "
                        << base.url->toDisplayString(QUrl::RemoveUserInfo) << '\n';
    return 0;
}
