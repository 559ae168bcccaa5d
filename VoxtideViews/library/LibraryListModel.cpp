#include "library/LibraryListModel.h"

#include "foundation/RunOnPool.h"

#include <algorithm>
#include <utility>

LibraryListModel::LibraryListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

LibraryListModel::~LibraryListModel() = default;

void LibraryListModel::setContent(LibraryScreenContent content,
                                  const std::vector<RemoteCourseSpace> &courseSpaces,
                                  const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    setContent(LibraryListContent(std::move(content), courseSpaces, notebooksByCourse));
}

void LibraryListModel::setContent(LibraryListContent content)
{
    const bool contextChanged = content.content().showsContainer != m_list.content().showsContainer
                                || content.courseSpaces() != m_list.courseSpaces()
                                || content.notebooksByCourse() != m_list.notebooksByCourse();
    std::vector<Entry> fresh = content.takeEntries();
    LibraryRowPositions freshRows = content.takeRowByKey();
    // The entries point into the content: the previous one keeps the rows they are compared
    // with alive until every entry points into the new one.
    LibraryListContent previous = std::exchange(m_list, std::move(content));
    removeStale(freshRows);
    placeFresh(std::move(fresh), contextChanged);
    // Every row is now where the new content has it.
    LibraryRowPositions previousRows = std::exchange(m_rowByKey, std::move(freshRows));
    // Taking apart a search's tens of thousands of rows costs the main thread milliseconds.
    releaseOnPool(std::make_pair(std::move(previous), std::move(previousRows)));
}

void LibraryListModel::removeStale(const LibraryRowPositions &fresh)
{
    // Most new contents hold the same rows in the same order; a first one has none to drop.
    if (m_entries.empty())
        return;
    if (fresh.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(m_entries.size()) - 1);
        releaseOnPool(std::exchange(m_entries, {}));
        endRemoveRows();
        return;
    }
    if (fresh.size() == qsizetype(m_entries.size())
        && std::all_of(m_entries.begin(), m_entries.end(), [&fresh, row = 0](const Entry &entry) mutable {
               return fresh.rowOf(entry.key) == row++;
           }))
        return;
    // From the end, a run of stale rows at a time.
    int row = int(m_entries.size()) - 1;
    while (row >= 0) {
        if (fresh.contains(m_entries[size_t(row)].key)) {
            --row;
            continue;
        }
        const int last = row;
        while (row >= 0 && !fresh.contains(m_entries[size_t(row)].key))
            --row;
        const int first = row + 1;
        beginRemoveRows(QModelIndex(), first, last);
        m_entries.erase(m_entries.begin() + first, m_entries.begin() + last + 1);
        endRemoveRows();
    }
}

bool LibraryListModel::sameShown(const Entry &old, const Entry &fresh)
{
    if (old.text != fresh.text || bool(old.row) != bool(fresh.row))
        return false;
    return !old.row || *old.row == *fresh.row;
}

void LibraryListModel::placeFresh(std::vector<Entry> fresh, bool contextChanged)
{
    // Every row left is in `fresh`: walk it, inserting what is new, moving what is out of
    // place and updating what changed. The previous content's keys still say which rows
    // were there before (those that left are in no fresh entry), though no longer where.
    if (m_entries.empty()) {
        // A first content, or one with none of the rows before: taken over whole, since a
        // search's tens of thousands of entries are megabytes this thread would otherwise
        // copy into memory it first has to fault in.
        if (!fresh.empty()) {
            beginInsertRows(QModelIndex(), 0, int(fresh.size()) - 1);
            std::swap(m_entries, fresh);
            endInsertRows();
        }
        return;
    }
    for (size_t at = 0; at < fresh.size();) {
        const int row = int(at);
        if (at < m_entries.size() && m_entries[at].key == fresh[at].key) {
            Entry &old = m_entries[at];
            if (!sameShown(old, fresh[at])) {
                old = std::move(fresh[at]);
                Q_EMIT dataChanged(index(row), index(row));
                ++at;
                continue;
            }
            old.row = fresh[at].row;
            std::unique_ptr<const RowTexts> texts = std::move(fresh[at].texts);
            if (!texts && contextChanged && old.texts)
                texts = std::make_unique<const RowTexts>(m_list.textsOf(old));
            if (texts) {
                const bool changed = old.texts && *old.texts != *texts;
                old.texts = std::move(texts);
                if (changed)
                    Q_EMIT dataChanged(index(row), index(row));
            }
            ++at;
            continue;
        }
        std::optional<size_t> found;
        if (m_rowByKey.contains(fresh[at].key)) {
            for (size_t j = at + 1; j < m_entries.size(); ++j) {
                if (m_entries[j].key == fresh[at].key) {
                    found = j;
                    break;
                }
            }
        }
        if (found) {
            const int from = int(*found);
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), row);
            std::rotate(m_entries.begin() + row, m_entries.begin() + from, m_entries.begin() + from + 1);
            endMoveRows();
            continue; // compared on the next turn
        }
        // A run of new rows goes in at once.
        size_t end = at + 1;
        while (end < fresh.size() && !m_rowByKey.contains(fresh[end].key)
               && (end >= m_entries.size() || m_entries[end].key != fresh[end].key))
            ++end;
        beginInsertRows(QModelIndex(), row, int(end) - 1);
        m_entries.insert(m_entries.begin() + row, std::make_move_iterator(fresh.begin() + at),
                         std::make_move_iterator(fresh.begin() + end));
        endInsertRows();
        at = end;
    }
    // What is left of them, emptied but as long as before.
    releaseOnPool(std::move(fresh));
}

int LibraryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LibraryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Entry &entry = m_entries[size_t(index.row())];
    const bool isItem = entry.kind == EntryKind::recording || entry.kind == EntryKind::note;
    switch (role) {
    case Qt::DisplayRole:
        return isItem ? texts(index.row()).title : entry.text;
    case Qt::AccessibleTextRole:
        return isItem ? texts(index.row()).accessibleName : entry.text;
    case summaryRole:
        return isItem ? QVariant(texts(index.row()).summary) : QVariant();
    case Qt::AccessibleDescriptionRole:
        return isItem ? QVariant(texts(index.row()).accessibleDescription) : QVariant();
    case entryKindRole:
        return int(entry.kind);
    default:
        return {};
    }
}

Qt::ItemFlags LibraryListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return Qt::NoItemFlags;
    const EntryKind entryKind = kind(index.row());
    // Headers and empty texts are neither selected nor stopped at by the arrow keys.
    if (entryKind == EntryKind::recording || entryKind == EntryKind::note)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return Qt::ItemNeverHasChildren;
}

const LibraryRow *LibraryListModel::libraryRow(int row) const
{
    return m_entries[size_t(row)].row;
}

const LibraryListModel::RowTexts &LibraryListModel::texts(int row) const
{
    const Entry &entry = m_entries[size_t(row)];
    if (!entry.texts)
        entry.texts = std::make_unique<const RowTexts>(m_list.textsOf(entry));
    return *entry.texts;
}

std::optional<WorkbenchDetail> LibraryListModel::detail(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    const Entry &entry = m_entries[size_t(row)];
    if (!entry.row)
        return std::nullopt;
    if (const Recording *recording = entry.row->recordingPayload())
        return WorkbenchDetail::recording(recording->id);
    if (const Note *note = entry.row->notePayload())
        return WorkbenchDetail::note(note->id);
    return std::nullopt;
}

std::optional<int> LibraryListModel::rowOf(const WorkbenchDetail &detail) const
{
    const QString prefix =
        detail.kind == WorkbenchDetail::Kind::recording ? QStringLiteral("recording-") : QStringLiteral("note-");
    return rowOfKey(prefix + detail.id);
}

std::optional<int> LibraryListModel::rowOfKey(const QString &key) const
{
    return m_rowByKey.rowOf(key);
}
