/*
 * Feeds synthetic tones in many formats through the normaliser and checks that 24 kHz mono 16-bit
 * samples come out. The helpers build input bytes and measure the output by level and pitch, so
 * most checks need no stored audio. Each normaliser is a stream with state: normalize() is called
 * buffer by buffer, flush() brings out the resampler's tail, and reset() discards it. Several
 * tests therefore compare two normalisers fed differently and expect identical bytes. The last
 * test carries the output on into the frame clock.
 */
#include "audio/AudioError.h"
#include "audio/AudioFrameClock.h"
#include "audio/PCMNormalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Output samples per second; one second of any input must come to this count.
constexpr int targetRate = 24000;

// Interleaved bytes of `frames` frames of a sine; `rightSign` -1 puts the right channel
// in antiphase with the left.
QByteArray sineBytes(const PCMBufferFormat &format, qint64 firstFrame, qint64 frames, double frequency,
                     double amplitude, double rightSign = 1.0)
{
    // The bytes can start uninitialised because the loops below write one sample for each channel
    // of each frame.
    QByteArray bytes(frames * format.bytesPerFrame(), Qt::Uninitialized);
    char *out = bytes.data();
    // The phase comes from the absolute frame number. A second call that starts where the first
    // ended continues the same wave, without a jump that would look like a fault at the buffer
    // edge.
    for (qint64 i = 0; i < frames; ++i) {
        const double value =
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(firstFrame + i) / format.sampleRate);
        for (int channel = 0; channel < format.channelCount; ++channel) {
            const double sample = channel == 1 ? value * rightSign : value;
            if (format.sampleFormat == PCMSampleFormat::float32) {
                const float f = float(sample);
                // Samples are copied as bytes because a byte array's storage should not be written
                // through a pointer to another type.
                std::memcpy(out, &f, sizeof f);
                out += sizeof f;
            } else if (format.sampleFormat == PCMSampleFormat::int16) {
                // Scaling by 32767 keeps full amplitude in range at both ends. A sample of 0.5
                // gives 16383.5, which rounds to 16384.
                const auto s = int16_t(std::lround(sample * 32767.0));
                std::memcpy(out, &s, sizeof s);
                out += sizeof s;
            } else {
                const auto s = int32_t(std::llround(sample * 2147483647.0));
                std::memcpy(out, &s, sizeof s);
                out += sizeof s;
            }
        }
    }
    return bytes;
}

// Two bytes make one sample, so 4800 bytes become 2400 values; an odd last byte is left out.
std::vector<int16_t> samplesOf(const QByteArray &pcm)
{
    std::vector<int16_t> samples(size_t(pcm.size()) / 2);
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

// Root mean square of the samples from index "from" on. That index must be below the sample count,
// as the sum is divided by the number of samples left.
double rms(const std::vector<int16_t> &samples, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(samples.size() - from));
}

// Counts steps from below zero to zero or above, one for each period of a clean tone. Zero belongs
// to the upper side, so -1, 0, 1 counts once and not twice.
int risingZeroCrossings(const std::vector<int16_t> &samples, size_t from)
{
    int crossings = 0;
    for (size_t i = from + 1; i < samples.size(); ++i)
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings;
}

const char *formatName(PCMSampleFormat format)
{
    switch (format) {
    case PCMSampleFormat::int16:
        return "int16";
    case PCMSampleFormat::int32:
        return "int32";
    case PCMSampleFormat::float32:
        return "float32";
    }
    return "?";
}

// Also used as the name of each parameterised test, so it keeps to letters, digits and
// underscores, as in "float32_48000Hz_2ch".
std::string formatLabel(const PCMBufferFormat &format)
{
    return std::string(formatName(format.sampleFormat)) + "_" + std::to_string(format.sampleRate) + "Hz_"
        + std::to_string(format.channelCount) + "ch";
}

} // namespace

// Readable parameters in failure messages; found by argument-dependent lookup, so it
// lives beside the type.
static void PrintTo(const PCMBufferFormat &format, std::ostream *os)
{
    *os << formatLabel(format);
}

namespace {

class NormalizesEveryInputFormat : public ::testing::TestWithParam<PCMBufferFormat>
{
};

// One second of a 440 Hz tone at half scale, delivered as ten 100 ms buffers.
TEST_P(NormalizesEveryInputFormat, TenthSecondBuffersBecomeTenthSecondFramesOfTheSameTone)
{
    const PCMBufferFormat format = GetParam();
    // A tenth of a second in input frames: 1600, 4410 or 4800. The rates used all divide by ten,
    // so ten buffers make exactly one second.
    const qint64 framesPerBuffer = format.sampleRate / 10;
    PCMNormalizer normalizer;
    QByteArray all;
    for (int i = 0; i < 10; ++i) {
        const QByteArray input = sineBytes(format, i * framesPerBuffer, framesPerBuffer, 440, 0.5);
        const QByteArray output = normalizer.normalize({format, input});
        // Every buffer, the first included, yields the 100 ms it stands for.
        EXPECT_NEAR(output.size() / 2, 2400, 1) << "buffer " << i;
        all += output;
    }
    // Each buffer may be off by one sample, but so may the whole second: rounding in single
    // buffers must not add up over ten of them.
    EXPECT_NEAR(all.size() / 2, targetRate, 1);

    const std::vector<int16_t> samples = samplesOf(all);
    const size_t settled = 100; // past the resampler's primed silence
    // A sine of amplitude 0.5 has an RMS of 0.5 / √2 of full scale, about 11585. The tolerance is
    // two percent of half scale, about 328.
    EXPECT_NEAR(rms(samples, settled), 0.5 / std::numbers::sqrt2 * 32767, 0.02 * 32767 * 0.5);
    // The skipped samples shorten the time measured: 23900 of 24000 samples last about 0.996 s, so
    // the crossings are divided by that and not by one second.
    const double seconds = double(samples.size() - settled) / targetRate;
    EXPECT_NEAR(risingZeroCrossings(samples, settled) / seconds, 440, 3);
}

// Both channels of a stereo buffer count: a tone in antiphase cancels instead of
// surviving as the left channel alone.
TEST(PCMNormalizer, StereoIsMixedNotPicked)
{
    for (const PCMSampleFormat sample : {PCMSampleFormat::float32, PCMSampleFormat::int16}) {
        for (const int rate : {16000, 44100, 48000}) {
            const PCMBufferFormat format{sample, rate, 2};
            SCOPED_TRACE(std::string(formatName(sample)) + " " + std::to_string(rate));
            PCMNormalizer normalizer;
            // The right channel is the exact negative of the left, so their mean is zero. Taking
            // one channel alone would give an RMS near 11585; the limit of 2 leaves room for
            // rounding only.
            const QByteArray input = sineBytes(format, 0, format.sampleRate / 2, 440, 0.5, -1.0);
            const std::vector<int16_t> samples = samplesOf(normalizer.normalize({format, input}));
            ASSERT_FALSE(samples.empty());
            EXPECT_LT(rms(samples, 0), 2.0);
        }
    }
}

// Buffers of any size, cut anywhere, give exactly the samples of one long buffer: the
// resampler carries its state across edges.
TEST_P(NormalizesEveryInputFormat, BufferEdgesAreSeamless)
{
    const PCMBufferFormat format = GetParam();
    const qint64 total = format.sampleRate; // one second
    const QByteArray input = sineBytes(format, 0, total, 1000, 0.8);

    PCMNormalizer whole;
    // Both sides are flushed before they are compared, so the samples still held in the filter
    // count for each of them.
    QByteArray expected = whole.normalize({format, input});
    expected += whole.flush();

    PCMNormalizer pieces;
    QByteArray actual;
    // The sizes run from a single frame to 4096 and are mostly unrelated to the rates, so the
    // edges fall at changing places in the resampler's cycle.
    const qint64 sizes[] = {1, 2, 3, 7, 160, 441, 480, 1023, 4096, 11};
    qint64 at = 0;
    for (size_t i = 0; at < total; ++i) {
        // The last piece is cut to what is left. At 16000 Hz two rounds of 6224 frames and eight
        // more pieces leave 1435, which is used in place of 4096.
        const qint64 frames = std::min(sizes[i % std::size(sizes)], total - at);
        // The offset is counted in whole frames, so a cut never splits a frame or parts the
        // channels of a stereo pair.
        const QByteArrayView piece(input.constData() + at * format.bytesPerFrame(), frames * format.bytesPerFrame());
        actual += pieces.normalize({format, piece});
        at += frames;
    }
    actual += pieces.flush();
    EXPECT_EQ(actual.size(), expected.size());
    // Compared as a plain condition, so that a failure does not print tens of thousands of bytes.
    EXPECT_TRUE(actual == expected);
}

// Three rates, two channel counts and two sample types make twelve formats. The two added ones
// cover 32-bit integers and a stereo input already at the target rate, where channels and sample
// type still have to change.
std::vector<PCMBufferFormat> inputFormats()
{
    std::vector<PCMBufferFormat> formats;
    for (const int rate : {16000, 44100, 48000})
        for (const int channels : {1, 2})
            for (const PCMSampleFormat sample : {PCMSampleFormat::float32, PCMSampleFormat::int16})
                formats.push_back({sample, rate, channels});
    formats.push_back({PCMSampleFormat::int32, 48000, 2});
    formats.push_back({PCMSampleFormat::float32, 24000, 2});
    return formats;
}

INSTANTIATE_TEST_SUITE_P(Formats, NormalizesEveryInputFormat, ::testing::ValuesIn(inputFormats()),
                         [](const ::testing::TestParamInfo<PCMBufferFormat> &info) { return formatLabel(info.param); });

TEST(PCMNormalizer, TargetFormatPassesThroughUnchanged)
{
    // Input already in the target format must come out byte for byte, with nothing held back for
    // flush().
    const PCMBufferFormat format = PCMNormalizer::targetFormat;
    const QByteArray input = sineBytes(format, 0, 2400, 440, 0.7);
    PCMNormalizer normalizer;
    EXPECT_TRUE(normalizer.normalize({format, input}) == input);
    EXPECT_TRUE(normalizer.flush().isEmpty());
}

TEST(PCMNormalizer, LoudFloatSamplesClipInsteadOfWrapping)
{
    // Mono at the target rate needs no resampling, so each input value can be checked against one
    // output value.
    const PCMBufferFormat format{PCMSampleFormat::float32, targetRate, 1};
    const float loud[] = {2.0f, -2.0f, 1.0f, -1.0f, 0.0f};
    PCMNormalizer normalizer;
    const std::vector<int16_t> samples =
        samplesOf(normalizer.normalize({format, QByteArrayView(reinterpret_cast<const char *>(loud), sizeof loud)}));
    // At a scale of 32768, 1.0 would be one too large for 16 bits and is held at 32767, while -1.0
    // fits exactly as -32768. Without clipping, 2.0 would wrap round to a wrong value.
    EXPECT_EQ(samples, (std::vector<int16_t>{32767, -32768, 32767, -32768, 0}));
}

TEST(PCMNormalizer, EmptyAndPartialFrameBuffersYieldNothingAndLeaveTheStreamAlone)
{
    const PCMBufferFormat format{PCMSampleFormat::float32, 48000, 2};
    const QByteArray first = sineBytes(format, 0, 4800, 440, 0.5);
    // Starts at frame 4800, where the first buffer ends, so the two form one unbroken tone.
    const QByteArray second = sineBytes(format, 4800, 4800, 440, 0.5);

    PCMNormalizer reference;
    QByteArray expected = reference.normalize({format, first});
    expected += reference.normalize({format, second});

    PCMNormalizer normalizer;
    QByteArray actual = normalizer.normalize({format, first});
    EXPECT_TRUE(normalizer.normalize({format, QByteArrayView()}).isEmpty());
    // A stereo float frame has eight bytes, so seven are one short. They must be dropped and not
    // kept, or the next buffer would be read seven bytes out of step.
    EXPECT_TRUE(normalizer.normalize({format, QByteArrayView(second.constData(), 7)}).isEmpty()); // under one frame
    actual += normalizer.normalize({format, second});
    EXPECT_TRUE(actual == expected);
}

TEST(PCMNormalizer, RefusesFormatsItCannotConvertAndCarriesOn)
{
    // A frame of 200 float channels takes 800 bytes, more than these 64. The format must therefore
    // be judged before the length, or the buffer would pass as a partial frame and return nothing
    // in place of the error.
    const QByteArray bytes(64, '\0');
    const PCMBufferFormat refused[] = {
        {PCMSampleFormat::float32, 0, 2},
        {PCMSampleFormat::float32, -48000, 2},
        {PCMSampleFormat::float32, 48000, 0},
        {PCMSampleFormat::float32, 48000, 200},
        {PCMSampleFormat::int16, 100000000, 1},
    };
    PCMNormalizer normalizer;
    for (const PCMBufferFormat &format : refused) {
        try {
            (void)normalizer.normalize({format, bytes});
            ADD_FAILURE() << "accepted " << format.sampleRate << " Hz, " << format.channelCount << " channels";
        } catch (const AudioError &error) {
            EXPECT_EQ(error.kind(), AudioError::Kind::converterUnavailable);
            EXPECT_EQ(error.errorDescription(), QStringLiteral("Audio converter unavailable"));
        }
    }
    const PCMBufferFormat good{PCMSampleFormat::float32, 48000, 2};
    // The same normaliser then takes a good format: 4800 frames at 48 kHz become 2400 samples, or
    // 4800 bytes.
    EXPECT_EQ(normalizer.normalize({good, sineBytes(good, 0, 4800, 440, 0.5)}).size(), 4800);
}

// A microphone that moves to a device with another format loses nothing: the old
// resampler's tail comes out before the new format's samples.
TEST(PCMNormalizer, FormatChangeKeepsTheOldTail)
{
    const PCMBufferFormat stereo{PCMSampleFormat::float32, 48000, 2};
    const PCMBufferFormat mono{PCMSampleFormat::int16, 44100, 1};
    PCMNormalizer normalizer;
    qsizetype samples = 0;
    // Half a second of stereo and then half a second of mono, each worth 12000 output samples. No
    // flush is called between them: the change of format itself must bring out the first tail.
    for (int i = 0; i < 5; ++i)
        samples += normalizer.normalize({stereo, sineBytes(stereo, i * 4800, 4800, 440, 0.5)}).size() / 2;
    for (int i = 0; i < 5; ++i)
        samples += normalizer.normalize({mono, sineBytes(mono, i * 4410, 4410, 440, 0.5)}).size() / 2;
    samples += normalizer.flush().size() / 2;

    // Measures the length of the tail on a separate normaliser, so the expected total does not
    // depend on a fixed filter length.
    PCMNormalizer fresh;
    const qsizetype primed = fresh.normalize({stereo, sineBytes(stereo, 0, 4800, 440, 0.5)}).size() / 2;
    const qsizetype freshTail = fresh.flush().size() / 2;
    // The first buffer already yields its full 2400 samples, so what flush() adds comes on top.
    // That is why the expected total counts the tail in addition to the 24000.
    ASSERT_EQ(primed, 2400);
    // Each resampler adds its primed silence once, and the tail of the first is emitted.
    EXPECT_NEAR(samples, 24000 + 2 * freshTail, 3);
}

TEST(PCMNormalizer, ResetStartsTheNextCaptureFresh)
{
    const PCMBufferFormat format{PCMSampleFormat::float32, 44100, 2};
    const QByteArray input = sineBytes(format, 0, 4410, 440, 0.5);
    PCMNormalizer fresh;
    const QByteArray expected = fresh.normalize({format, input});

    // The normaliser is first used with another tone, level and length. Any state that survived
    // reset() would show in the bytes compared with the fresh one.
    PCMNormalizer reused;
    (void)reused.normalize({format, sineBytes(format, 0, 1234, 300, 0.9)});
    reused.reset();
    EXPECT_TRUE(reused.normalize({format, input}) == expected);
}

// The whole road from a capture buffer to a numbered frame.
TEST(PCMNormalizer, TenthSecondStereoBuffersBecomeNumberedTimedFrames)
{
    const PCMBufferFormat format{PCMSampleFormat::float32, 48000, 2};
    PCMNormalizer normalizer;
    AudioFrameClock clock;
    std::vector<NormalizedAudioFrame> frames;
    // Mirrors one capture callback: convert the buffer, then let the clock turn the samples into a
    // frame. The clock returns no frame for empty output, so nothing is appended.
    auto deliver = [&](qint64 first, qint64 length) {
        const QByteArray input = sineBytes(format, first, length, 440, 0.5);
        if (auto frame = clock.makeFrame(normalizer.normalize({format, input}), std::nullopt, format.sampleRate))
            frames.push_back(std::move(*frame));
    };
    deliver(0, 4800);
    deliver(4800, 1); // all of it stays in the filter: no frame, no number
    deliver(4801, 4800);

    ASSERT_EQ(frames.size(), 2U);
    EXPECT_EQ(frames[0].sequence, 0);
    EXPECT_EQ(frames[0].presentationTimeMs, 0);
    EXPECT_EQ(frames[0].pcm16le24KhzMono.size(), 4800);
    EXPECT_EQ(frames[1].sequence, 1);
    // The first frame holds 2400 samples, 100 ms at 24 kHz, so the second starts at 100. The
    // single input frame between them changes neither the number nor the time.
    EXPECT_EQ(frames[1].presentationTimeMs, 100);
}

} // namespace
