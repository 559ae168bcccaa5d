/*
 * Feeds a CaptureChunker uneven runs of interleaved samples and checks the fixed-size buffers it
 * emits, their sample times and its count of dropped pieces. Test data numbers its frames in the
 * left channel, so a buffer's first left sample shows which frame it starts with, independently of
 * the time stamped on it. The chunker pushes finished buffers through a callback into a Collector,
 * and a partly filled one stays inside until a hole or a flush ends it.
 */
#include "audio/CaptureChunker.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

constexpr PCMBufferFormat stereo{PCMSampleFormat::float32, 48000, 2};

// Interleaved stereo frames whose left sample is the running frame number.
std::vector<float> frames(int first, int count)
{
    std::vector<float> samples;
    for (int i = 0; i < count; ++i) {
        // The number sits in the even slots, so frame i starts at index 2 * i, which is the step
        // leftSample uses.
        samples.push_back(float(first + i));
        samples.push_back(0.0f);
    }
    return samples;
}

float leftSample(const CapturedBuffer &buffer, int frame)
{
    return reinterpret_cast<const float *>(buffer.bytes.constData())[frame * 2];
}

struct Collector
{
    std::vector<CapturedBuffer> buffers;
    // The callback holds a pointer to this collector, so the collector must outlive the chunker
    // and stay where it is. The tests declare it first, which makes it the last to be destroyed.
    CaptureChunker::Emit sink()
    {
        return [this](CapturedBuffer b) { buffers.push_back(std::move(b)); };
    }
};

TEST(CaptureChunker, GathersPiecesIntoWholeBuffersStampedWithTheirSampleTime)
{
    Collector out;
    CaptureChunker chunker(stereo, 480, true, 7, out.sink());
    int next = 0;
    // 100 + 333 + 47 fills the first buffer exactly, 960 yields two more from a single append, and
    // 1 + 59 leaves 60 frames waiting.
    for (int size : {100, 333, 47, 960, 1, 59}) { // 1500 frames in uneven pieces
        const auto piece = frames(next, size);
        // The length is in bytes, and the vector's size already counts both channels.
        chunker.append(piece.data(), piece.size() * sizeof(float));
        next += size;
    }
    ASSERT_EQ(out.buffers.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.buffers[i].bytes.size(), 480 * stereo.bytesPerFrame());
        EXPECT_EQ(out.buffers[i].sampleTime, i * 480);
        EXPECT_EQ(out.buffers[i].streamToken, 7u);
        EXPECT_EQ(leftSample(out.buffers[i], 0), float(i * 480));
        EXPECT_EQ(leftSample(out.buffers[i], 479), float(i * 480 + 479));
    }
    chunker.flush();
    ASSERT_EQ(out.buffers.size(), 4u);
    EXPECT_EQ(out.buffers[3].bytes.size(), 60 * stereo.bytesPerFrame());
    EXPECT_EQ(out.buffers[3].sampleTime, 1440);
}

TEST(CaptureChunker, AHoleClosesTheBufferAndMovesTheSampleClockOn)
{
    Collector out;
    CaptureChunker chunker(stereo, 480, true, 1, out.sink());
    const auto before = frames(0, 200);
    chunker.append(before.data(), before.size() * sizeof(float));
    // The 200 frames held so far go out as a short buffer, because a buffer has one start time and
    // cannot span a gap. The clock then moves from 200 to 1200.
    chunker.hole(1000 * stereo.bytesPerFrame());
    const auto after = frames(5000, 480);
    chunker.append(after.data(), after.size() * sizeof(float));

    ASSERT_EQ(out.buffers.size(), 2u);
    EXPECT_EQ(out.buffers[0].bytes.size(), 200 * stereo.bytesPerFrame());
    EXPECT_EQ(out.buffers[0].sampleTime, 0);
    EXPECT_EQ(out.buffers[1].sampleTime, 1200); // the lost 1000 frames show as a jump
    EXPECT_EQ(leftSample(out.buffers[1], 0), 5000.0f);
}

TEST(CaptureChunker, AnUnreadablePieceIsDroppedAndCaptureGoesOn)
{
    Collector out;
    CaptureChunker chunker(stereo, 480, true, 1, out.sink());
    const auto good = frames(0, 480);
    chunker.append(good.data(), good.size() * sizeof(float));
    // Not a whole number of frames: it cannot be placed on the timeline.
    const auto bad = frames(0, 100);
    chunker.append(bad.data(), 100 * stereo.bytesPerFrame() + 3);
    // A negative size raises the drop count but adds no time, so the clock stays at 480 + 100 =
    // 580.
    chunker.unreadable(-1);
    const auto more = frames(480, 480);
    chunker.append(more.data(), more.size() * sizeof(float));

    EXPECT_EQ(chunker.droppedPieces(), 2);
    ASSERT_EQ(out.buffers.size(), 2u);
    EXPECT_EQ(out.buffers[1].sampleTime, 580); // the dropped piece's whole frames still count as time
    EXPECT_EQ(leftSample(out.buffers[1], 0), 480.0f);
}

TEST(CaptureChunker, SystemAudioBuffersCarryNoSampleTime)
{
    Collector out;
    CaptureChunker chunker(stereo, 100, false, 3, out.sink());
    const auto piece = frames(0, 250);
    chunker.append(piece.data(), piece.size() * sizeof(float));
    ASSERT_EQ(out.buffers.size(), 2u);
    EXPECT_EQ(out.buffers[0].sampleTime, std::nullopt);
    // The position counts the 50 frames still waiting as well as the 200 emitted, and it advances
    // even though these buffers carry no time.
    EXPECT_EQ(chunker.position(), 250);
}

} // namespace
