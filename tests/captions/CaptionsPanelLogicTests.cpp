/*
 * Checks the logic behind the floating captions window without showing one: where it opens, what
 * its controls say, and when it presents an error. Placement works on plain rectangles: the
 * screens give a layout key, the key finds a remembered frame in the preferences, and a default
 * corner is used when none fits. The controls are computed afresh from a panel state and a set of
 * command actions. The error monitor is the part with state over time: it has to be started, and
 * it follows both the banner's error and whether a main window is on screen.
 */
#include "captions/CaptionsPanelPlacement.h"
#include "captions/CaptionTranscript.h"
#include "CaptionTestSupport.h"
#include "model/AccountRestriction.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "shell/CaptionsPanelErrorMonitor.h"
#include "shell/CaptionsPanelState.h"
#include "workspace/WorkbenchBannerState.h"
#include "workbench/WorkbenchCommandActions.h"
#include "support/TestStrings.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace CaptionsPanelPlacement;

// The store is built from the folder's path and the preferences from the store, so the order of
// the members matters. Each test starts with nothing stored.
class PreferencesTest : public ::testing::Test
{
protected:
    QTemporaryDir home;
    UserDefaults defaults{home.filePath(s("Voxtide.json"))};
    AppPreferences preferences{defaults};
};

} // namespace

// --- where the window opens ------------------------------------------------------------
TEST(CaptionsPanelPlacement, TheLayoutKeyNamesEachScreenRoundedAndSortedWhateverTheOrder)
{
    // A screen is written as "x,y,width,height" and the screens are joined by ";". Sorting by x
    // and then y makes the key independent of the order in which the system lists them. The order
    // is numeric, and the rounding turns 799.5 into 800 and -0.5 into -1.
    const struct
    {
        const char *name;
        QList<QRectF> screens;
        const char *key;
    } cases[] = {
        {"one screen", {QRectF(0, 0, 800, 600)}, "0,0,800,600"},
        {"a second screen to the left comes first", {QRectF(0, 0, 800, 600), QRectF(-640, 0, 640, 480)},
         "-640,0,640,480;0,0,800,600"},
        {"the same screens listed the other way", {QRectF(-640, 0, 640, 480), QRectF(0, 0, 800, 600)},
         "-640,0,640,480;0,0,800,600"},
        {"halves round away from zero", {QRectF(799.5, -0.5, 1279.5, 1023.4)}, "800,-1,1280,1023"},
        {"screens at the same x sort by y", {QRectF(0, 600, 800, 600), QRectF(0, 0, 800, 600)},
         "0,0,800,600;0,600,800,600"},
        {"no screens", {}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(layoutKey(c.screens), s(c.key)) << c.name;
}

// The frame is 520 wide, so at x = -260 exactly 260 remain on the screen and it counts, while at
// -261 only 259 remain and it does not. The screens are judged one at a time: at (540, 510) each
// holds 260 by 90, a quarter, and the two quarters are not added up. A zero size needs its own
// refusal, since half of nothing is nothing and a bare comparison would let it pass.
TEST(CaptionsPanelPlacement, AFrameCountsAsVisibleOnlyWithHalfItsAreaOnOneScreen)
{
    const QList<QRectF> two{QRectF(0, 0, 800, 600), QRectF(800, 0, 800, 600)};
    const struct
    {
        const char *name;
        QRectF frame;
        bool visible;
    } cases[] = {
        {"wholly on a screen", QRectF(100, 100, 520, 180), true},
        {"exactly half on the first screen", QRectF(-260, 100, 520, 180), true},
        {"less than half on the first screen", QRectF(-261, 100, 520, 180), false},
        {"exactly half on each of two screens", QRectF(540, 100, 520, 180), true},
        {"a quarter on each of two screens", QRectF(540, 510, 520, 180), false},
        {"zero size", QRectF(100, 100, 0, 0), false},
        {"far away", QRectF(5000, 5000, 520, 180), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isHalfVisible(c.frame, two), c.visible) << c.name;
    EXPECT_FALSE(isHalfVisible(QRectF(0, 0, 520, 180), {})) << "no screens";
}

// The default is 520 by 180, set 24 in from the top right corner of the screen. On 800 by 600 that
// gives x = 800 - 520 - 24 = 256 and y = 600 - 180 - 24 = 396; y grows upwards here, so a large y
// is near the top. Without a screen the same size is placed at the origin.
TEST_F(PreferencesTest, TheWindowOpensWhereItWasLeftForTheSameScreensElseNearTheTopRightCorner)
{
    const QList<QRectF> laptop{QRectF(0, 0, 800, 600)};
    const QList<QRectF> docked{QRectF(0, 0, 800, 600), QRectF(-640, 0, 640, 480)};
    EXPECT_EQ(initialFrame(laptop, preferences), QRectF(256, 396, 520, 180)) << "nothing remembered";
    EXPECT_EQ(initialFrame({}, preferences), QRectF(0, 0, 520, 180)) << "no screen";

    // Each arrangement has its own entry, so docking and undocking do not overwrite each other's
    // position.
    preferences.setCaptionsPanelFrames({{layoutKey(laptop), QRectF(10, 20, 600, 200)},
                                        {layoutKey(docked), QRectF(-600, 30, 520, 180)}});
    EXPECT_EQ(initialFrame(laptop, preferences), QRectF(10, 20, 600, 200));
    EXPECT_EQ(initialFrame(docked, preferences), QRectF(-600, 30, 520, 180));
    EXPECT_EQ(initialFrame({QRectF(0, 0, 1024, 768)}, preferences), QRectF(480, 564, 520, 180))
        << "another arrangement";

    // Only 100 of the 520 points of width are left on the screen, so the remembered frame is
    // passed over and the default used.
    preferences.setCaptionsPanelFrames({{layoutKey(laptop), QRectF(700, 20, 520, 180)}});
    EXPECT_EQ(initialFrame(laptop, preferences), QRectF(256, 396, 520, 180)) << "less than half visible";
    preferences.setCaptionsPanelFrames({{layoutKey(laptop), QRectF(10, 20, 0, 0)}});
    EXPECT_EQ(initialFrame(laptop, preferences), QRectF(256, 396, 520, 180)) << "zero size";

    preferences.setCaptionsPanelFrames({{layoutKey(laptop), QRectF(10, 20, 600, 200)}});
    // Switching the setting off only stops the frames from being used; switching it on again finds
    // them still there.
    preferences.setCaptionsPanelRemembersPosition(false);
    EXPECT_EQ(initialFrame(laptop, preferences), QRectF(256, 396, 520, 180));
    EXPECT_EQ(preferences.captionsPanelFrames().size(), 1) << "the stored frames stay";
}

// The first opening keeps the main window's toolbar in sight where the screen has room: the
// default corner first, then the screen's other corners, 24 in from what windows may use.
TEST_F(PreferencesTest, TheFirstOpeningLeavesTheMainWindowsToolbarInSightWhereThereIsRoom)
{
    const QList<QRectF> screen{QRectF(0, 0, 1600, 1000)}; // stored: y grows upwards
    const QRectF topRight(1056, 796, 520, 180);
    const QRectF bottomRight(1056, 24, 520, 180);
    // A corner is taken when the frame there touches none of the areas to keep clear. The toolbar
    // 1180 wide at y = 918 reaches under the default frame, which starts at x = 1056 and ends at y
    // = 976, so the bottom right is next. With a panel of 44 at the bottom, that corner moves up
    // to 44 + 24 = 68. Where no corner is free, or the usable area has no room for one, the
    // default corner stays; it is measured from the whole screen.
    const struct
    {
        const char *name;
        QList<QRectF> keepClear;
        std::optional<QRectF> usable;
        QRectF expected;
    } cases[] = {
        {"nothing to keep clear", {}, std::nullopt, topRight},
        {"a main window's toolbar away from the corner", {QRectF(0, 700, 900, 80)}, std::nullopt, topRight},
        {"a main window at the top-left, its toolbar under the corner", {QRectF(0, 918, 1180, 82)}, std::nullopt,
         bottomRight},
        {"the same above a bottom panel of 44", {QRectF(0, 918, 1180, 82)}, QRectF(0, 44, 1600, 956),
         QRectF(1056, 68, 520, 180)},
        {"a toolbar across the top and another across the bottom",
         {QRectF(0, 918, 1600, 82), QRectF(0, 0, 1600, 260)},
         std::nullopt,
         topRight},
        {"toolbars at the top right and the bottom right: the top-left corner",
         {QRectF(900, 918, 700, 82), QRectF(900, 0, 700, 260)},
         std::nullopt,
         QRectF(24, 796, 520, 180)},
        {"a screen too small for another corner", {QRectF(0, 0, 2000, 2000)}, QRectF(0, 0, 560, 200), topRight},
    };
    for (const auto &c : cases)
        EXPECT_EQ(initialFrame(screen, preferences, Surroundings{c.keepClear, c.usable}), c.expected) << c.name;

    // Where the student put it wins, toolbar or not.
    preferences.setCaptionsPanelFrames({{layoutKey(screen), topRight}});
    EXPECT_EQ(initialFrame(screen, preferences, Surroundings{{QRectF(0, 918, 1180, 82)}, std::nullopt}), topRight);
}

TEST_F(PreferencesTest, FramesAreStoredUnderTheLayoutKeyAsOriginAndSizeWithYGrowingUpwards)
{
    // The window system's coordinates grow downwards from the top-left corner of the
    // virtual desktop; the stored ones upwards from the primary screen's bottom-left corner.
    const struct
    {
        const char *name;
        QList<QRectF> screens; // the window system's, primary first
        QRectF window;         // the window system's
        const char *key;
        const char *json;
    } cases[] = {
        {"one screen, the default frame", {QRectF(0, 0, 800, 600)}, QRectF(256, 24, 520, 180), "0,0,800,600",
         R"({"0,0,800,600":[[256,396],[520,180]]})"},
        {"a taller screen to the left, window on it",
         {QRectF(1280, 0, 800, 600), QRectF(0, 0, 1280, 1024)},
         QRectF(100, 800, 520, 180.5),
         "-1280,-424,1280,1024;0,0,800,600",
         R"({"-1280,-424,1280,1024;0,0,800,600":[[-1180,-380.5],[520,180.5]]})"},
        // The window system puts the screen above the primary one at its top, so the primary
        // screen starts 1080 down; stored, it stays at the origin and the one above is above.
        {"two side by side and one above, window on the one above",
         {QRectF(0, 1080, 1920, 1080), QRectF(1920, 1080, 1280, 1024), QRectF(0, 0, 1920, 1080)},
         QRectF(100, 50, 520, 180),
         "0,0,1920,1080;0,1080,1920,1080;1920,56,1280,1024",
         R"({"0,0,1920,1080;0,1080,1920,1080;1920,56,1280,1024":[[100,1930],[520,180]]})"},
        {"the same, window on the right screen's bottom edge",
         {QRectF(0, 1080, 1920, 1080), QRectF(1920, 1080, 1280, 1024), QRectF(0, 0, 1920, 1080)},
         QRectF(2000, 1924, 520, 180),
         "0,0,1920,1080;0,1080,1920,1080;1920,56,1280,1024",
         R"({"0,0,1920,1080;0,1080,1920,1080;1920,56,1280,1024":[[2000,56],[520,180]]})"},
        {"a primary screen right of another, default frame",
         {QRectF(1920, 0, 1600, 1000), QRectF(0, 0, 1920, 1080)},
         QRectF(2976, 24, 520, 180),
         "-1920,-80,1920,1080;0,0,1600,1000",
         R"({"-1920,-80,1920,1080;0,0,1600,1000":[[1056,796],[520,180]]})"},
    };
    for (const auto &c : cases) {
        QList<QRectF> stored;
        // Every screen is converted against the primary one, the first in the list, which itself
        // lands at the origin. Converting each against itself would lose the arrangement.
        for (const QRectF &screen : c.screens)
            stored.append(toStored(screen, c.screens.first()));
        const QString key = layoutKey(stored);
        EXPECT_EQ(key, s(c.key)) << c.name;
        const QRectF frame = toStored(c.window, c.screens.first());
        // The conversion must be reversible without loss, or the window would drift a little with
        // every save and reopening.
        EXPECT_EQ(fromStored(frame, c.screens.first()), c.window) << c.name << ": the way back";

        preferences.setCaptionsPanelFrames({{key, frame}});
        // Read past the typed accessor, to pin the stored form itself: JSON bytes with the layout
        // key leading to [[x, y], [width, height]]. The key is rounded but the frame keeps its
        // fractions, as 180.5 shows.
        const QVariant raw = defaults.object(PreferenceKey::captionsPanelFrames);
        EXPECT_EQ(raw.typeId(), QMetaType::QByteArray) << c.name << ": data, not text";
        EXPECT_EQ(raw.toByteArray(), QByteArray(c.json)) << c.name;
    }
}

// --- what the card says ------------------------------------------------------------------
TEST(CaptionsPanelControls, EachPhaseWordsAndEnablesTheBarAsTheUserExpects)
{
    // Pausing is possible while capturing, paused and reconnecting, but not when idle or
    // finishing. While finishing the button still says "Stop", and the separate finishing flag
    // tells the two apart.
    const struct
    {
        LiveSessionPhase phase;
        const char *startStop;
        bool destructive;
        bool showsFinishing;
        const char *pause;
        bool pauseEnabled;
        const char *elapsedHelp;
        const char *listLabel; // with no captions yet
    } cases[] = {
        {LiveSessionPhase::idle, "Start", false, false, "Pause", false, "Elapsed recording time", "Listening…"},
        {LiveSessionPhase::capturing, "Stop", true, false, "Pause", true, "Elapsed recording time", "Listening…"},
        {LiveSessionPhase::paused, "Stop", true, false, "Resume", true, "Translation is paused", "Paused"},
        {LiveSessionPhase::reconnecting, "Stop", true, false, "Pause", true, "Reconnecting to the translation service",
         "Reconnecting…"},
        {LiveSessionPhase::finishing, "Stop", true, true, "Pause", false, "Elapsed recording time", "Finishing…"},
    };
    for (const auto &c : cases) {
        CaptionsPanelState state;
        state.phase = c.phase;
        // The phase reaches the controls by two ways, the state and the flags of the actions. The
        // test keeps them in step, since the controls draw on both.
        WorkbenchCommandActions actions;
        actions.isRecording = c.phase != LiveSessionPhase::idle;
        actions.isFinishing = c.phase == LiveSessionPhase::finishing;
        const CaptionsPanelControls controls = CaptionsPanelControls::make(state, actions);
        const int phase = int(c.phase);
        EXPECT_EQ(controls.startStop.title, s(c.startStop)) << phase;
        EXPECT_EQ(controls.startStop.isDestructive, c.destructive) << phase;
        EXPECT_EQ(controls.showsFinishing, c.showsFinishing) << phase;
        EXPECT_EQ(controls.pause.title, s(c.pause)) << phase;
        EXPECT_EQ(controls.pause.isEnabled, c.pauseEnabled) << phase;
        EXPECT_EQ(controls.elapsedToolTip, s(c.elapsedHelp)) << phase;
        EXPECT_EQ(controls.captionsAccessibleName, s(c.listLabel)) << phase;
        EXPECT_TRUE(controls.close.isEnabled) << phase;
    }
}

TEST(CaptionsPanelControls, ARestrictionOrASheetBlocksStartingAndTheClockNeverFoldsIntoHours)
{
    // The new state is idle and has no pin available. The restriction is set on both inputs, and
    // its text replaces the tool tip of both start buttons, so the user learns why they are
    // disabled. The clock shows 75 minutes as "75:00", not as an hour and a quarter.
    CaptionsPanelState state;
    state.restrictionHelp = s("Account suspended: Unpaid invoice");
    state.elapsedMs = 75 * 60 * 1000;
    WorkbenchCommandActions actions;
    actions.restrictionHelp = state.restrictionHelp;
    CaptionsPanelControls controls = CaptionsPanelControls::make(state, actions);
    EXPECT_FALSE(controls.idleStart.isEnabled);
    EXPECT_FALSE(controls.startStop.isEnabled);
    EXPECT_EQ(controls.idleStart.toolTip, *state.restrictionHelp);
    EXPECT_EQ(controls.startStop.toolTip, *state.restrictionHelp);
    EXPECT_EQ(controls.elapsedText, s("75:00"));
    EXPECT_FALSE(controls.pin.isEnabled) << "not configured yet";
    EXPECT_EQ(controls.pin.symbol, s("pin.slash"));

    // While recording the restriction does not block the stop.
    state.phase = LiveSessionPhase::capturing;
    actions.isRecording = true;
    // A negative time reads as zero instead of showing a minus sign.
    state.elapsedMs = -5;
    state.isPinned = state.canPin = true;
    controls = CaptionsPanelControls::make(state, actions);
    EXPECT_TRUE(controls.startStop.isEnabled);
    EXPECT_EQ(controls.startStop.toolTip, s("Stop recording (Ctrl+R)"));
    EXPECT_EQ(controls.elapsedText, s("00:00"));
    EXPECT_EQ(controls.pin.symbol, s("pin.fill"));
    // The symbol shows the present state, pinned, while the accessible name tells what pressing
    // the button will do.
    EXPECT_EQ(controls.pin.accessibleName, s("Unpin from top"));

    // An open sheet is stricter than a restriction: it blocks the stop and the pause even during a
    // recording.
    actions.isModalPresented = true;
    controls = CaptionsPanelControls::make(state, actions);
    EXPECT_FALSE(controls.startStop.isEnabled);
    EXPECT_FALSE(controls.pause.isEnabled);
}

// --- errors while the main window is away ------------------------------------------------
TEST(CaptionsPanelErrorMonitor, PresentsTheModelsErrorOnlyWhileNoMainWindowIsOnScreen)
{
    WorkbenchBannerState banner;
    bool mainOnScreen = true;
    // The monitor asks this function each time it refreshes. Changing the variable alone therefore
    // has no effect until something makes the monitor look again: a window notice, a refresh or a
    // new banner error.
    CaptionsPanelErrorMonitor monitor(banner, [&] { return mainOnScreen; });
    QSignalSpy changes(&monitor, &CaptionsPanelErrorMonitor::presentationChanged);

    banner.bannerError.set(s("Microphone permission denied"));
    EXPECT_EQ(changes.count(), 0) << "idle until started";

    monitor.start();
    EXPECT_FALSE(monitor.presentation()) << "the main window shows the banner";

    mainOnScreen = false; // minimised, closed or covered
    // A window notice only schedules the refresh, which needs a turn of the event loop. Two
    // notices in a row still end in a single change signal.
    monitor.windowsChanged();
    monitor.windowsChanged();
    EXPECT_FALSE(monitor.presentation()) << "refreshed on the next turn";
    // Runs the event loop until the error is presented, for at most five seconds. It is an ASSERT
    // because the next line reads the optional.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.presentation().has_value(); }, 5000));
    EXPECT_EQ(monitor.presentation()->message, s("Microphone permission denied"));
    EXPECT_EQ(changes.count(), 1);

    banner.bannerError.set(s("Microphone permission denied"));
    EXPECT_EQ(changes.count(), 1) << "the same message changes nothing";
    // Unlike a window notice, a new banner error is taken over at once, with no turn of the event
    // loop in between.
    banner.bannerError.set(s("Network unreachable"));
    EXPECT_EQ(monitor.presentation()->message, s("Network unreachable"));

    mainOnScreen = true;
    // refresh works at once as well, so the result can be checked on the next line.
    monitor.refresh();
    EXPECT_FALSE(monitor.presentation()) << "withdrawn once a main window shows";

    mainOnScreen = false;
    monitor.refresh();
    // The main window is still away here, so it is the missing error alone that empties the
    // presentation.
    banner.bannerError.set(std::nullopt);
    EXPECT_FALSE(monitor.presentation()) << "cleared with the model's error";

    // Stopped: no more updates; started again, a waiting error shows at once.
    monitor.stop();
    banner.bannerError.set(s("Screen recording permission denied"));
    EXPECT_FALSE(monitor.presentation());
    monitor.start();
    monitor.start();
    ASSERT_TRUE(monitor.presentation());
    // Counted from here because the steps above have already sent signals; only the difference
    // matters.
    const int before = int(changes.count());
    banner.bannerError.set(s("Another"));
    EXPECT_EQ(changes.count(), before + 1) << "starting twice subscribes once";
}
