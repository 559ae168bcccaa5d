// The decoder behind the player: where a seek starts, what media time each output frame
// stands for, and the pitch, at several speeds and across a change of speed. No sound
// output: the frames are read as an audio sink would, 20 ms at a time.
#include "PlaybackTestAudio.h"

#include "audio/RecordingWriter.h"
#include "recordings/AudioFileDecoder.h"
#include "recordings/AudioFileProbe.h"
#include "recordings/TempoDecoder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

namespace {

constexpr int rate = RecordingWriter::sampleRate;
// An AAC frame: how far a position may be off.
constexpr double frameSeconds = 1024.0 / rate;
constexpr PCMBufferFormat output{PCMSampleFormat::float32, rate, 1};

class TempoDecoderTest : public ::testing::Test
{
protected:
    // Opened as the player opens it: measured, and cut at its length.
    [[nodiscard]] std::unique_ptr<TempoDecoder> open(const char *name) const
    {
        auto file = std::make_unique<AudioFileDecoder>(path(name));
        file->setDuration(AudioFileProbe::playableDuration(*file));
        return std::make_unique<TempoDecoder>(std::move(file));
    }
    [[nodiscard]] QString path(const char *name) const { return folder.filePath(QString::fromUtf8(name)); }

    // Reads in the sink's 20 ms steps, up to `frames` (all, by default).
    static void readInto(TempoDecoder &decoder, std::vector<float> &samples, qint64 frames = -1)
    {
        constexpr qint64 step = rate / 50;
        while (frames < 0 || qint64(samples.size()) < frames) {
            const qint64 wanted = frames < 0 ? step : std::min(step, frames - qint64(samples.size()));
            const size_t before = samples.size();
            samples.resize(before + size_t(wanted));
            const qint64 bytes = decoder.read(reinterpret_cast<char *>(samples.data() + before), wanted * 4);
            samples.resize(before + size_t(bytes / 4));
            if (bytes == 0)
                break;
        }
    }

    QTemporaryDir folder;
};

TEST_F(TempoDecoderTest, ASeekStartsAtExactlyTheSampleAskedFor)
{
    ASSERT_TRUE(writeRecording(path("tone.m4a"), 4, tone(440)));
    const auto decoder = open("tone.m4a");

    std::vector<float> fromStart;
    decoder->start(output, 0, 1.0);
    readInto(*decoder, fromStart);
    // Exactly the length written: the encoder's padding after it is not played.
    ASSERT_EQ(fromStart.size(), size_t(4 * rate));

    // Decoded after a seek, the same samples as decoded from the start, not shifted.
    for (const double seconds : {2.5, 1.0 / rate * 12345, 0.01}) {
        SCOPED_TRACE(seconds);
        const auto first = size_t(std::llround(seconds * rate));
        std::vector<float> sought;
        decoder->start(output, seconds, 1.0);
        EXPECT_DOUBLE_EQ(decoder->mediaSecondsAt(0), double(first) / rate);
        readInto(*decoder, sought, rate / 2);
        ASSERT_EQ(sought.size(), size_t(rate / 2));
        float largestDifference = 0;
        for (size_t i = 0; i < sought.size(); ++i)
            largestDifference = std::max(largestDifference, std::abs(sought[i] - fromStart[first + i]));
        EXPECT_LT(largestDifference, 1e-3f);
    }
}

TEST_F(TempoDecoderTest, AtEverySpeedThePitchStaysAndEachFrameStandsForItsMomentOfTheMedia)
{
    // Silence, then a 440 Hz tone from exactly 3 s on.
    ASSERT_TRUE(writeRecording(path("onset.m4a"), 6, [](double t) { return t < 3.0 ? 0.0 : tone(440)(t); }));
    const auto decoder = open("onset.m4a");

    struct Speed
    {
        double asked;
        double played;
    };
    for (const Speed speed : {Speed{1.0, 1.0}, Speed{0.75, 0.75}, Speed{1.5, 1.5}, Speed{2.0, 2.0}, Speed{3.0, 3.0},
                              Speed{0.3, 0.3}, Speed{8.0, TempoDecoder::maximumTempo}}) {
        SCOPED_TRACE(speed.asked);
        decoder->start(output, 2.5, speed.asked);
        EXPECT_EQ(decoder->tempo(), speed.played);
        std::vector<float> samples;
        readInto(*decoder, samples);
        EXPECT_TRUE(decoder->atEnd());

        // The tone is heard where the position says 3 s: within an AAC frame, which is
        // about the window of one stretcher; a chain of two stretchers for the speeds
        // beyond their range adds the second one's.
        const auto onset = std::find_if(samples.begin(), samples.end(), [](float x) { return std::abs(x) > 0.1f; });
        ASSERT_NE(onset, samples.end());
        const qint64 onsetFrame = onset - samples.begin();
        const int stretchers = speed.played > 2.0 || speed.played < 0.5 ? 2 : 1;
        EXPECT_NEAR(decoder->mediaSecondsAt(onsetFrame), 3.0, stretchers * frameSeconds);

        // Faster or slower, the tone keeps its pitch.
        const auto toneStart = size_t(onsetFrame + rate / 5);
        ASSERT_LT(toneStart + size_t(rate / 2), samples.size());
        EXPECT_NEAR(dominantFrequency(std::span(samples).subspan(toneStart, size_t(rate / 2)), rate), 440, 4);

        // Nothing is lost at the end: the output lasts the rest of the media at this speed.
        EXPECT_NEAR(decoder->mediaSecondsAt(decoder->framesRead()), 6.0, frameSeconds);
        EXPECT_NEAR(double(samples.size()) / rate, 3.5 / speed.played, stretchers * frameSeconds);
    }
}

TEST_F(TempoDecoderTest, ASpeedChangeMidwayNeitherJumpsNorLosesAudio)
{
    // Each second its own pitch: 400 Hz in the first, 500 Hz in the second, ...
    const auto step = [](double t) { return 400.0 + 100.0 * std::floor(t); };
    ASSERT_TRUE(writeRecording(path("steps.m4a"), 8, [&](double t) {
        // The phase of a tone whose frequency steps: summed over the whole seconds.
        double phase = 0;
        for (int second = 0; second < int(t); ++second)
            phase += step(second);
        phase += step(t) * (t - std::floor(t));
        return 0.5 * std::sin(2 * std::numbers::pi * phase);
    }));
    const auto decoder = open("steps.m4a");

    std::vector<float> samples;
    decoder->start(output, 0, 1.0);
    readInto(*decoder, samples, 3 * rate / 2);
    // Nothing played yet, as far as the decoder knows: it keeps the whole mapping.
    decoder->setTempo(2.0, 0);
    readInto(*decoder, samples, qint64(samples.size()) + rate);
    const double secondChange = decoder->mediaSecondsAt(qint64(samples.size()));
    decoder->setTempo(0.75, 0);
    readInto(*decoder, samples);
    ASSERT_TRUE(decoder->atEnd());

    // The position only moves on, and ends at the end of the media.
    double previous = 0;
    for (qint64 frame = 0; frame <= decoder->framesRead(); frame += rate / 100) {
        const double media = decoder->mediaSecondsAt(frame);
        ASSERT_GE(media, previous) << frame;
        previous = media;
    }
    EXPECT_NEAR(decoder->mediaSecondsAt(decoder->framesRead()), 8.0, frameSeconds);
    // 1.5 s at 1x, then to the second change at 2x, then the rest at 0.75x.
    const double expected = 1.5 + (secondChange - 1.5) / 2.0 + (8.0 - secondChange) / 0.75;
    EXPECT_NEAR(double(samples.size()) / rate, expected, 0.1);

    // Each step of the pitch is heard where the position says its second begins: no
    // audio was lost or repeated at a change, which would shift all that follows.
    constexpr size_t window = 480;
    const auto pitchAt = [&](size_t centre) {
        const auto heard = std::span(samples).subspan(centre - window / 2, window);
        double loudest = 0;
        double loudestStrength = -1;
        for (double candidate = 400; candidate <= 1100; candidate += 100) {
            if (const double strength = strengthOf(heard, rate, candidate); strength > loudestStrength) {
                loudestStrength = strength;
                loudest = candidate;
            }
        }
        return loudest;
    };
    size_t centre = window / 2;
    for (int second = 1; second < 8; ++second) {
        SCOPED_TRACE(second);
        while (centre + window / 2 < samples.size() && pitchAt(centre) < step(second))
            centre += 24;
        ASSERT_LT(centre + window / 2, samples.size());
        // Within a few milliseconds: the stretchers' splices and the analysis window.
        EXPECT_NEAR(decoder->mediaSecondsAt(qint64(centre)), second, 0.02);
    }
}

} // namespace
