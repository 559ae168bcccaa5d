/*
 * Drives a PlaybackController through loading, playing, seeking, pausing and speed changes without
 * real sound or files. The fixture gives the controller a factory that makes a FakeAudioPlayer per
 * successful load and keeps a reference to it, so a test can move the fake's clock and read the
 * log of calls it received. Tests set the fixture's duration or willingness to play before a load,
 * then compare what the controller publishes in milliseconds with what the player was told in
 * seconds. Where the position timer has to act, the test runs the event loop until a condition
 * holds.
 */
#include "recordings/AudioPlayerError.h"
#include "recordings/FakeAudioPlayer.h"
#include "recordings/PlaybackController.h"
#include "support/TestStrings.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The path need not exist on disk: the fixture's factory looks only at the file name.
QUrl fileNamed(const char *name)
{
    return QUrl::fromLocalFile(s("/recordings/") + s(name));
}

// A controller whose players are fakes of `duration` seconds; "missing.m4a" cannot be opened.
class PlaybackControllerTest : public ::testing::Test
{
protected:
    // The fake of the latest successful load. A load must have succeeded first, because back() on
    // an empty vector is undefined.
    FakeAudioPlayer &player() { return *players.back(); }

    // Waits (bounded) for the position timer to act.
    [[nodiscard]] bool waitFor(const std::function<bool()> &condition)
    {
        // Runs the event loop while waiting, which lets the controller's timer fire; returns as
        // soon as the condition holds, or false after 10 seconds.
        return QTest::qWaitFor(condition, 10'000);
    }

    // Read by the factory at each load, so a change affects the next player and not the one
    // already loaded.
    double duration = 10.0;
    bool startsPlaying = true;
    // Shared ownership keeps replaced or stopped players alive, so their call logs can still be
    // read. Declared before the controller, whose factory uses these members, so that they are
    // built first and destroyed last.
    std::vector<std::shared_ptr<FakeAudioPlayer>> players;
    PlaybackController controller{[this](const QUrl &file) -> std::shared_ptr<AudioPlaying> {
        // Thrown before anything is added to the list, so after a failed load player() still means
        // the previous fake.
        if (file.fileName() == s("missing.m4a"))
            throw AudioPlayerError(AudioPlayerError::Kind::cannotOpen, s("No such file"));
        auto made = std::make_shared<FakeAudioPlayer>(duration);
        made->startsPlaying = startsPlaying;
        players.push_back(made);
        return made;
    }};
};

TEST_F(PlaybackControllerTest, LoadsPausedAtTheStartWithTheSpeedChosenBefore)
{
    controller.setRate(1.5f);
    QSignalSpy changed(&controller, &PlaybackController::changed);

    controller.load(s("a"), fileNamed("a.m4a"));

    EXPECT_EQ(controller.recordingID(), s("a"));
    EXPECT_EQ(controller.durationMs(), 10000);
    EXPECT_EQ(controller.positionMs(), 0);
    EXPECT_FALSE(controller.isPlaying());
    EXPECT_FALSE(controller.hasPositionTimer());
    EXPECT_EQ(player().effectiveRate(), 1.5f);
    // The exact list also fixes the order: varying the rate is enabled before the rate is set, and
    // nothing else is asked of the player during a load.
    EXPECT_EQ(player().calls, (QStringList{s("enableRate=1"), s("rate=1.5")}));
    EXPECT_FALSE(changed.isEmpty());
}

TEST_F(PlaybackControllerTest, LoadingTheLoadedRecordingKeepsItsStateAndAnotherStartsAfresh)
{
    controller.load(s("a"), fileNamed("a.m4a"));
    ASSERT_TRUE(controller.play(4000));

    controller.load(s("a"), fileNamed("a.m4a"));
    // Still one player: the factory was not called again for the recording already loaded.
    EXPECT_EQ(players.size(), 1u);
    EXPECT_EQ(controller.positionMs(), 4000);
    EXPECT_TRUE(controller.isPlaying());
    EXPECT_TRUE(controller.hasPositionTimer());

    duration = 5.0;
    controller.load(s("b"), fileNamed("b.m4a"));
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players.front()->calls.last(), s("stop"));
    EXPECT_EQ(controller.recordingID(), s("b"));
    EXPECT_EQ(controller.durationMs(), 5000);
    EXPECT_EQ(controller.positionMs(), 0);
    EXPECT_FALSE(controller.isPlaying());
    EXPECT_FALSE(controller.hasPositionTimer());
    EXPECT_FALSE(player().calls.contains(s("play")));
}

TEST_F(PlaybackControllerTest, AFileThatCannotBeOpenedLeavesNothingLoaded)
{
    controller.setRate(2.0f);
    controller.load(s("a"), fileNamed("a.m4a"));
    ASSERT_TRUE(controller.play());

    // The failed load still unloads the earlier recording: its player is stopped and the ID,
    // length and position are cleared, while the chosen speed stays.
    EXPECT_THROW(controller.load(s("gone"), fileNamed("missing.m4a")), AudioPlayerError);

    EXPECT_EQ(players.front()->calls.last(), s("stop"));
    EXPECT_EQ(controller.recordingID(), std::nullopt);
    EXPECT_EQ(controller.durationMs(), 0);
    EXPECT_EQ(controller.positionMs(), 0);
    EXPECT_FALSE(controller.isPlaying());
    EXPECT_FALSE(controller.hasPositionTimer());
    EXPECT_EQ(controller.rate(), 2.0f);
    EXPECT_FALSE(controller.play());
}

TEST_F(PlaybackControllerTest, SeeksLandWithinTheRecording)
{
    struct Case
    {
        bool loaded;
        qint64 toMs;
        qint64 landsOnMs;
    };
    // Targets are clamped to 0 through the length, so 10001 lands on 10000, and the largest qint64
    // must not overflow on the way. With nothing loaded every target lands on 0.
    const Case cases[] = {
        {true, -500, 0},       {true, 4200, 4200}, {true, 10000, 10000}, {true, 10001, 10000},
        {true, std::numeric_limits<qint64>::max(), 10000}, {false, 3000, 0}, {false, -5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "loaded " << c.loaded << ", seek to " << c.toMs);
        // Loading an ID that is already loaded keeps its state, so without this stop each case
        // would inherit the position of the one before.
        controller.stop();
        if (c.loaded)
            controller.load(s("a"), fileNamed("a.m4a"));

        controller.seek(c.toMs);

        EXPECT_EQ(controller.positionMs(), c.landsOnMs);
        EXPECT_FALSE(controller.isPlaying());
        if (c.loaded) {
            EXPECT_EQ(player().currentTime(), double(c.landsOnMs) / 1000);
        }
    }
}

TEST_F(PlaybackControllerTest, PlayStartsWhereAskedOrWhereTheControllerStands)
{
    struct Case
    {
        const char *name;
        std::optional<qint64> seekFirstMs;
        std::optional<qint64> fromMs;
        qint64 startsAtMs;
    };
    // Standing at the end and asking for the end differ: play() at 10000 restarts from 0, but an
    // explicit 12000 is clamped to 10000 and playing starts there.
    const Case cases[] = {
        {"fresh load", std::nullopt, std::nullopt, 0},
        {"after a seek while paused", 2500, std::nullopt, 2500},
        {"at the end: again from the start", 10000, std::nullopt, 0},
        {"from a position", 2500, 7000, 7000},
        {"from before the start", std::nullopt, -20, 0},
        {"from past the end", std::nullopt, 12000, 10000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller.stop();
        controller.load(s("a"), fileNamed("a.m4a"));
        if (c.seekFirstMs)
            controller.seek(*c.seekFirstMs);

        EXPECT_TRUE(controller.play(c.fromMs));

        EXPECT_EQ(controller.positionMs(), c.startsAtMs);
        EXPECT_EQ(player().currentTime(), double(c.startsAtMs) / 1000);
        EXPECT_EQ(player().calls.last(), s("play"));
        EXPECT_TRUE(controller.isPlaying());
        EXPECT_TRUE(controller.hasPositionTimer());
    }
}

TEST_F(PlaybackControllerTest, APlayerThatRefusesLeavesTheControllerPausedWhereItWas)
{
    // Must be set before the load, since the factory copies it into the fake when it makes one.
    startsPlaying = false;
    controller.load(s("a"), fileNamed("a.m4a"));
    controller.seek(3000);

    for (const std::optional<qint64> from : {std::optional<qint64>(), std::optional<qint64>(8000)}) {
        EXPECT_FALSE(controller.play(from));

        // The player itself is put back to 3 s, even after play(8000) had asked for another place,
        // so it agrees with the position the controller publishes.
        EXPECT_EQ(player().calls.last(), s("currentTime=3"));
        EXPECT_TRUE(player().calls.contains(s("pause")));
        EXPECT_EQ(controller.positionMs(), 3000);
        EXPECT_FALSE(controller.isPlaying());
        EXPECT_FALSE(controller.hasPositionTimer());
    }
}

TEST_F(PlaybackControllerTest, RequestsWithoutARecordingAreHarmless)
{
    QSignalSpy changed(&controller, &PlaybackController::changed);
    EXPECT_FALSE(controller.play());
    EXPECT_FALSE(controller.play(500));
    // Checked before the calls below, so only the refused plays are held to emitting no signal.
    EXPECT_TRUE(changed.isEmpty());

    controller.pause();
    controller.seek(700);
    controller.stop();
    EXPECT_EQ(controller.recordingID(), std::nullopt);
    EXPECT_EQ(controller.positionMs(), 0);
    EXPECT_FALSE(controller.isPlaying());
    EXPECT_FALSE(controller.hasPositionTimer());
}

TEST_F(PlaybackControllerTest, ThePositionFollowsThePlayerWhilePlaying)
{
    controller.load(s("a"), fileNamed("a.m4a"));
    ASSERT_TRUE(controller.play());

    // 1062.5 ms: a half rounds away from zero.
    player().advanceTo(1.0625);
    // The fake's clock moved without telling the controller; the new position shows up only once
    // the timer has read it, hence the wait.
    EXPECT_TRUE(waitFor([&] { return controller.positionMs() == 1063; })) << controller.positionMs();
    EXPECT_TRUE(controller.isPlaying());
}

TEST_F(PlaybackControllerTest, TheEndOfPlaybackIsRecordedAndPlayingAgainStartsAtTheBeginning)
{
    controller.load(s("a"), fileNamed("a.m4a"));
    ASSERT_TRUE(controller.play(9000));

    player().reachEnd();
    player().advanceTo(9.984); // players stop a little short of the length they report
    ASSERT_TRUE(waitFor([&] { return !controller.isPlaying(); }));
    // The full length is published, not the 9984 ms where the player stopped; the next play()
    // therefore sees the end and starts from 0.
    EXPECT_EQ(controller.positionMs(), 10000);
    EXPECT_FALSE(controller.hasPositionTimer());

    ASSERT_TRUE(controller.play());
    EXPECT_EQ(controller.positionMs(), 0);
    EXPECT_EQ(player().currentTime(), 0.0);
}

TEST_F(PlaybackControllerTest, PauseFirstCatchesUpWithThePlayer)
{
    struct Case
    {
        const char *name;
        bool ended;
        qint64 pausedAtMs;
    };
    const Case cases[] = {{"mid-way", false, 3250}, {"right after the end", true, 10000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller.stop();
        controller.load(s("a"), fileNamed("a.m4a"));
        ASSERT_TRUE(controller.play());
        player().advanceTo(3.25);
        if (c.ended)
            player().reachEnd();

        // No event loop has run since the fake moved, so the published position is still 0 and
        // pause() has to read the player itself: 3.25 s gives 3250, or the full 10000 if the
        // player has ended.
        controller.pause(); // before any timer step

        EXPECT_EQ(controller.positionMs(), c.pausedAtMs);
        EXPECT_FALSE(controller.isPlaying());
        EXPECT_FALSE(controller.hasPositionTimer());
        EXPECT_EQ(player().calls.last(), s("pause"));
    }
}

TEST_F(PlaybackControllerTest, TheSpeedReachesTheLoadedPlayerAndOutlivesIt)
{
    controller.load(s("a"), fileNamed("a.m4a"));
    QSignalSpy changed(&controller, &PlaybackController::changed);
    controller.setRate(2.0f);
    // The spy was attached after the load, so this counts the signal of setRate alone.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(player().effectiveRate(), 2.0f);

    controller.stop();
    EXPECT_EQ(controller.rate(), 2.0f);

    controller.load(s("b"), fileNamed("b.m4a"));
    EXPECT_EQ(player().effectiveRate(), 2.0f);
}

TEST_F(PlaybackControllerTest, PlayerLengthsBecomeWholeMilliseconds)
{
    // NaN and negative lengths count as 0. Infinity is capped at 9.2e18, just below the qint64
    // maximum of about 9.22e18, because converting a double outside the range is undefined.
    const std::pair<double, qint64> cases[] = {
        {2.0625, 2063}, // halves away from zero
        {std::nan(""), 0},
        {-3.0, 0},
        {std::numeric_limits<double>::infinity(), qint64(9.2e18)},
    };
    for (const auto &[seconds, milliseconds] : cases) {
        SCOPED_TRACE(seconds);
        duration = seconds;
        // Unloads "a" so that the next load builds a player with the new length instead of keeping
        // the old one.
        controller.stop();
        controller.load(s("a"), fileNamed("a.m4a"));
        EXPECT_EQ(controller.durationMs(), milliseconds);
    }
}

} // namespace
