/*
 * Runs a small state machine over the incoming bytes: a size line, that many data bytes, the line
 * end after them, and so on until a zero size leads to the trailer. Stage, partial line and
 * remaining count live in members, so input may be split at any byte between calls to feed(). The
 * loop stops as soon as the status leaves needMore.
 */
#include "standin/ChunkedBodyDecoder.h"

#include "foundation/HexDigit.h"
#include "standin/HttpRequestHead.h"

#include <utility>

namespace {

// A chunk size line is a few hex digits and perhaps an extension; anything longer is
// someone probing the server.
constexpr qsizetype maxSizeLineBytes = 1024;

} // namespace

// Keeps the pointer, not a copy, so `problem` must outlive the decoder; string literals do.
void ChunkedBodyDecoder::fail(const char *problem)
{
    m_status = Status::invalid;
    m_problem = problem;
}

void ChunkedBodyDecoder::finishSizeLine(QByteArrayView line)
{
    const qsizetype semicolon = line.indexOf(';');
    QByteArrayView digits = semicolon < 0 ? line : line.first(semicolon);
    while (!digits.isEmpty() && (digits.back() == ' ' || digits.back() == '\t'))
        digits.chop(1);
    // Eight digits allow at most 0xFFFFFFFF, so the sum below cannot overflow a 64-bit qsizetype.
    if (digits.isEmpty() || digits.size() > 8)
        return fail("malformed chunk size");
    qsizetype size = 0;
    for (char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return fail("malformed chunk size");
        // "1a" gives 1, then 1 * 16 + 10 = 26.
        size = size * 16 + digit;
    }
    // Checked on the announced size, before any of the chunk's data is stored.
    if (m_body.size() + size > HttpLimits::maxBodyBytes)
        return fail("request body too large");
    if (size == 0) {
        m_stage = Stage::trailer;
    } else {
        m_chunkRemaining = size;
        m_stage = Stage::data;
    }
}

void ChunkedBodyDecoder::finishTrailerLine(QByteArrayView line)
{
    if (line.isEmpty()) {
        m_status = Status::done;
        return;
    }
    // Counts across all trailer lines, without their line ends.
    m_trailerBytes += line.size();
    if (m_trailerBytes > HttpLimits::maxHeadBytes)
        fail("trailer section too large");
}

qsizetype ChunkedBodyDecoder::feed(QByteArrayView data)
{
    qsizetype used = 0;
    while (used < data.size() && m_status == Status::needMore) {
        if (m_stage == Stage::data) {
            const qsizetype take = std::min(m_chunkRemaining, data.size() - used);
            m_body.append(data.sliced(used, take));
            used += take;
            m_chunkRemaining -= take;
            if (m_chunkRemaining == 0)
                m_stage = Stage::dataEnd;
            continue;
        }

        // The other stages read one line at a time.
        const char c = data[used++];
        if (c != '\n') {
            m_line.append(c);
            const qsizetype limit = m_stage == Stage::trailer ? HttpLimits::maxHeadBytes : maxSizeLineBytes;
            if (m_line.size() > limit)
                fail(m_stage == Stage::trailer ? "trailer section too large" : "malformed chunk size");
            continue;
        }
        // Leaves m_line empty for the next line.
        QByteArray line = std::exchange(m_line, {});
        if (line.endsWith('\r'))
            line.chop(1);
        switch (m_stage) {
        case Stage::sizeLine:
            finishSizeLine(line);
            break;
        case Stage::dataEnd:
            if (!line.isEmpty())
                fail("chunk data longer than its size");
            else
                m_stage = Stage::sizeLine;
            break;
        case Stage::trailer:
            finishTrailerLine(line);
            break;
        // Not reached: the data stage is handled at the top of the loop.
        case Stage::data:
            break;
        }
    }
    return used;
}
