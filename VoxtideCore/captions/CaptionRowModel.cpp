/*
 * Turns a transcript into list rows while pairing and announcing as little as it can.
 * setTranscript first looks for grounds to do nothing, then pairs just the segments past the
 * settled part, and pairs everything when that partial result cannot stand. The rows go to
 * replaceRowsFrom, which compares them with those held, or to resetRows when the output changed.
 * advanceSettledRows comes last because it reads the new rows, and the boundary it leaves is where
 * the next partial pairing starts. rowOf fills its id index on demand.
 */
#include "captions/CaptionRowModel.h"

#include "captions/CommonPrefix.h"

#include <algorithm>
#include <iterator>

namespace {

// Room to grow in after a whole pairing: the rows of a long lecture are otherwise moved
// again by the very next caption, on the main thread, while a whole pairing costs that anyway.
void reserveForGrowth(std::vector<CaptionTimelinePair> &rows)
{
    // 400 rows reserve 564: a quarter more, plus 64 so that a short list gets room as well.
    rows.reserve(rows.size() + rows.size() / 4 + 64);
}

} // namespace

CaptionRowModel::CaptionRowModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

CaptionRowModel::~CaptionRowModel() = default;

void CaptionRowModel::setTranscript(const CaptionTranscript &transcript, std::optional<LanguageCode> output)
{
    const std::span<const TranscriptSegment> segments = transcript.segments();
    const qsizetype count = qsizetype(segments.size());
    // Without an output nothing is reused: it keeps the settled rows tied to one language.
    const bool outputChanged = !m_output || m_output != output;

    qsizetype unchanged = 0;
    if (!outputChanged) {
        if (transcript.revision() == m_revision) {
            ++m_counters.identityHits;
            return;
        }
        // A history too old to tell counts as all changed.
        unchanged = transcript.unchangedPrefixSince(m_revision).value_or(0);
        // Both counts matter: 30 unchanged segments out of 30 still mean a change if 32 were held
        // before, because two are gone.
        if (unchanged == count && count == m_segmentCount) {
            // Changed and changed back: the same segments.
            m_revision = transcript.revision();
            return;
        }
    }

    ++m_counters.computeCount;
    std::optional<std::vector<CaptionTimelinePair>> tail;
    // An unchanged output holds a value, so it can be dereferenced below. The settled rows can
    // stay only if all the segments they were made of are unchanged: with 40 settled segments, an
    // unchanged prefix of 40 is enough and 39 is not.
    if (!outputChanged && unchanged >= m_settledSegmentCount) {
        tail = tailPairs(segments, m_settledSegmentCount, *output);
        // The tail is placed after the settled rows without sorting, so one that orders before the
        // last settled row would break the order of the list. Dropping it leads to the whole
        // pairing.
        if (tail && !tail->empty() && m_settledRowCount > 0
            && CaptionTimelinePair::ordersBefore(tail->front(), m_rows[size_t(m_settledRowCount - 1)]))
            tail.reset();
    }

    // Rows of another output have nothing to do with the new ones, row for row.
    const bool otherOutput = m_paired && m_output != output && !m_rows.empty();
    // otherOutput is worked out before this point because these assignments overwrite what it
    // compares. Rows taken by setRows leave m_paired false, so they are compared with the new
    // rows, not reset.
    m_revision = transcript.revision();
    m_segmentCount = count;
    m_output = output;
    m_paired = true;
    if (tail) {
        m_counters.pairedSegments += count - m_settledSegmentCount;
        replaceRowsFrom(m_settledRowCount, std::move(*tail));
    } else {
        ++m_counters.wholeTranscriptPairings;
        m_counters.pairedSegments += count;
        // advanceSettledRows continues from these two counts, so after a whole pairing it has to
        // start again at the first row.
        m_settledSegmentCount = 0;
        m_settledRowCount = 0;
        std::vector<CaptionTimelinePair> rows = CaptionTimelinePair::pairs(segments, output);
        if (otherOutput)
            resetRows(std::move(rows));
        else
            replaceRowsFrom(0, std::move(rows));
        reserveForGrowth(m_rows);
    }
    // Settled rows serve only later updates with the same output, and an update without
    // one never reuses anything.
    if (output)
        advanceSettledRows(segments, *output);
}

void CaptionRowModel::setRows(std::span<const CaptionTimelinePair> rows)
{
    m_paired = false;
    m_revision = 0;
    m_segmentCount = 0;
    // With no output on record, the next setTranscript skips its revision test, so a transcript
    // whose revision is 0 is not mistaken for the one held.
    m_output.reset();
    m_settledSegmentCount = 0;
    m_settledRowCount = 0;
    const qsizetype common = commonPrefixCount(m_rows, rows);
    replaceRowsFrom(common, std::vector<CaptionTimelinePair>(rows.begin() + common, rows.end()));
}

// Sends rowsAboutToUpdate at the first real difference, once per update; an update that finds none
// sends no signal at all.
void CaptionRowModel::beginUpdate(bool &begun)
{
    if (begun)
        return;
    begun = true;
    Q_EMIT rowsAboutToUpdate();
}

void CaptionRowModel::replaceRowsFrom(qsizetype first, std::vector<CaptionTimelinePair> tail)
{
    // With 5 rows held, first 3 and a tail of 4, count is 7: rows 3 and 4 are compared with the
    // tail's first two, and rows 5 and 6 are inserted.
    const qsizetype held = size();
    const qsizetype count = first + qsizetype(tail.size());
    bool begun = false;

    // The pairing hands back rows it paired again unchanged: only the rows that really
    // differ are replaced and announced, each run of them once.
    const qsizetype overlapEnd = std::min(held, count);
    qsizetype runStart = -1;
    // Runs one step past the overlap, where differs is false without reading a row, so that a run
    // reaching the last shared row is still announced.
    for (qsizetype row = first; row <= overlapEnd; ++row) {
        const bool differs = row < overlapEnd && !(m_rows[size_t(row)] == tail[size_t(row - first)]);
        if (differs) {
            if (runStart < 0) {
                beginUpdate(begun);
                // Done before the row is overwritten, since the old ids are read from m_rows. It
                // cuts the index back to the start of the run, which covers the run's later rows
                // too.
                forgetIndexFrom(row);
                runStart = row;
            }
            m_rows[size_t(row)] = std::move(tail[size_t(row - first)]);
        } else if (runStart >= 0) {
            Q_EMIT dataChanged(index(int(runStart)), index(int(row - 1)));
            runStart = -1;
        }
    }
    if (count > held) {
        beginUpdate(begun);
        beginInsertRows({}, int(held), int(count - 1));
        if (m_rows.empty()) {
            m_rows = std::move(tail);
        } else {
            // The tail's first held − first rows were handled in the loop and may have been moved
            // from, so insertion starts after them. Appending leaves earlier row numbers as they
            // were, so the index is kept.
            m_rows.insert(m_rows.end(), std::make_move_iterator(tail.begin() + (held - first)),
                          std::make_move_iterator(tail.end()));
        }
        endInsertRows();
    } else if (count < held) {
        beginUpdate(begun);
        // Must precede the erase: the ids to forget are read from the rows about to go.
        forgetIndexFrom(count);
        beginRemoveRows({}, int(count), int(held - 1));
        m_rows.erase(m_rows.begin() + count, m_rows.end());
        endRemoveRows();
    }
    if (begun)
        Q_EMIT rowsUpdated();
}

void CaptionRowModel::resetRows(std::vector<CaptionTimelinePair> rows)
{
    Q_EMIT rowsAboutToUpdate();
    beginResetModel();
    m_rows = std::move(rows);
    forgetIndexFrom(0);
    endResetModel();
    Q_EMIT rowsUpdated();
}

void CaptionRowModel::forgetIndexFrom(qsizetype first)
{
    if (first >= m_indexedRows)
        return;
    for (qsizetype row = first; row < m_indexedRows; ++row) {
        // An id can occur twice, and the index holds its first row. With ids a, b, a and first 2,
        // the entry for a points to row 0 and stays.
        const auto found = m_rowByID.constFind(m_rows[size_t(row)].id);
        if (found != m_rowByID.cend() && *found >= first)
            m_rowByID.erase(found);
    }
    m_indexedRows = first;
}

std::optional<qsizetype> CaptionRowModel::rowOf(const QString &pairID) const
{
    if (const auto found = m_rowByID.constFind(pairID); found != m_rowByID.cend())
        return *found;
    // Resumes where the last lookup stopped and ends at the match, so each row is indexed once
    // while rows are only appended. An unknown id indexes all remaining rows.
    while (m_indexedRows < size()) {
        const qsizetype row = m_indexedRows++;
        const QString &id = m_rows[size_t(row)].id;
        if (!m_rowByID.contains(id))
            m_rowByID.insert(id, row);
        if (id == pairID)
            return m_rowByID.value(id);
    }
    return std::nullopt;
}

int CaptionRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CaptionRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CaptionTimelinePair &pair = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        if (pair.translation)
            return pair.translation->text;
        return pair.source ? pair.source->text : QString();
    case pairIDRole:
        return pair.id;
    case startMsRole:
        return pair.startMs;
    default:
        return {};
    }
}

QHash<int, QByteArray> CaptionRowModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(pairIDRole, "pairID");
    names.insert(startMsRole, "startMs");
    return names;
}

std::optional<std::vector<CaptionTimelinePair>>
CaptionRowModel::tailPairs(std::span<const TranscriptSegment> segments, qsizetype from, LanguageCode output)
{
    std::vector<TranscriptSegment> sources;
    std::vector<TranscriptSegment> translations;
    // Translations into other languages fall through both branches, as they make no row for this
    // output.
    for (const TranscriptSegment &segment : segments.subspan(size_t(from))) {
        if (!segment.targetLanguage) {
            sources.push_back(segment);
        } else if (*segment.targetLanguage == output) {
            // One that does not name its source may pair by time with a settled source.
            if (!CaptionTimelinePair::isLinkedTranslationID(segment.id))
                return std::nullopt;
            translations.push_back(segment);
        }
    }
    std::vector<CaptionTimelinePair> rows =
        CaptionTimelinePair::pair(sources, translations, CaptionTimelinePair::pairingWindowMs);
    // A translation left on its own here may belong to a settled source.
    if (std::any_of(rows.begin(), rows.end(), [](const CaptionTimelinePair &row) { return !row.source; }))
        return std::nullopt;
    return rows;
}

void CaptionRowModel::advanceSettledRows(std::span<const TranscriptSegment> segments, LanguageCode output)
{
    // With 20 rows this is 3, so rows 0 to 3 may settle. With 16 or fewer it is negative and the
    // loop does not run.
    const qsizetype lastCandidate = size() - unsettledMargin - 1;
    qsizetype next = m_settledSegmentCount;
    qsizetype settledRows = m_settledRowCount;
    for (qsizetype r = m_settledRowCount; r <= lastCandidate; ++r) {
        const CaptionTimelinePair &row = m_rows[size_t(r)];
        if (!row.source
            || (row.translation && !CaptionTimelinePair::isLinkedTranslationID(row.translation->id)))
            break;
        // The row's own segments must come next, translations into other languages aside.
        std::optional<QString> pendingSource = row.source->id;
        std::optional<QString> pendingTranslation;
        if (row.translation && row.translation->id != row.source->id)
            pendingTranslation = row.translation->id;
        qsizetype at = next;
        // Source and translation may come in either order. A segment of this output that belongs
        // to another row ends the search, since settling past it would leave it out of later
        // tails.
        while ((pendingSource || pendingTranslation) && at < qsizetype(segments.size())) {
            const TranscriptSegment &segment = segments[size_t(at)];
            ++at;
            if (segment.targetLanguage && *segment.targetLanguage != output)
                continue;
            if (pendingSource && segment.id == *pendingSource)
                pendingSource.reset();
            else if (pendingTranslation && segment.id == *pendingTranslation)
                pendingTranslation.reset();
            else
                break;
        }
        if (pendingSource || pendingTranslation)
            break;
        // Both counts move together and only for a complete row, so they mark the same boundary.
        // The first row that fails ends the loop, which keeps the settled rows a prefix.
        next = at;
        settledRows = r + 1;
    }
    m_settledRowCount = settledRows;
    m_settledSegmentCount = next;
}
