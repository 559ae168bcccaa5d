/*
 * Packs stream pieces of varying length into equal buffers while counting frames. append() copies
 * bytes and emits a buffer as soon as it is full; hole() and flush() send out a short one.
 * m_position counts frames taken in or passed to hole(), and its value when a buffer begins
 * becomes that buffer's sample time.
 */
#include "audio/CaptureChunker.h"

#include "audio/AudioLog.h"

#include <utility>

// At least one frame per buffer: with a size of 0 the loop in append() would never finish.
CaptureChunker::CaptureChunker(PCMBufferFormat format, qint64 framesPerBuffer, bool stampSampleTime,
                               quint64 streamToken, Emit sink)
    : m_format(format)
    , m_bufferBytes(qsizetype(std::max<qint64>(1, framesPerBuffer)) * format.bytesPerFrame())
    , m_stamp(stampSampleTime)
    , m_token(streamToken)
    , m_emit(std::move(sink))
{
    m_gathered.reserve(m_bufferBytes);
}

void CaptureChunker::append(const void *data, std::size_t byteCount)
{
    const int frameBytes = m_format.bytesPerFrame();
    if (frameBytes <= 0 || byteCount % std::size_t(frameBytes) != 0) {
        // A piece that is not whole frames cannot be placed on the timeline; the
        // capture is better off without it than ending or shifting every later sample.
        ++m_droppedPieces;
        qCWarning(audioLog, "Dropped an unreadable capture buffer of %zu bytes (%lld so far)", byteCount,
                  static_cast<long long>(m_droppedPieces));
        // Moves the timeline on by the whole frames in the piece: 10 bytes at 4 per frame count as
        // 2.
        if (frameBytes > 0)
            hole(byteCount - byteCount % std::size_t(frameBytes));
        return;
    }
    const char *bytes = static_cast<const char *>(data);
    qsizetype left = qsizetype(byteCount);
    while (left > 0) {
        if (m_gathered.isEmpty())
            m_gatheredStart = m_position;
        // Both sizes are whole frames, so the division below is exact. With 7 of 10 frames
        // gathered, 5 new ones fill 3 and start the next buffer with 2.
        const qsizetype take = std::min(left, m_bufferBytes - m_gathered.size());
        m_gathered.append(bytes, take);
        bytes += take;
        left -= take;
        m_position += take / frameBytes;
        if (m_gathered.size() == m_bufferBytes)
            emitGathered();
    }
}

void CaptureChunker::hole(std::size_t byteCount)
{
    // Sent first, so that no buffer spans the gap and later frames keep their true times.
    flush();
    const int frameBytes = m_format.bytesPerFrame();
    if (frameBytes > 0)
        m_position += qint64(byteCount / std::size_t(frameBytes));
}

void CaptureChunker::unreadable(int errorCode)
{
    ++m_droppedPieces;
    qCWarning(audioLog, "Dropped a capture buffer the sound server could not hand over (error %d, %lld so far)",
              errorCode, static_cast<long long>(m_droppedPieces));
}

void CaptureChunker::flush()
{
    if (!m_gathered.isEmpty())
        emitGathered();
}

void CaptureChunker::emitGathered()
{
    CapturedBuffer buffer;
    buffer.format = m_format;
    buffer.bytes = std::exchange(m_gathered, QByteArray());
    if (m_stamp)
        buffer.sampleTime = m_gatheredStart;
    buffer.streamToken = m_token;
    m_gathered.reserve(m_bufferBytes);
    if (m_emit)
        m_emit(std::move(buffer));
}
