/*
 * Turns notes into display-ready rows and tells views as little as the change allows. setNotes()
 * builds a complete new list and compares it with m_rows: equal lists signal nothing, the same ids
 * in the same order signal single rows, and anything else resets the model. The play flag lives
 * outside the rows because data() forms the jump text on request, so setCanPlay() has only to
 * signal the roles that use it.
 */
#include "insights/RecordingNoteRowsModel.h"

#include "captions/RecordingChapters.h"
#include "foundation/MomentText.h"

#include <algorithm>

RecordingNoteRowsModel::RecordingNoteRowsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

RecordingNoteRowsModel::~RecordingNoteRowsModel() = default;

void RecordingNoteRowsModel::setNotes(std::vector<Note> notes)
{
    // Newest change first; the id keeps notes changed at the same moment in one order.
    std::sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) {
        return a.updatedAt != b.updatedAt ? a.updatedAt > b.updatedAt : a.id < b.id;
    });
    std::vector<Row> rows;
    rows.reserve(notes.size());
    for (const Note &note : notes) {
        Row row;
        row.noteID = note.id;
        row.title = note.title.isEmpty() ? QStringLiteral("Untitled note") : note.title;
        row.text = note.plainText.isEmpty() ? QStringLiteral("Empty note") : note.plainText;
        if (note.anchor)
            row.momentMs = note.anchor->recordingOffsetMs;
        rows.push_back(std::move(row));
    }
    // Rows leave out updatedAt, so a newer change time that neither moves the note nor alters its
    // shown content ends here.
    if (rows == m_rows)
        return;
    // Order counts as well as membership: editing a note further down lifts it to the top, which
    // takes the reset path.
    const bool sameNotes = rows.size() == m_rows.size()
                           && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                                         [](const Row &a, const Row &b) { return a.noteID == b.noteID; });
    if (!sameNotes) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // The same notes in the same order: only the rows whose text changed.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        // Naming no roles tells views that any role may have changed, which covers the title, text
        // and moment together.
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

void RecordingNoteRowsModel::setCanPlay(bool canPlay)
{
    if (canPlay == m_canPlay)
        return;
    m_canPlay = canPlay;
    // Without rows, the last index would be built from row -1 and be invalid.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {jumpTextRole, Qt::AccessibleDescriptionRole});
}

std::optional<qint64> RecordingNoteRowsModel::momentMs(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return std::nullopt;
    return m_rows[size_t(row)].momentMs;
}

int RecordingNoteRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecordingNoteRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case titleRole:
        return row.title;
    case textRole:
        return row.text;
    case timeRole:
        // Tests whether a moment exists, not its value, so a note placed at 0 ms still gets a
        // time.
        return row.momentMs ? momentText(*row.momentMs) : QString();
    case jumpTextRole:
    case Qt::AccessibleDescriptionRole:
        return row.momentMs ? chapterJumpLabel(*row.momentMs, m_canPlay) : QString();
    case Qt::AccessibleTextRole: {
        // The row shows three lines of the text; a screen reader hears about as much.
        constexpr qsizetype spoken = 200;
        // Collapsing line breaks and runs of spaces first makes the limit count what is spoken. A
        // text of 200 characters stays whole; one of 250 keeps its first 199 and gains an
        // ellipsis, again 200.
        QString text = row.text.simplified();
        if (text.size() > spoken)
            text = text.left(spoken - 1) + QChar(0x2026);
        return row.title + QStringLiteral(". ") + text;
    }
    case noteIDRole:
        return row.noteID;
    default:
        return {};
    }
}
