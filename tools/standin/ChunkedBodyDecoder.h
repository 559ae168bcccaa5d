#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Decodes a chunked request body incrementally, as it arrives. It consumes input only up
// to the end of the body, so that the bytes of a pipelined next request stay unread.
// Chunk extensions and trailer fields are read and dropped.
class ChunkedBodyDecoder final
{
public:
    enum class Status { needMore, done, invalid };

    // Consumes a prefix of `data` and returns its length; check status() afterwards.
    qsizetype feed(QByteArrayView data);

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] const char *problem() const { return m_problem; }
    [[nodiscard]] QByteArray takeBody() { return std::exchange(m_body, {}); }

private:
    enum class Stage { sizeLine, data, dataEnd, trailer };

    void fail(const char *problem);
    void finishSizeLine(QByteArrayView line);
    void finishTrailerLine(QByteArrayView line);

    Stage m_stage = Stage::sizeLine;
    Status m_status = Status::needMore;
    const char *m_problem = nullptr;
    QByteArray m_line; // the current size, chunk-end or trailer line so far
    qsizetype m_chunkRemaining = 0;
    qsizetype m_trailerBytes = 0;
    QByteArray m_body;
};
