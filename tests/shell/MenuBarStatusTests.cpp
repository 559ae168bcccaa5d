// The tray icon's menu as data: its entries per state of the live session, the elapsed time
// after the stop title, and the status object that follows the model.

#include "model/AccountRestriction.h"
#include "shell/MenuBarMenuModel.h"
#include "shell/MenuBarStatus.h"
#include "workbench/WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace WorkbenchTest;
using Kind = MenuBarMenuModel::Item::Kind;

TEST(MenuBarMenuModel, StatusTextIsMinutesAndSecondsOrTheReconnect)
{
    // Negative times count as zero, parts of a second are dropped and minutes run on past the
    // hour: 59'999 ms is still 00:59, and 3'725'000 ms is 3725 seconds, 62 minutes and 5 seconds.
    const std::pair<qint64, const char *> cases[] = {
        {-500, "00:00"}, {0, "00:00"}, {59'999, "00:59"}, {65'000, "01:05"}, {3'725'000, "62:05"},
    };
    for (const auto &[elapsed, text] : cases)
        EXPECT_EQ(MenuBarMenuModel::statusText(elapsed, false), s(text)) << elapsed;
    // A reconnect takes the place of the time altogether, so the elapsed value no longer matters,
    // even a negative one.
    EXPECT_EQ(MenuBarMenuModel::statusText(65'000, true), s("Reconnecting…"));
    EXPECT_EQ(MenuBarMenuModel::statusText(-1, true), s("Reconnecting…"));
}

TEST(MenuBarMenuModel, EntriesFollowTheRecordingState)
{
    struct Case
    {
        const char *name;
        bool recording, paused, finishing, restricted, panelOpen;
        // Empty means that there is no status to show; the stop title then stands alone, without
        // the dot and what follows it.
        std::optional<QString> status;
        const char *recordingTitle;
        bool recordingEnabled;
        const char *pauseTitle;
        bool pauseEnabled;
    };
    // Finishing outranks recording and pause: both entries fall back to their idle titles and are
    // disabled. A restriction blocks only the start, so a recording already running can still be
    // stopped and paused.
    const Case cases[] = {
        {"idle", false, false, false, false, false, std::nullopt, "Start Recording", true, "Pause", false},
        {"recording 65 s", true, false, false, false, false, s("01:05"), "Stop Recording · 01:05", true, "Pause", true},
        {"recording, no status (the shortcut path)", true, false, false, false, false, std::nullopt, "Stop Recording",
         true, "Pause", true},
        {"recording, reconnecting", true, false, false, false, false, s("Reconnecting…"),
         "Stop Recording · Reconnecting…", true, "Pause", true},
        {"paused", true, true, false, false, true, s("00:10"), "Stop Recording · 00:10", true, "Resume", true},
        {"paused and finishing", true, true, true, false, false, s("00:10"), "Start Recording", false, "Pause", false},
        {"restricted, idle", false, false, false, true, false, std::nullopt, "Start Recording", false, "Pause", false},
        {"restricted, recording", true, false, false, true, false, s("00:03"), "Stop Recording · 00:03", true, "Pause",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor takes the open panel before the restriction, while the rows list them
        // the other way round. Both are plain booleans, so swapping them would compile without a
        // word.
        const MenuBarMenuModel menu(c.recording, c.paused, c.finishing, c.status, c.panelOpen, c.restricted);
        QList<Kind> kinds;
        for (const MenuBarMenuModel::Item &item : menu.items())
            kinds.append(item.kind);
        // The order is part of the check. Separators are not among the items; they appear only in
        // the menu drawn from them.
        EXPECT_EQ(kinds, (QList<Kind>{Kind::recording, Kind::pause, Kind::panel, Kind::open, Kind::settings, Kind::quit}));
        EXPECT_EQ(menu.item(Kind::recording), (MenuBarMenuModel::Item{Kind::recording, s(c.recordingTitle), c.recordingEnabled}));
        EXPECT_EQ(menu.item(Kind::pause), (MenuBarMenuModel::Item{Kind::pause, s(c.pauseTitle), c.pauseEnabled}));
        EXPECT_EQ(menu.item(Kind::panel).title,
                  c.panelOpen ? s("Hide Floating Captions") : s("Show Floating Captions"));
        EXPECT_TRUE(menu.item(Kind::panel).isEnabled);
        EXPECT_EQ(menu.item(Kind::open), (MenuBarMenuModel::Item{Kind::open, s("Open Voxtide"), true}));
        EXPECT_EQ(menu.item(Kind::settings), (MenuBarMenuModel::Item{Kind::settings, s("Settings…"), true}));
        EXPECT_EQ(menu.item(Kind::quit), (MenuBarMenuModel::Item{Kind::quit, s("Quit Voxtide"), true}));
    }
    // A menu made without arguments is the idle one, which the status test below relies on for its
    // first comparison.
    EXPECT_EQ(MenuBarMenuModel(), MenuBarMenuModel(false, false, false, std::nullopt, false, false));
}

TEST(MenuBarMenuModel, KeysAreTheDesktopsNames)
{
    const std::pair<Kind, const char *> cases[] = {
        {Kind::recording, "Ctrl+R"}, {Kind::pause, "Ctrl+Shift+P"}, {Kind::panel, "Ctrl+Alt+F"},
        {Kind::open, ""},            {Kind::settings, "Ctrl+,"},    {Kind::quit, "Ctrl+Q"},
    };
    for (const auto &[kind, keys] : cases)
        EXPECT_EQ(MenuBarMenuModel::shortcut(kind).toString(QKeySequence::NativeText), s(keys));
}

namespace {

class MenuBarStatusTest : public ModelTest
{
};

} // namespace

TEST_F(MenuBarStatusTest, FollowsTheModelAndTellsOnlyOfRealChanges)
{
    WorkbenchModel &model = makeModel();
    MenuBarStatus status(model);
    EXPECT_EQ(status.menu(), MenuBarMenuModel());
    EXPECT_FALSE(status.isRecording());

    // The spies are attached after the status has read its first state, so they count only the
    // changes made from here on.
    QSignalSpy menuChanges(&status, &MenuBarStatus::menuChanged);
    QSignalSpy recordingChanges(&status, &MenuBarStatus::isRecordingChanged);
    ModelTestAccess::clock(model.live()).elapsedMs.set(400);
    ModelTestAccess::session(model.live()).isTranslationPaused.set(false);
    EXPECT_EQ(menuChanges.count(), 0) << "idle: the clock changes nothing";

    ModelTestAccess::session(model.live()).isRecording.set(true);
    EXPECT_EQ(status.menu().item(Kind::recording).title, s("Stop Recording · 00:00"));
    EXPECT_EQ(recordingChanges.count(), 1);
    EXPECT_TRUE(status.isRecording());
    // The clock moved from 400 to 900 ms, but both read 00:00. The one change counted is the start
    // of the recording.
    ModelTestAccess::clock(model.live()).elapsedMs.set(900);
    EXPECT_EQ(menuChanges.count(), 1) << "the same second";
    // A new second changes the title and so the menu, but not whether a recording runs, so only
    // the first of the two signals is sent.
    ModelTestAccess::clock(model.live()).elapsedMs.set(65'000);
    EXPECT_EQ(status.menu().item(Kind::recording).title, s("Stop Recording · 01:05"));
    EXPECT_EQ(menuChanges.count(), 2);
    EXPECT_EQ(recordingChanges.count(), 1);

    // The clock still stands at 65 seconds; the title gives way to the reconnect because both
    // share the place after the dot.
    ModelTestAccess::session(model.live()).isReconnecting.set(true);
    EXPECT_EQ(status.menu().item(Kind::recording).title, s("Stop Recording · Reconnecting…"));

    status.setPanelOpen(true);
    EXPECT_EQ(status.menu().item(Kind::panel).title, s("Hide Floating Captions"));
    status.setPanelOpen(false);
    EXPECT_EQ(status.menu().item(Kind::panel).title, s("Show Floating Captions"));

    // The recording ends before the restriction is set, because a restriction leaves the entry
    // enabled for as long as there is something to stop. This is also the second change that the
    // recording signal counts.
    ModelTestAccess::session(model.live()).isRecording.set(false);
    ModelTestAccess::state(model.account()).accountRestrictions.modify([](AccountRestrictionState &state) {
        (void)state.record(AccountRestriction::make(AccountRestriction::Kind::suspended, s("Unpaid")));
    });
    EXPECT_FALSE(status.menu().item(Kind::recording).isEnabled) << "a restricted account starts nothing";
    EXPECT_EQ(recordingChanges.count(), 2);
    EXPECT_FALSE(status.isRecording());

    // A restricted account's recording that ends while its stop finishes: the menu reads the
    // same before and after, and the icon still hears that the recording ended.
    ModelTestAccess::session(model.live()).isFinishingRecording.set(true);
    ModelTestAccess::session(model.live()).isRecording.set(true);
    EXPECT_TRUE(status.isRecording());
    EXPECT_EQ(recordingChanges.count(), 3);
    ModelTestAccess::session(model.live()).isRecording.set(false);
    EXPECT_FALSE(status.isRecording());
    EXPECT_EQ(recordingChanges.count(), 4);
}
