#include "VoxtideMacApp.h"

#include "api/APIBaseURL.h"

#include <QApplication>
#include <QTextStream>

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

    QTextStream(stdout) << "Voxtide " << QApplication::applicationVersion() << " would connect to "
                        << base.url->toDisplayString(QUrl::RemoveUserInfo) << '\n';
    return 0;
}
