/*
 * Runs a gnome-keyring-daemon on a private session bus, with its home and runtime folders under
 * one root, so that Secret Service calls can be served apart from the desktop's own keyring.
 * Starting makes the folders, launches and unlocks the daemon, waits for its bus name, and only
 * then points this process at the private bus. The same bus settings can be added to a child
 * process's environment, and the daemon itself gets them that way.
 */
#include "PrivateKeyring.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

// Variables by which QtKeychain would pick a desktop's own wallet over the Secret Service.
const char *const desktopVariables[] = {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                        "KDE_SESSION_VERSION", "KDE_FULL_SESSION"};

} // namespace

PrivateKeyring::PrivateKeyring() = default;

PrivateKeyring::~PrivateKeyring()
{
    // Runs before the members are destroyed, so the bus and the folders still exist while the
    // daemon shuts down; it has five seconds to end by itself before it is killed.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

// Only looks both programs up on the PATH, so start() can still fail after a true result.
bool PrivateKeyring::isAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
}

// Returns nullopt on success, else the reason. This process's environment changes only in the last
// step, so a failed start leaves it as it was.
std::optional<QString> PrivateKeyring::start()
{
    if (m_bus.address().isEmpty())
        return QStringLiteral("the private session bus did not start");
    if (!m_root.isValid())
        return QStringLiteral("no folder for the keyring");
    const QString home = m_root.filePath(QStringLiteral("home"));
    const QString runtime = m_root.filePath(QStringLiteral("runtime"));
    for (const QString &folder : {home, runtime}) {
        if (!QDir().mkpath(folder)
            || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return QStringLiteral("cannot make %1").arg(folder);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    addTo(environment);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    // A child of ours in the foreground, so that it ends with us; the empty line on its input
    // is the login keyring's password, which unlocks it.
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted(10000))
        return QStringLiteral("gnome-keyring-daemon did not start: %1").arg(m_daemon.errorString());
    m_daemon.write("\n");
    // The end of input tells the daemon that the password is complete.
    m_daemon.closeWriteChannel();

    // Until the daemon holds its name, a call to the name would make the bus start a second,
    // locked keyring of its own.
    QDBusConnectionInterface *bus = m_bus.connection(QStringLiteral("private-keyring-watch")).interface();
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    // Polls every 20 ms in a nested event loop, which also lets QProcess notice an exit, so a dead
    // daemon ends the wait before the 60 seconds are up.
    while (!bus || !bus->isServiceRegistered(secretServiceName).value()) {
        if (deadline.hasExpired() || m_daemon.state() == QProcess::NotRunning)
            return QStringLiteral("the keyring never took its name on the bus");
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }

    // Must come before the first use of QDBusConnection::sessionBus(), which keeps the connection
    // it first opened.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
    for (const char *variable : desktopVariables)
        qunsetenv(variable);
    return std::nullopt;
}

void PrivateKeyring::addTo(QProcessEnvironment &environment) const
{
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    for (const char *variable : desktopVariables)
        environment.remove(QString::fromLatin1(variable));
}
