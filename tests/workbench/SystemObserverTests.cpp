// The system observers behind the model's network and wake reactions: Qt's network
// information, and logind's sleep signal on a private message bus of the test's own.

#include "support/PrivateDBus.h"
#include "audio/CaptureTestSupport.h"
#include "foundation/AfterFirstPaint.h"
#include "workspace/LogindSleepWakeMonitor.h"
#include "workspace/QtNetworkReachability.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

TEST(NetworkReachabilityTest, AnyNetworkIsAUsablePathAndAnUnknownOneIsNoReport)
{
    using R = QNetworkInformation::Reachability;
    EXPECT_EQ(QtNetworkReachability::isSatisfied(R::Unknown), std::nullopt);
    EXPECT_EQ(QtNetworkReachability::isSatisfied(R::Disconnected), false);
    EXPECT_EQ(QtNetworkReachability::isSatisfied(R::Local), true);
    EXPECT_EQ(QtNetworkReachability::isSatisfied(R::Site), true);
    EXPECT_EQ(QtNetworkReachability::isSatisfied(R::Online), true);
}

TEST(NetworkReachabilityTest, StartingNeverReportsFromInsideTheCall)
{
    QtNetworkReachability reachability;
    QSignalSpy reports(&reachability, &NetworkReachability::pathUpdated);
    reachability.start();
    EXPECT_EQ(reports.count(), 0);
    spinFor(50ms); // bounded: whatever the system knows arrives from the event loop, if anything
}

// Loading a backend maps Qt's network-information plugins and GLib's GIO with them; a
// start that waits for its first paint must not pay for that before the window is up.
// Qt's instance is the process's and stays once loaded, so an earlier test of the program
// may have loaded it: what is watched is when this observer asks for it.
TEST(NetworkReachabilityTest, TheBackendLoadsOnlyOnceTheGateOfTheFirstPaintOpens)
{
    const bool loadedEarlier = QNetworkInformation::instance() != nullptr;
    int loads = 0;
    AfterFirstPaint::hold(std::chrono::hours(1));
    QtNetworkReachability reachability([&loads] {
        ++loads;
        return QtNetworkReachability::loadSystemBackend();
    });
    reachability.start();
    processPendingEvents();
    EXPECT_EQ(loads, 0) << "loaded before the first paint";
    if (!loadedEarlier) {
        EXPECT_EQ(QNetworkInformation::instance(), nullptr) << "loaded before the first paint, past the loader";
    }

    AfterFirstPaint::open();
    processPendingEvents();
    EXPECT_EQ(loads, 1);
    if (!QNetworkInformation::instance())
        GTEST_SKIP() << "this machine has no network-information backend, so its loading cannot be seen";
    EXPECT_TRUE(QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability));
}

// A message bus of the test's own, with logind's name taken by the test.
class PrivateBus
{
public:
    [[nodiscard]] const QString &address() const { return m_bus.address(); }

    // The connection that plays logind.
    [[nodiscard]] QDBusConnection logind()
    {
        QDBusConnection bus = m_bus.connection(QStringLiteral("logind-stand-in"));
        bus.registerService(QString::fromLatin1(LogindSleepWakeMonitor::service));
        return bus;
    }

    void prepareForSleep(bool start)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(LogindSleepWakeMonitor::path),
                                                         QString::fromLatin1(LogindSleepWakeMonitor::interface),
                                                         QStringLiteral("PrepareForSleep"));
        signal << start;
        logind().send(signal);
    }

private:
    PrivateDBus m_bus;
};

TEST(LogindSleepWakeMonitorTest, OnlyTheReturnFromSleepIsAWake)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    (void)bus.logind(); // takes logind's name before the monitor listens

    LogindSleepWakeMonitor monitor(bus.address());
    QSignalSpy wakes(&monitor, &SleepWakeMonitor::didWake);
    monitor.start();

    bus.prepareForSleep(true);
    bus.prepareForSleep(false);
    ASSERT_TRUE(waitUntil([&] { return wakes.count() >= 1; }));
    spinFor(50ms); // bounded: proves that no second wake comes
    EXPECT_EQ(wakes.count(), 1) << "going to sleep is not a wake";
}

TEST(LogindSleepWakeMonitorTest, WithoutABusNothingHappens)
{
    LogindSleepWakeMonitor monitor(QStringLiteral("unix:path=/nonexistent/bus"));
    QSignalSpy wakes(&monitor, &SleepWakeMonitor::didWake);
    monitor.start();
    spinFor(20ms); // bounded: proves that no wake comes
    EXPECT_EQ(wakes.count(), 0);
}

} // namespace
