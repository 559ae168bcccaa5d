#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A transcript's folded segment texts, laid out for a keystroke's search of a long library:
// one UTF-8 string with the segments in order, so that a long query is found by one
// skipping scan instead of one call per segment, over half the bytes of UTF-16 for the
// Latin scripts most lectures are in, and a small sketch of the short letter runs the
// segments hold, so that a transcript without some run of the query is passed over
// without being read. Matching stays "some segment contains the query": no match runs
// from one segment into the next.
class TranscriptSearchText final
{
public:
    TranscriptSearchText() = default;
    // `foldedSegments`: lowercasedSearchText() of each segment's text, in order.
    explicit TranscriptSearchText(const QStringList &foldedSegments);

    // Whether one of the segments contains `foldedQuery` (not empty).
    [[nodiscard]] bool contains(const QString &foldedQuery) const;

    [[nodiscard]] bool isEmpty() const { return m_ends.isEmpty(); }

    friend bool operator==(const TranscriptSearchText &, const TranscriptSearchText &) = default;

private:
    // Whether every run of up to three characters of the query may occur in one segment;
    // false only when one certainly does not.
    [[nodiscard]] bool mayContain(QStringView foldedQuery) const;
    void sketchSegment(QStringView segment, qsizetype index);

    QByteArray m_joined; // the segments in UTF-8, each followed by a separator
    QList<qsizetype> m_ends; // where each segment ends in m_joined, in bytes
    // A bit per hashed run of one, two or three characters; shared by copies.
    QList<quint64> m_sketch;
    // A bit per hashed run of three characters, each bit's segments side by side: the words
    // of segments 0–63 that hold a run of bit 0, of segments 64–127, …, then those of bit 1,
    // so that a query reads only the rows of its own runs' bits.
    QList<quint64> m_segmentsByRun;
    qsizetype m_wordsPerRun = 0;
};
