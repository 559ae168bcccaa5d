// The global shortcut monitor on a fake listener: what it listens for as the table
// changes, what a press performs, when presses are let through, and that the listener
// goes with the monitor and the preferences, even from inside a press it delivers.

#include "settings/FakeGlobalKeyListener.h"
#include "settings/GlobalShortcutMonitor.h"
#include "settings/KeyRecorderSession.h"
#include "SettingsTestSupport.h"
#include "ShortcutTestKeys.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace ShortcutTestKeys;
using Log = FakeGlobalKeyListener::Log;

constexpr Flags ctrlShift = Flags::command | Flags::shift;
const KeyCombination ctrlShiftK{keyK, ctrlShift};
const KeyCombination ctrlF5{f5, Flags::command};

// The preferences are held by pointer so that a test can destroy them while a monitor still
// exists. Monitors are made inside the tests, after any bindings or before them as the case
// requires.
class GlobalShortcutMonitorTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        defaults = openDefaults();
        preferences = std::make_unique<AppPreferences>(*defaults);
    }

    std::unique_ptr<GlobalShortcutMonitor> makeMonitor()
    {
        // The services call back into the fixture through this, so a monitor must not outlive the
        // test that made it. Monitors held in local variables meet that rule.
        return std::make_unique<GlobalShortcutMonitor>(
            *preferences, GlobalShortcutMonitor::Services{
                              [this](ShortcutAction action) {
                                  // Recorded before the callback runs, so the action is in the
                                  // list whatever onPerform then does to the table or the
                                  // preferences.
                                  performed.append(action);
                                  if (onPerform)
                                      onPerform(action);
                              },
                              [this] { return modal; },
                              [this] { return std::make_unique<FakeGlobalKeyListener>(log); },
                              {},
                          });
    }

    // Lets deferred deletions run.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppPreferences> preferences;
    // Shared with each fake listener, so its counts can still be read after a listener is deleted.
    // Its latest pointer, however, should only be followed while a listener is known to be alive.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    QList<ShortcutAction> performed;
    std::function<void(ShortcutAction)> onPerform;
    // Read through the lambda at the time it is called, so a test can switch it after the monitor
    // has been made.
    bool modal = false;
};

TEST_F(GlobalShortcutMonitorTest, ListensForExactlyTheBoundCombinationsAndNothingWhileNoneIs)
{
    const auto monitor = makeMonitor();
    monitor->start();
    EXPECT_EQ(log->made, 0) << "nothing is made while no shortcut is bound";

    // Binding a shortcut is enough to create the listener. The monitor follows the preferences
    // once started and needs no second start.
    preferences->setShortcuts({{ShortcutAction::toggleRecording, ctrlShiftK}});
    ASSERT_NE(log->latest, nullptr);
    EXPECT_EQ(log->latest->combinations(), QList<KeyCombination>{ctrlShiftK});

    preferences->setShortcuts({{ShortcutAction::toggleRecording, ctrlShiftK}, {ShortcutAction::togglePause, ctrlF5}});
    EXPECT_EQ(log->made, 1) << "a change retunes the listener there is";
    EXPECT_EQ(log->latest->combinations(), (QList<KeyCombination>{ctrlShiftK, ctrlF5}));

    preferences->setShortcuts({});
    // The listener is deleted later, through the event queue, so the count of living ones drops
    // only after this.
    settle();
    EXPECT_EQ(log->alive, 0);
    EXPECT_EQ(log->listened.last(), QList<KeyCombination>{}) << "it lets go of the desktop before it goes";

    monitor->stop();
    preferences->setShortcuts({{ShortcutAction::togglePause, ctrlF5}});
    EXPECT_EQ(log->made, 1) << "a stopped monitor makes nothing";
    // Picks up the shortcut that was bound while the monitor was stopped, which takes the count of
    // listeners made from 1 to 2.
    monitor->start();
    monitor->start();
    EXPECT_EQ(log->made, 2);
    EXPECT_EQ(log->alive, 1) << "starting twice makes one listener";
}

TEST_F(GlobalShortcutMonitorTest, APressPerformsItsActionOnceAndIgnoresLockKeysAndRepeats)
{
    preferences->setShortcuts({{ShortcutAction::toggleRecording, ctrlShiftK}, {ShortcutAction::togglePause, ctrlF5}});
    const auto monitor = makeMonitor();
    monitor->start();
    ASSERT_NE(log->latest, nullptr);

    // Caps Lock is on but plays no part in the match, so the press counts as the bound
    // combination.
    EXPECT_TRUE(log->latest->press({keyK, ctrlShift | capsLock, false}));
    // The last field marks a repeat of a held key. It is still reported as handled, but it
    // performs nothing: three handled presses leave two actions in the list.
    EXPECT_TRUE(log->latest->press({keyK, ctrlShift, true}));
    EXPECT_TRUE(log->latest->press({f5, Flags::command, false}));
    EXPECT_EQ(performed, (QList{ShortcutAction::toggleRecording, ShortcutAction::togglePause}));

    // False means that the press was not taken. The modifiers have to match exactly, so one too
    // many fails here and one too few on the next check.
    EXPECT_FALSE(monitor->handle({keyK, ctrlShift | Flags::option, false})) << "an extra modifier is another key";
    EXPECT_FALSE(monitor->handle({keyK, Flags::command, false}));
    EXPECT_EQ(performed.size(), 2);
}

TEST_F(GlobalShortcutMonitorTest, TheFirstActionWinsWhenTwoShareACombination)
{
    // Only a table written elsewhere can hold this: the pane refuses it.
    preferences->setShortcuts({{ShortcutAction::togglePause, ctrlF5}, {ShortcutAction::toggleRecording, ctrlF5}});
    const auto monitor = makeMonitor();
    monitor->start();
    EXPECT_TRUE(monitor->handle({f5, Flags::command, false}));
    EXPECT_EQ(performed, QList{ShortcutAction::toggleRecording});
}

TEST_F(GlobalShortcutMonitorTest, NothingIsPerformedWhileAModalWindowRunsOrAFieldRecords)
{
    preferences->setShortcuts({{ShortcutAction::togglePause, ctrlF5}});
    const auto monitor = makeMonitor();
    monitor->start();

    modal = true;
    // The listener stays in place during a modal window; the press is turned down when it arrives.
    EXPECT_FALSE(monitor->handle({f5, Flags::command, false}));
    modal = false;

    {
        // Lives in its own block so that its destruction, while it is still recording, can be
        // tested at the closing brace.
        KeyRecorderSession recorder({});
        recorder.startRecording(QStringLiteral("Pause or resume"), [](const KeyRecorderInput &) {});
        settle();
        EXPECT_EQ(log->alive, 0) << "the field's keys must reach the field";
        EXPECT_FALSE(monitor->handle({f5, Flags::command, false}));
        recorder.stopRecording();
        // An assertion that ends the test, because the next line follows the pointer to the
        // listener.
        ASSERT_EQ(log->alive, 1) << "back once the field stops";
        EXPECT_EQ(log->latest->combinations(), QList{ctrlF5});

        recorder.startRecording(QStringLiteral("Pause or resume"), [](const KeyRecorderInput &) {});
    }
    settle();
    EXPECT_EQ(log->alive, 1) << "a recorder that goes while recording gives the keys back";
    EXPECT_TRUE(monitor->handle({f5, Flags::command, false}));
    // Of the three presses handed over in this test, only the last was performed.
    EXPECT_EQ(performed, QList{ShortcutAction::togglePause});
}

TEST_F(GlobalShortcutMonitorTest, AShortcutClearedWhileItsPressIsHandledLeavesTheListenerUntilThePressReturns)
{
    preferences->setShortcuts({{ShortcutAction::toggleRecording, ctrlShiftK}});
    const auto monitor = makeMonitor();
    monitor->start();
    // Clears the table from inside the press, so the monitor drops its listener while that
    // listener's own code is still on the call stack. Deleting it at once would return into a
    // destroyed object, which is why deletion has to wait for settle.
    onPerform = [this](ShortcutAction) { preferences->setShortcuts({}); };

    ASSERT_NE(log->latest, nullptr);
    EXPECT_TRUE(log->latest->press({keyK, ctrlShift, false}));
    EXPECT_EQ(log->deletedWhileDelivering, 0);
    EXPECT_EQ(log->listened.last(), QList<KeyCombination>{}) << "the desktop is let go of at once";
    settle();
    EXPECT_EQ(log->alive, 0);
    EXPECT_FALSE(monitor->isListening());
}

TEST_F(GlobalShortcutMonitorTest, TheListenerGoesWithTheMonitorAndWithThePreferences)
{
    preferences->setShortcuts({{ShortcutAction::toggleRecording, ctrlShiftK}});
    {
        const auto monitor = makeMonitor();
        monitor->start();
        ASSERT_EQ(log->alive, 1);
    }
    settle();
    EXPECT_EQ(log->alive, 0);

    const auto monitor = makeMonitor();
    monitor->start();
    ASSERT_EQ(log->alive, 1);
    // Kept separately because the press is delivered through this object while the preferences,
    // and with them the need for a listener, disappear.
    FakeGlobalKeyListener *listener = log->latest;
    // The preferences go while the listener is delivering a press.
    onPerform = [this](ShortcutAction) { preferences.reset(); };
    // The press still counts as handled, although the preferences are gone by the time it returns.
    EXPECT_TRUE(listener->press({keyK, ctrlShift, false}));
    EXPECT_EQ(log->deletedWhileDelivering, 0);
    settle();
    EXPECT_EQ(log->alive, 0);
    EXPECT_FALSE(monitor->handle({keyK, ctrlShift, false})) << "nothing is read of preferences that are gone";
    // Starting again without preferences must do nothing, so the number of living listeners stays
    // at 0.
    monitor->start();
    EXPECT_EQ(log->alive, 0);
}

} // namespace
