/*
 * Pins down the binary audio frame format from both ends. Encoding is checked against a
 * hand-written frame, at the edges of the accepted ranges and for which error wins when several
 * inputs are bad. Decoding is checked by round trips and by damaging a good frame one field at a
 * time. The two sides report failure differently: the encoder throws an error carrying a case,
 * while the decoder returns an empty optional.
 */
#include "realtime/RealtimeAudioFrameCodec.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using Case = RealtimeAudioFrameError::Case;

// Fills the buffer with a predictable pattern (3, 10, 17, ...) that wraps at 256, so shifted or
// swapped bytes show up in a comparison. Size 0 and odd sizes work too, which the refusal tests
// need.
QByteArray pcm(qsizetype bytes)
{
    QByteArray payload(bytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes; ++i)
        payload[i] = char(i * 7 + 3);
    return payload;
}

// Turns the encoder's exception into a value: nullopt means the frame was encoded. An exception of
// another type is not caught here and fails the test.
std::optional<Case> encodeError(qint64 sequence, qint64 presentationTime, const QByteArray &payload)
{
    try {
        (void)RealtimeAudioFrameCodec::encode(sequence, presentationTime, payload);
    } catch (const RealtimeAudioFrameError &error) {
        return error.errorCase();
    }
    return std::nullopt;
}

TEST(RealtimeAudioFrameCodec, EncodesTheKnownFrameByteForByte)
{
    const QByteArray payload = QByteArray::fromHex("11223344");
    // Multi-byte fields are little-endian, so 24 is written as 18 00. The fields start at bytes 0,
    // 4, 5, 6, 8, 12 and 20, and the decoder test patches frames at these offsets.
    const QByteArray expected = QByteArray::fromHex("56584146"         // "VXAF"
                                                    "01"               // version
                                                    "00"               // reserved
                                                    "1800"             // header length 24
                                                    "04030201"         // sequence 0x01020304
                                                    "0605040302010000" // presentation time 0x010203040506
                                                    "04000000"         // payload length
                                                    "11223344");
    EXPECT_EQ(RealtimeAudioFrameCodec::encode(0x01020304, 0x010203040506, payload), expected);
}

TEST(RealtimeAudioFrameCodec, RoundTripsAtTheLimits)
{
    struct RoundTrip
    {
        qint64 sequence;
        qint64 presentationTime;
        qsizetype payloadBytes;
    };
    // The smallest payload is one 16-bit sample. The upper limits are 2^32 - 1 for the sequence,
    // 2^53 - 1 for the time and 1 MiB for the payload.
    for (const RoundTrip &c : {RoundTrip{0, 0, 2}, RoundTrip{4294967295, 9007199254740991, 4800},
                               RoundTrip{17, 1700, 1048576}}) {
        const QByteArray payload = pcm(c.payloadBytes);
        const QByteArray frame = RealtimeAudioFrameCodec::encode(c.sequence, c.presentationTime, payload);
        EXPECT_EQ(frame.size(), 24 + c.payloadBytes);
        const auto decoded = RealtimeAudioFrameCodec::decode(frame);
        // Must be an ASSERT: the lines below dereference the optional.
        ASSERT_TRUE(decoded) << c.sequence;
        EXPECT_EQ(decoded->sequence, quint32(c.sequence));
        EXPECT_EQ(decoded->presentationTimeMs, quint64(c.presentationTime));
        EXPECT_EQ(decoded->payload, payload);
    }
}

TEST(RealtimeAudioFrameCodec, EncoderChecksInOrderWithTheirTexts)
{
    struct Refusal
    {
        const char *name;
        qint64 sequence;
        qint64 presentationTime;
        qsizetype payloadBytes;
        Case expected;
        const char *text;
    };
    // The order is sequence, time, payload shape, then payload size. 1048577 bytes is both odd and
    // over the limit, so it reports the shape; 1048578 is the first even size that reaches the
    // size check.
    const Refusal refusals[] = {
        {"sequence past uint32", 4294967296, 0, 2, Case::invalidSequence, "Audio frame sequence must be a uint32"},
        {"negative sequence", -1, 0, 2, Case::invalidSequence, "Audio frame sequence must be a uint32"},
        {"time at 2^53", 0, 9007199254740992, 2, Case::invalidPresentationTime,
         "Audio frame presentation time must be a non-negative uint64"},
        {"negative time", 0, -1, 2, Case::invalidPresentationTime,
         "Audio frame presentation time must be a non-negative uint64"},
        {"empty payload", 0, 0, 0, Case::invalidPayload, "Audio frame payload must be non-empty, even-byte PCM16"},
        {"odd payload", 0, 0, 3, Case::invalidPayload, "Audio frame payload must be non-empty, even-byte PCM16"},
        {"odd and too large: odd wins", 0, 0, 1048577, Case::invalidPayload,
         "Audio frame payload must be non-empty, even-byte PCM16"},
        {"too large", 0, 0, 1048578, Case::payloadTooLarge, "Audio frame payload must be at most 1 MiB"},
        {"empty payload with a bad sequence: sequence first", -1, 0, 0, Case::invalidSequence,
         "Audio frame sequence must be a uint32"},
        {"bad time with a bad payload: time first", 0, -5, 3, Case::invalidPresentationTime,
         "Audio frame presentation time must be a non-negative uint64"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(encodeError(r.sequence, r.presentationTime, pcm(r.payloadBytes)), r.expected);
        // The text depends on the case alone, so a freshly built error is enough to check it.
        EXPECT_EQ(RealtimeAudioFrameError(r.expected).description(), QString::fromUtf8(r.text));
        EXPECT_STREQ(RealtimeAudioFrameError(r.expected).what(), r.text);
    }
}

TEST(RealtimeAudioFrameCodec, ErrorsAreEquatableAndHashable)
{
    // The repeated case collapses only if equal errors also hash equally, leaving two of the
    // three.
    const QSet<RealtimeAudioFrameError> errors{RealtimeAudioFrameError(Case::invalidPayload),
                                               RealtimeAudioFrameError(Case::invalidPayload),
                                               RealtimeAudioFrameError(Case::payloadTooLarge)};
    EXPECT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.contains(RealtimeAudioFrameError(Case::payloadTooLarge)));
    EXPECT_FALSE(RealtimeAudioFrameError(Case::invalidSequence) == RealtimeAudioFrameError(Case::payloadTooLarge));
}

TEST(RealtimeAudioFrameCodec, DecoderRefusesAnythingTheEncoderCannotMake)
{
    const QByteArray good = RealtimeAudioFrameCodec::encode(5, 500, pcm(8));
    // Works on a copy and overwrites as many bytes as it is given, so the frame stays 32 bytes
    // long and the later rows still start from an intact one.
    const auto patched = [&good](qsizetype offset, QByteArray bytes) {
        QByteArray frame = good;
        frame.replace(offset, bytes.size(), bytes);
        return frame;
    };
    struct Bad
    {
        const char *name;
        QByteArray frame;
    };
    // Patched numbers are little-endian as well: 02001000 is 0x00100002, or 1048578, and the
    // time's 20 in its seventh byte gives 2^53.
    const Bad bad[] = {
        {"23 bytes", good.first(23)},
        {"empty", QByteArray()},
        {"one trailing byte", good + '\0'},
        {"one byte missing", good.chopped(1)},
        {"wrong magic", patched(0, "VXAG")},
        {"version 2", patched(4, QByteArray(1, 2))},
        {"reserved byte 1", patched(5, QByteArray(1, 1))},
        {"header length 32", patched(6, QByteArray::fromHex("2000"))},
        {"time at 2^53", patched(12, QByteArray::fromHex("0000000000002000"))},
        {"payload length 0", patched(20, QByteArray::fromHex("00000000"))},
        {"odd payload length", patched(20, QByteArray::fromHex("07000000"))},
        {"payload length past 1 MiB", patched(20, QByteArray::fromHex("02001000"))},
        {"header alone", good.first(24)},
    };
    for (const Bad &b : bad)
        EXPECT_FALSE(RealtimeAudioFrameCodec::decode(b.frame)) << b.name;
    // Shows that the refusals above come from the damage and not from the base frame.
    EXPECT_TRUE(RealtimeAudioFrameCodec::decode(good));
    // Any sequence at all is a valid sequence.
    EXPECT_EQ(RealtimeAudioFrameCodec::decode(patched(8, QByteArray::fromHex("ffffffff")))->sequence, 4294967295u);
}

} // namespace
