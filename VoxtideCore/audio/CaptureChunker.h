#pragma once

#include "audio/CapturedBuffer.h"

#include <cstddef>
#include <functional>

// Gathers what a record stream hands over in whatever pieces the server sends into
// buffers of a fixed length (100 ms), the capture's unit. A hole (data the server
// lost) closes the buffer being gathered and moves the sample clock on. A piece that
// cannot be read is dropped and logged; the stream goes on.
//
// Runs on the sound server's thread: no locks, no QObject, nothing that blocks.
class CaptureChunker final
{
public:
    using Emit = std::function<void(CapturedBuffer)>;

    CaptureChunker(PCMBufferFormat format, qint64 framesPerBuffer, bool stampSampleTime, quint64 streamToken,
                   Emit sink);

    void append(const void *data, std::size_t byteCount);
    void hole(std::size_t byteCount);
    // The server would not hand over the next piece.
    void unreadable(int errorCode);
    // Hands over what was gathered, however short.
    void flush();

    [[nodiscard]] qint64 position() const { return m_position; }
    [[nodiscard]] qint64 droppedPieces() const { return m_droppedPieces; }

private:
    void emitGathered();

    PCMBufferFormat m_format;
    qsizetype m_bufferBytes;
    bool m_stamp;
    quint64 m_token;
    Emit m_emit;
    QByteArray m_gathered;
    qint64 m_gatheredStart = 0; // sample time of the first gathered frame
    qint64 m_position = 0;      // frames delivered or lost so far
    qint64 m_droppedPieces = 0;
};
