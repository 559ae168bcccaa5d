#pragma once

#include "audio/PCMNormalizer.h"

#include <QByteArray>

#include <optional>

// One buffer copied out of a capture stream, on its way to the capture thread.
struct CapturedBuffer
{
    PCMBufferFormat format;
    QByteArray bytes; // whole frames
    // Frames the stream had delivered or lost before this buffer: the host sample clock
    // of a microphone, where lost data shows as a jump. Absent for system audio, whose
    // frames are timed by their count.
    std::optional<qint64> sampleTime;
    // Which stream of the capture made it, so that a late buffer of a replaced stream
    // is recognised and dropped.
    quint64 streamToken = 0;

    [[nodiscard]] PCMBuffer view() const { return PCMBuffer{format, QByteArrayView(bytes)}; }
};
