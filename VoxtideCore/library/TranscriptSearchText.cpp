#include "library/TranscriptSearchText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// A noncharacter: no folded query from a search field holds it, so a query without it
// never matches across two segments. (A match of UTF-8 texts starts and ends on character
// boundaries, so it cannot take in part of the separator either.)
constexpr QChar segmentSeparator(0xFFFF);
const QByteArray separatorBytes = QString(segmentSeparator).toUtf8();

bool bytesContain(QByteArrayView text, QByteArrayView query)
{
    return memmem(text.data(), std::size_t(text.size()), query.data(), std::size_t(query.size())) != nullptr;
}

// 2^16 bits: a three-hour lecture's runs fill a small part of it.
constexpr int sketchBits = 16;
constexpr qsizetype sketchWords = (qsizetype(1) << sketchBits) / 64;

quint32 runHash(QStringView run)
{
    quint64 h = 0x9E3779B97F4A7C15ull * quint64(run.size());
    for (QChar c : run)
        h = (h ^ c.unicode()) * 0xBF58476D1CE4E5B9ull;
    return quint32(h >> (64 - sketchBits));
}

// The runs a text is sketched and probed by: every run of three characters, and for a
// text shorter than that, the text itself.
template <typename Visit>
bool forEachRun(QStringView text, Visit visit)
{
    if (text.size() < 3)
        return text.isEmpty() || visit(text);
    for (qsizetype i = 0; i + 3 <= text.size(); ++i)
        if (!visit(text.sliced(i, 3)))
            return false;
    return true;
}

// The bits runs of three characters are hashed to per segment: enough that a segment's
// eighty-odd runs leave more than half of them clear, so that a query's runs missing from a
// segment seldom all meet set bits.
constexpr qsizetype runBits = 128;

// The bit a run of three characters sets for its segment.
qsizetype segmentBit(QStringView run)
{
    return qsizetype(runHash(run) % runBits);
}

// The bits every segment holding `foldedQuery` has set, each once: none for a query shorter
// than a run.
QVarLengthArray<qsizetype, 64> segmentBits(QStringView foldedQuery)
{
    QVarLengthArray<qsizetype, 64> bits;
    for (qsizetype i = 0; i + 3 <= foldedQuery.size(); ++i)
        bits.push_back(segmentBit(foldedQuery.sliced(i, 3)));
    std::sort(bits.begin(), bits.end());
    bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
    return bits;
}

} // namespace

TranscriptSearchText::TranscriptSearchText(const QStringList &foldedSegments)
{
    if (foldedSegments.isEmpty())
        return;
    qsizetype length = 0;
    for (const QString &segment : foldedSegments)
        length += segment.size() + separatorBytes.size();
    m_joined.reserve(length);
    m_ends.reserve(foldedSegments.size());
    m_wordsPerRun = (foldedSegments.size() + 63) / 64;
    m_segmentsByRun.fill(0, runBits * m_wordsPerRun);
    m_sketch.fill(0, sketchWords);
    for (qsizetype i = 0; i < foldedSegments.size(); ++i) {
        const QString &segment = foldedSegments[i];
        m_joined += segment.toUtf8();
        m_ends.push_back(m_joined.size());
        m_joined += separatorBytes;
        sketchSegment(segment, i);
    }
    m_joined.squeeze();
}

void TranscriptSearchText::sketchSegment(QStringView segment, qsizetype index)
{
    quint64 *const rows = m_segmentsByRun.data();
    const quint64 segmentBitInWord = quint64(1) << (index % 64);
    const auto mark = [this](QStringView run) {
        const quint32 bit = runHash(run);
        m_sketch[qsizetype(bit / 64)] |= quint64(1) << (bit % 64);
        return true;
    };
    // Runs of one and two characters too, so that a short query is probed as well.
    for (qsizetype i = 0; i < segment.size(); ++i) {
        mark(segment.sliced(i, 1));
        if (i + 2 <= segment.size())
            mark(segment.sliced(i, 2));
        if (i + 3 <= segment.size()) {
            mark(segment.sliced(i, 3));
            rows[segmentBit(segment.sliced(i, 3)) * m_wordsPerRun + index / 64] |= segmentBitInWord;
        }
    }
}

bool TranscriptSearchText::mayContain(QStringView foldedQuery) const
{
    return forEachRun(foldedQuery, [this](QStringView run) {
        const quint32 bit = runHash(run);
        return (m_sketch.at(qsizetype(bit / 64)) >> (bit % 64) & 1) != 0;
    });
}

bool TranscriptSearchText::contains(const QString &foldedQuery) const
{
    if (m_ends.isEmpty() || foldedQuery.isEmpty() || !mayContain(foldedQuery))
        return false;
    const QByteArray query = foldedQuery.toUtf8();
    const QVarLengthArray<qsizetype, 64> bits = segmentBits(foldedQuery);
    // A short query is found in the first segments of most transcripts: one scan of the
    // whole text stops there.
    if (bits.isEmpty() && !foldedQuery.contains(segmentSeparator))
        return bytesContain(m_joined, query);
    // Only the segments that hold a run of every bit of the query's runs are read, so that a
    // phrase whose runs each occur somewhere, but never together, reads only its bits' rows,
    // and stops reading them once no segment is left.
    const quint64 *const rows = m_segmentsByRun.constData();
    const qsizetype words = m_wordsPerRun;
    QVarLengthArray<quint64, 128> candidates(words, ~quint64(0));
    for (qsizetype b = 0; b < bits.size(); ++b) {
        const quint64 *const row = rows + bits[b] * words;
        quint64 left = 0;
        for (qsizetype w = 0; w < words; ++w)
            left |= candidates[w] &= row[w];
        if (left == 0)
            return false;
    }
    const QByteArrayView joined(m_joined);
    for (qsizetype w = 0; w < words; ++w) {
        for (quint64 word = candidates[w]; word != 0; word &= word - 1) {
            const qsizetype i = w * 64 + std::countr_zero(word);
            if (i >= m_ends.size())
                break;
            const qsizetype start = i == 0 ? 0 : m_ends[i - 1] + separatorBytes.size();
            if (m_ends[i] - start >= query.size() && bytesContain(joined.sliced(start, m_ends[i] - start), query))
                return true;
        }
    }
    return false;
}
