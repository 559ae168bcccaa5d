// The desktop's appearance read from a stand-in settings portal on a private bus, and the
// start's short wait for the portal's first answer before its first window shows.

#include "kit/PortalDesktopAppearance.h"
#include "support/EventLoopWaits.h"
#include "support/LogCapture.h"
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

// What the start finds when its first window is about to show: the portal's answer taken
// without the event loop running, since the start does not run it there.
TEST(PortalDesktopAppearance, AwaitingTheFirstAnswerTakesItWithoutTheEventLoopAndAnnouncesItOnce)
{
    PrivateDBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    StandInSettingsPortal portal(bus.connection(QStringLiteral("portal-stand-in")));
    portal.setColorScheme(1);
    // As a portal under load answers: later than the window takes to build here.
    portal.answerDelay = std::chrono::milliseconds(40);

    PortalDesktopAppearance appearance(bus.address());
    QSignalSpy changes(&appearance, &DesktopAppearance::changed);
    EXPECT_EQ(appearance.appearance(), Appearance::light) << "asked, not yet answered";
    // A bound only a portal that never answers reaches.
    appearance.awaitFirstAnswer(std::chrono::seconds(20));
    EXPECT_EQ(appearance.appearance(), Appearance::dark);
    EXPECT_EQ(changes.count(), 1);

    // The watcher's own word, when it comes through the event loop, changes nothing again;
    // and the answer is taken once.
    ASSERT_TRUE(waitUntil([&] { return appearance.findChildren<QDBusPendingCallWatcher *>().isEmpty(); }));
    appearance.awaitFirstAnswer(std::chrono::seconds(20));
    EXPECT_EQ(changes.count(), 1);

    // Changes still come from the portal that answered.
    portal.change(appearanceNamespace, QStringLiteral("color-scheme"), 2u);
    ASSERT_TRUE(waitUntil([&] { return changes.count() == 2; }));
    EXPECT_EQ(appearance.appearance(), Appearance::light);
}

TEST(PortalDesktopAppearance, AHungPortalIsWaitedForOnlyTheBoundAndItsLateAnswerStillComes)
{
    PrivateDBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    StandInSettingsPortal portal(bus.connection(QStringLiteral("portal-stand-in")));
    portal.setColorScheme(1);
    portal.answerDelay.reset();

    PortalDesktopAppearance appearance(bus.address());
    QSignalSpy changes(&appearance, &DesktopAppearance::changed);
    appearance.awaitFirstAnswer(std::chrono::milliseconds(30));
    EXPECT_EQ(appearance.appearance(), Appearance::light);
    EXPECT_EQ(changes.count(), 0);

    portal.release();
    ASSERT_TRUE(waitUntil([&] { return changes.count() == 1; }));
    EXPECT_EQ(appearance.appearance(), Appearance::dark);
}

TEST(PortalDesktopAppearance, WithoutAPortalTheAwaitTakesTheBussRefusalInsteadOfWaitingOutTheBound)
{
    PrivateDBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    LogCapture log;
    PortalDesktopAppearance appearance(bus.address());
    // Were the refusal not taken, this would wait the whole bound and then say the portal
    // has not answered.
    appearance.awaitFirstAnswer(std::chrono::seconds(20));
    const QStringList messages = log.messages();
    EXPECT_TRUE(messages.filter(QStringLiteral("no settings portal")).size() == 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.filter(QStringLiteral("has not answered")).isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(appearance.appearance(), Appearance::light);
}

} // namespace
