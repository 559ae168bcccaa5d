// The desktop's appearance read from a stand-in settings portal on a private bus.

#include "kit/PortalDesktopAppearance.h"
#include "support/EventLoopWaits.h"
#include "support/PrivateDBus.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");

// Answers ReadAll with the settings it holds and announces changes as the portal does.
class StandInPortal final : public QDBusVirtualObject
{
public:
    QMap<QString, QVariantMap> settings;

    explicit StandInPortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
        m_bus.registerVirtualObject(QString::fromLatin1(PortalDesktopAppearance::path), this);
        m_bus.registerService(QString::fromLatin1(PortalDesktopAppearance::service));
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
        connection.send(message.createReply(QVariant::fromValue(all)));
        return true;
    }

    void change(const QString &nameSpace, const QString &key, const QVariant &value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(PortalDesktopAppearance::path),
                                                         QString::fromLatin1(PortalDesktopAppearance::interface),
                                                         QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
};

TEST(PortalDesktopAppearance, ReadsTheSettingsAndFollowsTheirChanges)
{
    PrivateDBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    StandInPortal portal(bus.connection(QStringLiteral("portal-stand-in")));
    portal.settings[appearanceNamespace] = QVariantMap{
        {QStringLiteral("color-scheme"), 1u},
        {QStringLiteral("contrast"), 1u},
        {QStringLiteral("reduced-motion"), 0u},
    };

    PortalDesktopAppearance appearance(bus.address());
    QSignalSpy changes(&appearance, &DesktopAppearance::changed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() >= 1; }, 10000));
    EXPECT_EQ(appearance.appearance(), Appearance::dark);
    EXPECT_TRUE(appearance.increasedContrast());
    EXPECT_FALSE(appearance.reduceMotion());

    portal.change(appearanceNamespace, QStringLiteral("color-scheme"), 2u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() >= 2; }, 10000));
    EXPECT_EQ(appearance.appearance(), Appearance::light);

    // GNOME's older word for Reduce Motion counts too.
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() >= 3; }, 10000));
    EXPECT_TRUE(appearance.reduceMotion());

    // No preference, or a value of the wrong kind, leaves the palette to decide (light here).
    portal.change(appearanceNamespace, QStringLiteral("contrast"), QStringLiteral("high"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() >= 4; }, 10000));
    EXPECT_FALSE(appearance.increasedContrast());
}

TEST(PortalDesktopAppearance, WithoutAPortalThePaletteDecidesAndNothingChanges)
{
    PrivateDBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PortalDesktopAppearance appearance(bus.address());
    QSignalSpy changes(&appearance, &DesktopAppearance::changed);
    // The failed call comes back through the event loop, and its watcher goes with its answer.
    ASSERT_TRUE(waitUntil([&] { return appearance.findChildren<QDBusPendingCallWatcher *>().isEmpty(); }));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(appearance.appearance(), Appearance::light) << "the offscreen palette is light";
    EXPECT_FALSE(appearance.reduceMotion());
    EXPECT_FALSE(appearance.increasedContrast());
}

} // namespace
