// The desktop's appearance read from a stand-in settings portal on a private bus.

#include "kit/PortalDesktopAppearance.h"
#include "support/EventLoopWaits.h"
#include "support/PrivateDBus.h"
#include "support/StandInSettingsPortal.h"

#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");

TEST(PortalDesktopAppearance, ReadsTheSettingsAndFollowsTheirChanges)
{
    PrivateDBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    StandInSettingsPortal portal(bus.connection(QStringLiteral("portal-stand-in")));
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
