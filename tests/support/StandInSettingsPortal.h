#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <optional>
#include <utility>

// Plays the desktop settings portal on a bus connection of its own: answers ReadAll with
// the settings it holds, after `answerDelay` (none: only once released, a hung portal), and
// announces changes as the portal does. It lives on a thread of its own, whose event loop
// takes its calls and runs the delay, so that it answers whatever the test's thread is doing
// (waiting without its event loop, as the app's start may). Set `settings` and `answerDelay`
// before anything calls it.
class StandInSettingsPortal final : public QDBusVirtualObject
{
public:
    static constexpr const char *service = "org.freedesktop.portal.Desktop";
    static constexpr const char *path = "/org/freedesktop/portal/desktop";
    static constexpr const char *interface = "org.freedesktop.portal.Settings";

    QMap<QString, QVariantMap> settings;
    std::optional<std::chrono::milliseconds> answerDelay = std::chrono::milliseconds(0);

    explicit StandInSettingsPortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
        m_thread.start();
        moveToThread(&m_thread);
        m_bus.registerVirtualObject(QString::fromLatin1(path), this);
        m_bus.registerService(QString::fromLatin1(service));
    }
    ~StandInSettingsPortal() override
    {
        m_bus.unregisterService(QString::fromLatin1(service));
        m_bus.unregisterObject(QString::fromLatin1(path));
        m_thread.quit();
        m_thread.wait();
    }
    StandInSettingsPortal(const StandInSettingsPortal &) = delete;
    StandInSettingsPortal &operator=(const StandInSettingsPortal &) = delete;

    // The "org.freedesktop.appearance" "color-scheme" the portal states: 1 dark, 2 light.
    void setColorScheme(uint scheme)
    {
        settings[QStringLiteral("org.freedesktop.appearance")][QStringLiteral("color-scheme")] = scheme;
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("ReadAll"))
            return false;
        QDBusArgument all;
        all.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QVariantMap>());
        for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
            all.beginMapEntry();
            all << it.key() << it.value();
            all.endMapEntry();
        }
        all.endMap();
        const QDBusMessage reply = message.createReply(QVariant::fromValue(all));
        if (!answerDelay) {
            const QMutexLocker lock(&m_mutex);
            if (!m_released) {
                m_held.append({connection, reply});
                return true;
            }
        }
        if (!answerDelay || *answerDelay == std::chrono::milliseconds(0)) {
            connection.send(reply);
            return true;
        }
        QTimer::singleShot(*answerDelay, [connection, reply] { (void)connection.send(reply); });
        return true;
    }

    // A hung portal comes to: the answers it held go out, and it answers at once from now on.
    void release()
    {
        const QMutexLocker lock(&m_mutex);
        m_released = true;
        for (const auto &[connection, reply] : std::as_const(m_held))
            (void)connection.send(reply);
        m_held.clear();
    }

    void change(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface),
                                                         QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    QThread m_thread;
    QMutex m_mutex;
    bool m_released = false;
    QList<std::pair<QDBusConnection, QDBusMessage>> m_held;
};
