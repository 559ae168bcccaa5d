#pragma once

#include "captions/CaptionTimelinePair.h"
#include "captions/CaptionTranscript.h"
#include "model/LanguageCode.h"

#include <QAbstractListModel>
#include <QHash>

#include <optional>
#include <span>
#include <vector>

// The caption rows of one transcript as a list model: one row per caption pair, oldest
// first, paired for the output the reader reads. It holds the only copy of the rows: every
// view of the transcript (the live page's stage, the floating captions window, the
// highlights of the live outline) reads this model, through a proxy of its own at most, and
// learns each change at row level from the standard signals: a caption appended is one
// inserted row, a caption corrected or translated is dataChanged on that row, and only a
// pairing for another output resets the model.
//
// Following a live transcript costs little per caption. An unchanged transcript costs a
// comparison of two revisions, and while the transcript grows at its end only its last rows
// are paired again: a row settles once 16 newer rows follow it and its own segments (its
// source and its linked translation, translations into other languages aside) stand in
// order at the start of what is not yet settled; after that no growth of the transcript
// can change it. Anything else (a change among the settled segments, another output, no
// output, an unsettled translation that does not name its source, or one whose source has
// settled) pairs the whole transcript again, with the same rows as CaptionTimelinePair::pairs.
//
// Main thread only.
class CaptionRowModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionRowModel)

public:
    enum Role {
        pairIDRole = Qt::UserRole + 1, // QString
        startMsRole,                   // qint64
        // A view's proxy numbers the roles it adds from here.
        firstViewRole = Qt::UserRole + 32,
    };

    // Never settled: the newest rows, where captions still arrive and change.
    static constexpr qsizetype unsettledMargin = 16;

    // Diagnostics; nothing in the application depends on them.
    struct Counters
    {
        qint64 computeCount = 0;            // updates that paired anything
        qint64 wholeTranscriptPairings = 0; // of those, the ones that paired the whole transcript
        qint64 identityHits = 0;            // updates answered by the revision alone
        qint64 pairedSegments = 0;          // segments handed to the pairing, all updates together
    };

    explicit CaptionRowModel(QObject *parent = nullptr);
    ~CaptionRowModel() override;

    // Makes the rows those of `transcript` paired for `output` (without one, with every
    // translation), announcing the rows that changed.
    void setTranscript(const CaptionTranscript &transcript, std::optional<LanguageCode> output);
    // Takes rows paired elsewhere as they are, announcing the rows that differ from those
    // held; the next setTranscript() pairs its whole transcript.
    void setRows(std::span<const CaptionTimelinePair> rows);

    [[nodiscard]] const std::vector<CaptionTimelinePair> &rows() const { return m_rows; }
    [[nodiscard]] const CaptionTimelinePair &row(qsizetype row) const { return m_rows[size_t(row)]; }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_rows.size()); }
    [[nodiscard]] bool isEmpty() const { return m_rows.empty(); }
    // The row of the pair with this id; none when no row has it.
    [[nodiscard]] std::optional<qsizetype> rowOf(const QString &pairID) const;

    [[nodiscard]] const Counters &counters() const { return m_counters; }
    // The settled rows are the first settledRowCount() rows, made of the first
    // settledSegmentCount() segments of the transcript.
    [[nodiscard]] qsizetype settledRowCount() const { return m_settledRowCount; }
    [[nodiscard]] qsizetype settledSegmentCount() const { return m_settledSegmentCount; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // Around the row signals of each update that changes anything: a view takes what it
    // shows before the first and animates from there after the last.
    void rowsAboutToUpdate();
    void rowsUpdated();

private:
    // The rows of the segments from `from` on, paired alone; none when that could differ
    // from pairing them with the settled part: a translation into `output` there that does
    // not name its source, or one whose source is not there.
    [[nodiscard]] static std::optional<std::vector<CaptionTimelinePair>>
    tailPairs(std::span<const TranscriptSegment> segments, qsizetype from, LanguageCode output);
    void advanceSettledRows(std::span<const TranscriptSegment> segments, LanguageCode output);

    // Makes the rows from `first` on those of `tail`: rows held on both sides that really
    // differ change in place (one dataChanged per run), the rest is inserted or removed.
    void replaceRowsFrom(qsizetype first, std::vector<CaptionTimelinePair> tail);
    void resetRows(std::vector<CaptionTimelinePair> rows);
    void beginUpdate(bool &begun);
    void forgetIndexFrom(qsizetype row);

    std::vector<CaptionTimelinePair> m_rows;

    // What the rows were paired from: the transcript's revision and size, and the output.
    bool m_paired = false;
    quint64 m_revision = 0;
    qsizetype m_segmentCount = 0;
    std::optional<LanguageCode> m_output;
    qsizetype m_settledSegmentCount = 0;
    qsizetype m_settledRowCount = 0;
    Counters m_counters;

    // Row of each pair id, built on first lookup and kept while rows are only appended.
    mutable QHash<QString, qsizetype> m_rowByID;
    mutable qsizetype m_indexedRows = 0;
};
