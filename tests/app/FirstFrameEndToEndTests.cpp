// The appearance of the main window's first frame on a desktop that says "dark" only through
// its settings portal, as GNOME does where Qt's palette stays light: the app's start, as a
// student starts it, with a stand-in portal on the session bus that answers a moment later,
// as a real one does under load. A first frame drawn light and turned dark a moment later is
// a flash at every start.
#include "app/AppEndToEndTest.h"
#include "support/StandInSettingsPortal.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace AppEndToEnd;
using namespace std::chrono_literals;

class FirstFrameEndToEnd : public Test
{
};

TEST_F(FirstFrameEndToEnd, IsDrawnDarkWhenTheSettingsPortalAnswersDarkAMomentLate)
{
    // A connection of the stand-in's own, so that the portal has a bus name apart from the
    // test's keyring calls.
    const QString connectionName = s("settings-portal-stand-in");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus (run through run-with-secret-service.sh)";
    {
        StandInSettingsPortal portal(bus);
        portal.setColorScheme(1);
        for (const std::chrono::milliseconds delay : {0ms, 40ms}) {
            SCOPED_TRACE(testing::Message() << "the portal answers after " << delay.count() << " ms");
            portal.answerDelay = delay;
            ASSERT_NO_FATAL_FAILURE(launch());
            ASSERT_TRUE(spinUntil([&] { return printed("first-frame "); })) << diagnostics();
            EXPECT_EQ(lineAfter("first-frame ", 0).value_or("(none)"), QByteArray("dark")) << diagnostics();
            ASSERT_TRUE(spinUntil([&] { return printed("bootstrapped"); })) << diagnostics();
            EXPECT_TRUE(terminate()) << diagnostics();
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

} // namespace
