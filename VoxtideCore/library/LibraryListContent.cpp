/*
 * Flattens the sections of a library screen into one run of entries, so that a row number finds an
 * entry and a key finds a row number. The list's constructor lays out the entries, then gives them
 * keys and records their positions, then prepares texts for the first of them; each step reads
 * what the one before it left. With shared LibraryRowKeys, records are recognised by their address
 * in the index and reuse its keys. Without them, every row makes its own key and a single hash
 * holds all positions.
 */
#include "library/LibraryListContent.h"

#include "library/LibraryIndex.h"

#include "foundation/IdleThreadsFor.h"
#include "foundation/MomentText.h"
#include "library/LibraryRowTexts.h"
#include "recordings/RecordingTitles.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {

// The section's kind alone makes the key, so two titled sections of one kind would share it, and a
// lookup would find the later one.
QString headerKey(LibrarySection::Kind kind)
{
    return QStringLiteral("section-header-") + LibrarySection::rawValue(kind);
}

QString emptyTextKey(LibrarySection::Kind kind)
{
    return QStringLiteral("section-empty-") + LibrarySection::rawValue(kind);
}

// The place of `item` in the `count` items from `first`, if it is one of them.
template<typename Item>
std::optional<std::size_t> placeIn(const Item *item, const Item *first, std::size_t count)
{
    // std::less orders pointers even when they belong to different arrays, where a plain <
    // promises nothing. The end is exclusive, and an empty vector's null data matches no item.
    if (!item || !first || std::less<const Item *>()(item, first) || !std::less<const Item *>()(item, first + count))
        return std::nullopt;
    return std::size_t(item - first);
}

} // namespace

// Numbers run through the recordings and then the notes: with 3 recordings and 2 notes, the second
// note is number 4. Raw pointers into the index's vectors are kept, so numberOf holds only while
// those vectors stay alive and are not reallocated.
LibraryRowKeys::LibraryRowKeys(const LibraryIndex &index)
    : m_recordings(index.recordings.data())
    , m_recordingCount(index.recordings.size())
    , m_notes(index.notes.data())
    , m_noteCount(index.notes.size())
{
    keys.reserve(m_recordingCount + m_noteCount);
    for (const Recording &recording : index.recordings)
        keys.push_back(QStringLiteral("recording-") + recording.id);
    for (const Note &note : index.notes)
        keys.push_back(QStringLiteral("note-") + note.id);
    numbers.reserve(qsizetype(keys.size()));
    for (std::size_t number = 0; number < keys.size(); ++number)
        numbers.insert(keys[number], int(number));
    // Records that share an id share a key, which no number can stand for: their rows keep
    // a table of their own.
    m_numbered.assign(keys.size(), true);
    // The hash kept the last number inserted for each key. For keys A, B, A it holds A as 2, so
    // number 0 finds 2 instead of itself and both are struck out, while B keeps 1.
    for (std::size_t number = 0; number < keys.size(); ++number) {
        const auto kept = std::size_t(numbers.value(keys[number]));
        if (kept != number)
            m_numbered[kept] = m_numbered[number] = false;
    }
}

// Goes by the record's address, not its id: a row holding a copy of a record gets no number, even
// under the same id.
std::optional<int> LibraryRowKeys::numberOf(const LibraryRow &row) const
{
    std::optional<std::size_t> number;
    if (const auto at = placeIn(row.recordingPayload(), m_recordings, m_recordingCount))
        number = *at;
    else if (const auto at = placeIn(row.notePayload(), m_notes, m_noteCount))
        number = m_recordingCount + *at;
    if (!number || !m_numbered[*number])
        return std::nullopt;
    return int(*number);
}

// The count is read from m_rows because the parameter has already been moved from; m_count must
// therefore be declared after m_rows.
LibraryRowPositions::LibraryRowPositions(QHash<QString, int> rows)
    : m_rows(std::move(rows))
    , m_count(m_rows.size())
{
}

LibraryRowPositions::LibraryRowPositions(std::shared_ptr<const LibraryRowKeys> keys, std::vector<int> rowOfNumber,
                                         QHash<QString, int> otherRows, qsizetype distinctKeys)
    : m_keys(std::move(keys))
    , m_rowOfNumber(std::move(rowOfNumber))
    , m_rows(std::move(otherRows))
    , m_count(distinctKeys)
{
}

std::optional<int> LibraryRowPositions::rowOf(const QString &key) const
{
    if (m_keys) {
        if (const auto number = m_keys->numbers.constFind(key); number != m_keys->numbers.cend()) {
            // Stays -1 for a record that has no row here, and also for a key shared by several
            // records, whose rows are found in m_rows below.
            const int row = m_rowOfNumber[std::size_t(*number)];
            if (row >= 0)
                return row;
            // A key of the library not among the numbered rows may still be a row of its own.
        }
    }
    if (const auto found = m_rows.constFind(key); found != m_rows.cend())
        return *found;
    return std::nullopt;
}

LibraryListContent::LibraryListContent(LibraryScreenContent content, std::vector<RemoteCourseSpace> courseSpaces,
                                       QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse,
                                       qsizetype textsMade, std::shared_ptr<const LibraryRowKeys> keys)
    : m_content(std::move(content))
    , m_courseSpaces(std::move(courseSpaces))
    , m_notebooksByCourse(std::move(notebooksByCourse))
{
    std::size_t rows = 0;
    // Two more than the rows leaves room for a header and an empty text, an upper bound that
    // spares the vector from growing.
    for (const LibrarySection &section : m_content.sections)
        rows += section.rows.size() + 2;
    m_entries.reserve(rows);
    // Entries point at the rows inside m_content, so the loop walks the member, and its sections
    // must not change afterwards.
    for (const LibrarySection &section : m_content.sections) {
        if (section.title)
            m_entries.push_back(Entry{EntryKind::header, headerKey(section.kind), *section.title, nullptr, {}});
        if (section.rows.empty()) {
            if (section.emptyText)
                m_entries.push_back(
                    Entry{EntryKind::emptyText, emptyTextKey(section.kind), *section.emptyText, nullptr, {}});
            continue;
        }
        for (const LibraryRow &row : section.rows) {
            if (row.kind() == LibraryRow::Kind::recording)
                m_entries.push_back(Entry{EntryKind::recording, {}, {}, &row, {}});
            else if (row.kind() == LibraryRow::Kind::note)
                m_entries.push_back(Entry{EntryKind::note, {}, {}, &row, {}});
        }
    }
    if (keys) {
        // The rows that are the library's records share its keys, and their positions are
        // kept by number; only the headers and any other rows get a table of their own.
        std::vector<int> rowOfNumber(keys->keys.size(), -1);
        QHash<QString, int> otherRows;
        qsizetype numberedKeys = 0;
        for (std::size_t row = 0; row < m_entries.size(); ++row) {
            Entry &entry = m_entries[row];
            const std::optional<int> number = entry.row ? keys->numberOf(*entry.row) : std::nullopt;
            if (number) {
                entry.key = keys->keys[std::size_t(*number)];
                // A record listed twice counts as one key, and its later row wins: number 3 at
                // rows 1 and 7 adds one to the count and is found at 7.
                numberedKeys += rowOfNumber[std::size_t(*number)] < 0 ? 1 : 0;
                rowOfNumber[std::size_t(*number)] = int(row);
                continue;
            }
            if (entry.row)
                entry.key = entry.row->id();
            otherRows.insert(entry.key, int(row));
        }
        const qsizetype distinctKeys = numberedKeys + otherRows.size();
        m_rowByKey =
            LibraryRowPositions(std::move(keys), std::move(rowOfNumber), std::move(otherRows), distinctKeys);
    } else {
        // Each row's key is a string of its own: a large library's are made on the idle
        // threads too.
        constexpr std::size_t keysPerHelper = 2048;
        // Each call writes only the entry at its own index, so calls can run side by side as long
        // as m_entries does not grow.
        forEachOnIdleThreads(m_entries.size(), keysPerHelper, [this](std::size_t i) {
            if (m_entries[i].row)
                m_entries[i].key = m_entries[i].row->id();
        });
        QHash<QString, int> rows;
        rows.reserve(qsizetype(m_entries.size()));
        for (size_t row = 0; row < m_entries.size(); ++row)
            rows.insert(m_entries[row].key, int(row));
        m_rowByKey = LibraryRowPositions(std::move(rows));
    }
    // Negative requests are raised to 0 before the cast, which would otherwise turn them into huge
    // numbers. Headers use up the allowance too: 5 on a list that opens with a header makes at
    // most four texts.
    const auto made = std::min(std::size_t(std::max<qsizetype>(textsMade, 0)), m_entries.size());
    for (std::size_t row = 0; row < made; ++row)
        if (m_entries[row].row)
            m_entries[row].texts = std::make_unique<const RowTexts>(textsOf(m_entries[row]));
}

// Reads the course spaces, notebooks and showsContainer from the members, so they must be in place
// before the constructor calls it. Entries without a row get empty texts.
LibraryListContent::RowTexts LibraryListContent::textsOf(const Entry &entry) const
{
    RowTexts texts;
    if (!entry.row)
        return texts;
    const bool showsContainer = m_content.showsContainer;
    if (const Recording *recording = entry.row->recordingPayload()) {
        texts.title = recordingTitleOrDate(*recording);
        texts.summary = recordingRowDetail(*recording, showsContainer, m_courseSpaces, m_notebooksByCourse);
        if (showsContainer)
            texts.placement =
                containerPath(recording->courseSpaceId, recording->notebookId, m_courseSpaces, m_notebooksByCourse);
        texts.accessibleName = recordingAccessibilityLabel(*recording);
        // Needs the summary and placement filled in above; placement is still empty when the
        // screen does not show containers.
        texts.accessibleDescription = recordingRowSecondLine(*recording, texts.summary, texts.placement);
        // A recording without a title leaves stamp and keywords empty. The stamp uses the time
        // zone in force when the texts are made.
        if (recordingTitle(*recording)) {
            texts.stamp = compactTimestamp(recording->createdAt, QTimeZone::systemTimeZone());
            texts.keywords = recordingKeywordsAndPlacement(*recording, texts.placement);
        }
        texts.mode = recordingModeText(*recording);
        texts.duration = momentText(recording->durationMs);
    } else if (const Note *note = entry.row->notePayload()) {
        texts.title = noteRowTitle(*note);
        texts.summary = noteRowDetail(*note, showsContainer, m_courseSpaces, m_notebooksByCourse);
        texts.accessibleName = texts.title;
        texts.accessibleDescription = texts.summary;
    }
    return texts;
}
