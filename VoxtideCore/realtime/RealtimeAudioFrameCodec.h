#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

#include <array>
#include <exception>
#include <optional>
#include <string>

// Why a chunk of audio could not be framed. Thrown by RealtimeAudioFrameCodec::encode.
class RealtimeAudioFrameError final : public std::exception
{
public:
    enum class Case {
        invalidSequence,
        invalidPresentationTime,
        invalidPayload,
        payloadTooLarge,
    };

    explicit RealtimeAudioFrameError(Case errorCase);

    [[nodiscard]] Case errorCase() const { return m_case; }
    // The user-facing text, also shown as the session's last error.
    [[nodiscard]] QString description() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const RealtimeAudioFrameError &a, const RealtimeAudioFrameError &b)
    {
        return a.m_case == b.m_case;
    }

private:
    Case m_case;
    std::string m_what;
};

[[nodiscard]] inline size_t qHash(const RealtimeAudioFrameError &error, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(error.errorCase()), seed);
}

// A frame taken apart again.
struct DecodedRealtimeAudioFrame
{
    quint32 sequence = 0;
    quint64 presentationTimeMs = 0;
    QByteArray payload;

    friend bool operator==(const DecodedRealtimeAudioFrame &, const DecodedRealtimeAudioFrame &) = default;
};

// The binary message that carries one chunk of audio over the realtime socket: a 24-byte
// little-endian header ("VXAF", version 1, a zero byte, the header length, the sequence,
// the presentation time in milliseconds, the payload length) and then the PCM bytes
// (signed 16-bit little-endian, mono, 24 kHz). Stateless; callable from any thread.
namespace RealtimeAudioFrameCodec {

inline constexpr std::array<char, 4> magic{'V', 'X', 'A', 'F'};
inline constexpr quint8 version = 1;
inline constexpr int headerLength = 24;
inline constexpr qsizetype maximumPayloadBytes = 1048576;
// Presentation times stay below 2^53 so that every reader can hold them in a double.
inline constexpr qint64 presentationTimeLimit = qint64(1) << 53;

// One allocation of exactly the frame's size; the payload is copied once. Checks, first
// failure wins: the sequence fits 32 bits unsigned, the presentation time is in
// [0, 2^53), the payload is not empty, has whole samples, and is at most 1 MiB.
// Throws RealtimeAudioFrameError.
[[nodiscard]] QByteArray encode(qint64 sequence, qint64 presentationTimeMs, const QByteArray &payload);

// The exact inverse: nothing unless the buffer is a frame the encoder could have made,
// with no byte missing and none extra. Never throws and never says why.
[[nodiscard]] std::optional<DecodedRealtimeAudioFrame> decode(const QByteArray &frame);

} // namespace RealtimeAudioFrameCodec
