/*
 * Opens the file itself and passes the descriptor to the portal in an asynchronous D-Bus call, so
 * share returns without waiting for the reply. Having no session bus, failing to open the file, or
 * getting an error reply each lead to the default application instead; if none takes it, a warning
 * is logged.
 */
#include "workspace/DesktopFileSharing.h"

#include "workspace/WorkbenchLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

namespace {

void openWithDefaultApplication(const QString &path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        qCWarning(workbenchLog) << "No application took the shared file";
}

} // namespace

void DesktopFileSharing::share(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (!bus.isConnected() || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        openWithDefaultApplication(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
    call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(fd))
         << QVariantMap{{QStringLiteral("ask"), true}};
    // The message holds its own copy of the descriptor.
    ::close(fd);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The path is captured by value because the reply arrives after share has returned. The
    // watcher has no parent, so it deletes itself once finished.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path] {
        if (watcher->isError())
            openWithDefaultApplication(path);
        watcher->deleteLater();
    });
}
