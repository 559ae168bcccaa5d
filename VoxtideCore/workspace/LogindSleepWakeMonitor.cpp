/*
 * Subscribes to logind's sleep signal over D-Bus and emits didWake when the signal says the system
 * is back. start picks the system bus or a private connection to the given address, and the
 * destructor undoes the subscription before closing that private connection. With no bus or a
 * refused subscription it logs a message and reports nothing.
 */
#include "workspace/LogindSleepWakeMonitor.h"

#include "workspace/WorkbenchLog.h"

#include <QDBusConnection>
#include <QUuid>

namespace {

QDBusConnection busFor(const QString &connectionName)
{
    return connectionName.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(connectionName);
}

} // namespace

LogindSleepWakeMonitor::LogindSleepWakeMonitor(QString busAddress, QObject *parent)
    : SleepWakeMonitor(parent)
    , m_busAddress(std::move(busAddress))
{
}

LogindSleepWakeMonitor::~LogindSleepWakeMonitor()
{
    if (m_started) {
        busFor(m_connectionName)
            .disconnect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                        QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

void LogindSleepWakeMonitor::start()
{
    if (m_started)
        return;
    if (!m_busAddress.isEmpty()) {
        // The name is unique so that monitors do not share a connection; busFor finds the
        // connection again by this name alone.
        m_connectionName = QStringLiteral("voxtide-sleep-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        (void)QDBusConnection::connectToBus(m_busAddress, m_connectionName);
    }
    QDBusConnection bus = busFor(m_connectionName);
    if (!bus.isConnected()) {
        qCInfo(workbenchLog, "wake: no system bus; waking from sleep goes unnoticed");
        return;
    }
    // m_started stays false on failure, so a later start tries again.
    m_started = bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                            QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    if (!m_started)
        qCInfo(workbenchLog, "wake: cannot listen to logind; waking from sleep goes unnoticed");
}

void LogindSleepWakeMonitor::prepareForSleep(bool start)
{
    // True as the system goes to sleep, false once it is back.
    if (!start)
        Q_EMIT didWake();
}
