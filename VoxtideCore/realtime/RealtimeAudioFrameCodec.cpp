/*
 * Packs one chunk of audio into a binary frame and takes such a frame apart. encode() checks its
 * arguments, throws on the first bad one and then fills a buffer of the exact size; decode()
 * checks the received bytes and answers nullopt on a mismatch. Both use the same offsets and
 * header constants, so a layout change affects both directions.
 */
#include "realtime/RealtimeAudioFrameCodec.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

QString descriptionOf(RealtimeAudioFrameError::Case errorCase)
{
    switch (errorCase) {
    case RealtimeAudioFrameError::Case::invalidSequence:
        return QStringLiteral("Audio frame sequence must be a uint32");
    case RealtimeAudioFrameError::Case::invalidPresentationTime:
        return QStringLiteral("Audio frame presentation time must be a non-negative uint64");
    case RealtimeAudioFrameError::Case::invalidPayload:
        return QStringLiteral("Audio frame payload must be non-empty, even-byte PCM16");
    case RealtimeAudioFrameError::Case::payloadTooLarge:
        return QStringLiteral("Audio frame payload must be at most 1 MiB");
    }
    return {};
}

// The fields follow each other without gaps: the 4-byte sequence ends at 12, the 8-byte time at 20
// and the 4-byte payload length at 24, where the payload starts.
constexpr qsizetype sequenceOffset = 8;
constexpr qsizetype presentationTimeOffset = 12;
constexpr qsizetype payloadLengthOffset = 20;

} // namespace

RealtimeAudioFrameError::RealtimeAudioFrameError(Case errorCase)
    : m_case(errorCase)
    , m_what(descriptionOf(errorCase).toStdString())
{
}

QString RealtimeAudioFrameError::description() const
{
    return descriptionOf(m_case);
}

namespace RealtimeAudioFrameCodec {

QByteArray encode(qint64 sequence, qint64 presentationTimeMs, const QByteArray &payload)
{
    using Case = RealtimeAudioFrameError::Case;
    // The wider parameter type lets an overflow be seen here; cast straight to 32 bits, 4294967296
    // would become sequence 0.
    if (sequence < 0 || sequence > qint64(std::numeric_limits<quint32>::max()))
        throw RealtimeAudioFrameError(Case::invalidSequence);
    if (presentationTimeMs < 0 || presentationTimeMs >= presentationTimeLimit)
        throw RealtimeAudioFrameError(Case::invalidPresentationTime);
    if (payload.isEmpty() || payload.size() % 2 != 0)
        throw RealtimeAudioFrameError(Case::invalidPayload);
    if (payload.size() > maximumPayloadBytes)
        throw RealtimeAudioFrameError(Case::payloadTooLarge);

    // Leaving the buffer uninitialised works only because the writes below cover every byte, the
    // zero at offset 5 included. A 480-byte payload gives a 504-byte frame.
    QByteArray frame(headerLength + payload.size(), Qt::Uninitialized);
    char *out = frame.data();
    std::memcpy(out, magic.data(), magic.size());
    out[4] = char(version);
    out[5] = 0;
    qToLittleEndian<quint16>(quint16(headerLength), out + 6);
    qToLittleEndian<quint32>(quint32(sequence), out + sequenceOffset);
    qToLittleEndian<quint64>(quint64(presentationTimeMs), out + presentationTimeOffset);
    qToLittleEndian<quint32>(quint32(payload.size()), out + payloadLengthOffset);
    std::memcpy(out + headerLength, payload.constData(), size_t(payload.size()));
    return frame;
}

std::optional<DecodedRealtimeAudioFrame> decode(const QByteArray &frame)
{
    // Has to come first: the header reads below reach up to byte 23.
    if (frame.size() < headerLength)
        return std::nullopt;
    const char *in = frame.constData();
    if (std::memcmp(in, magic.data(), magic.size()) != 0)
        return std::nullopt;
    if (quint8(in[4]) != version || in[5] != 0)
        return std::nullopt;
    if (qFromLittleEndian<quint16>(in + 6) != headerLength)
        return std::nullopt;
    const quint64 presentationTime = qFromLittleEndian<quint64>(in + presentationTimeOffset);
    if (presentationTime >= quint64(presentationTimeLimit))
        return std::nullopt;
    const quint32 payloadLength = qFromLittleEndian<quint32>(in + payloadLengthOffset);
    if (payloadLength == 0 || payloadLength % 2 != 0 || payloadLength > quint32(maximumPayloadBytes))
        return std::nullopt;
    // A stated length of 4 needs a frame of exactly 28 bytes, so both truncated frames and
    // trailing bytes are refused.
    if (frame.size() != headerLength + qsizetype(payloadLength))
        return std::nullopt;
    // The sequence is not checked, since every 32-bit value is one encode() accepts.
    return DecodedRealtimeAudioFrame{qFromLittleEndian<quint32>(in + sequenceOffset), presentationTime,
                                     frame.sliced(headerLength)};
}

} // namespace RealtimeAudioFrameCodec
