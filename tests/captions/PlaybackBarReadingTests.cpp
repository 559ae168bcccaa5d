/*
 * Checks how PlaybackBarReading::of turns a PlaybackBarInputs value into what a playback bar
 * shows: slider, time text, play button, download progress or a notice in place of the controls.
 * Each test fills the inputs, calls of() and compares fields of the reading that comes back,
 * mostly from a table with one row per situation. No player or widget takes part, and the tests
 * share no state. Inputs that a test leaves unset keep their defaults, so changing a default can
 * change results here.
 */
#include "captions/PlaybackBarReading.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Sets only what the slider and the time text are checked against. The last three arguments are
// all qint64 milliseconds, so a swapped pair still compiles: position, then the player's duration,
// then the stored one.
PlaybackBarInputs barInputs(bool loaded, qint64 positionMs, qint64 durationMs, qint64 storedMs)
{
    PlaybackBarInputs inputs;
    inputs.isLoaded = loaded;
    inputs.positionMs = positionMs;
    inputs.durationMs = durationMs;
    inputs.recordingDurationMs = storedMs;
    return inputs;
}

} // namespace

TEST(PlaybackBarReading, TheSliderAndTimeStandAtZeroOverTheStoredDurationUntilTheAudioIsLoaded)
{
    struct SliderCase
    {
        const char *what;
        PlaybackBarInputs inputs;
        qint64 value;
        qint64 maximum;
        bool enabled;
        const char *time;
        const char *accessibleValue;
    };
    // The maximum is at least 1, even where the text reads 00:00, so the slider's range is never
    // empty. Past the end only the slider is clamped: 95'000 of 90'000 puts it at 90'000 while the
    // text still says 01:35. Text drops the part second, so 65'432 ms reads 01:05, and 4'503'000
    // ms is 4503 s, or 75 minutes and 3 seconds.
    const SliderCase cases[] = {
        {"not loaded: the player's values do not count", barInputs(false, 65'000, 90'000, 180'000), 0, 180'000, false,
         "00:00 / 03:00", "00:00 of 03:00"},
        {"loaded", barInputs(true, 65'432, 180'000, 1), 65'432, 180'000, true, "01:05 / 03:00", "01:05 of 03:00"},
        {"no duration", barInputs(true, 0, 0, 0), 0, 1, true, "00:00 / 00:00", "00:00 of 00:00"},
        {"one millisecond", barInputs(false, 0, 0, 1), 0, 1, false, "00:00 / 00:00", "00:00 of 00:00"},
        {"negative times read 00:00", barInputs(true, -5'000, -1, 0), 0, 1, true, "00:00 / 00:00",
         "00:00 of 00:00"},
        {"a position past the end", barInputs(true, 95'000, 90'000, 0), 90'000, 90'000, true, "01:35 / 01:30",
         "01:35 of 01:30"},
        {"a negative stored duration", barInputs(false, 0, 0, -60'000), 0, 1, false, "00:00 / 00:00",
         "00:00 of 00:00"},
        {"minutes are not wrapped into hours", barInputs(true, 4'503'000, 10'800'000, 0), 4'503'000, 10'800'000, true,
         "75:03 / 180:00", "75:03 of 180:00"},
    };
    for (const SliderCase &c : cases) {
        const PlaybackBarReading reading = PlaybackBarReading::of(c.inputs);
        EXPECT_EQ(reading.sliderValue, c.value) << c.what;
        EXPECT_EQ(reading.sliderMaximum, c.maximum) << c.what;
        EXPECT_EQ(reading.sliderEnabled, c.enabled) << c.what;
        EXPECT_EQ(reading.timeText, s(c.time)) << c.what;
        EXPECT_EQ(reading.sliderAccessibleValue, s(c.accessibleValue)) << c.what;
    }
}

TEST(PlaybackBarReading, ThePlayButtonShowsPauseOnlyWhileItsRecordingPlays)
{
    struct ButtonCase
    {
        bool loaded;
        bool playing;
        bool downloading;
        const char *symbol;
        const char *label;
    };
    // Loaded decides before the other two flags: playing counts only with it, and downloading only
    // without it. A download changes the label but leaves the play symbol.
    const ButtonCase cases[] = {
        {false, false, false, "play.fill", "Play"},
        // Another recording playing: this one is not loaded, so it offers Play.
        {false, true, false, "play.fill", "Play"},
        {true, false, false, "play.fill", "Play"},
        {true, true, false, "pause.fill", "Pause"},
        {false, false, true, "play.fill", "Downloading audio"},
        // Once the player holds the recording the download is over, whatever is left over.
        {true, true, true, "pause.fill", "Pause"},
    };
    for (const ButtonCase &c : cases) {
        PlaybackBarInputs inputs;
        inputs.isLoaded = c.loaded;
        inputs.isPlaying = c.playing;
        inputs.isDownloading = c.downloading;
        const PlaybackBarReading reading = PlaybackBarReading::of(inputs);
        EXPECT_EQ(reading.playSymbol, s(c.symbol));
        EXPECT_EQ(reading.playLabel, s(c.label));
        // Derived from the flags instead of listed: true for the fifth row, false for the sixth,
        // where the recording is already loaded.
        EXPECT_EQ(reading.showsDownload, c.downloading && !c.loaded);
    }
}

TEST(PlaybackBarReading, ADownloadKeepsTheSliderStillAndShowsItsProgressWithinZeroToOne)
{
    // Not loaded, because a loaded recording would hide the download.
    PlaybackBarInputs inputs = barInputs(false, 0, 0, 60'000);
    inputs.isDownloading = true;
    EXPECT_EQ(PlaybackBarReading::of(inputs).downloadFraction, std::nullopt) << "size unknown: indeterminate";
    // Pairs of reported progress and expected fraction: 0.4 passes unchanged, -0.2 rises to 0 and
    // 1.7 drops to 1.
    const std::pair<double, double> fractions[] = {{0.4, 0.4}, {-0.2, 0.0}, {1.7, 1.0}};
    for (const auto &[given, shown] : fractions) {
        inputs.downloadProgress = given;
        const PlaybackBarReading reading = PlaybackBarReading::of(inputs);
        // An empty optional is unequal to any number, so this also fails if the fraction is
        // missing.
        EXPECT_EQ(reading.downloadFraction, shown) << given;
        EXPECT_FALSE(reading.sliderEnabled);
    }
    // NaN compares false with both bounds, so a plain clamp could let it through. It has to read
    // as an unknown size instead.
    inputs.downloadProgress = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(PlaybackBarReading::of(inputs).downloadFraction, std::nullopt);
}

TEST(PlaybackBarReading, ANoticeReplacesTheControlsAndRecordingTakesPrecedence)
{
    struct NoticeCase
    {
        bool blocked;
        bool playable;
        PlaybackBarReading::Content content;
        const char *text;
        const char *symbol;
    };
    // All four combinations of the two flags. When both notices apply, the last row expects the
    // recording one, and with the controls showing, the notice's text and symbol are empty.
    const NoticeCase cases[] = {
        {false, true, PlaybackBarReading::Content::controls, "", ""},
        {true, true, PlaybackBarReading::Content::blocked, "Playback is off while recording", "mic"},
        {false, false, PlaybackBarReading::Content::unplayable, "This recording can't be played on this computer yet",
         "speaker.slash"},
        {true, false, PlaybackBarReading::Content::blocked, "Playback is off while recording", "mic"},
    };
    for (const NoticeCase &c : cases) {
        PlaybackBarInputs inputs;
        inputs.isBlockedByRecording = c.blocked;
        inputs.isPlayable = c.playable;
        const PlaybackBarReading reading = PlaybackBarReading::of(inputs);
        EXPECT_EQ(reading.content, c.content);
        EXPECT_EQ(reading.noticeText, s(c.text));
        EXPECT_EQ(reading.noticeSymbol, s(c.symbol));
    }
}
