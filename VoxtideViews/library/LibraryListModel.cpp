#include "library/LibraryListModel.h"

#include "foundation/RunOnPool.h"
#include "library/LibraryRowTexts.h"
#include "recordings/RecordingTitles.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

QString headerKey(LibrarySection::Kind kind)
{
    return QStringLiteral("section-header-") + LibrarySection::rawValue(kind);
}

QString emptyTextKey(LibrarySection::Kind kind)
{
    return QStringLiteral("section-empty-") + LibrarySection::rawValue(kind);
}

} // namespace

LibraryListModel::LibraryListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

LibraryListModel::~LibraryListModel() = default;

std::vector<LibraryListModel::Entry> LibraryListModel::flatten(const LibraryScreenContent &content)
{
    std::vector<Entry> entries;
    for (const LibrarySection &section : content.sections) {
        if (section.title)
            entries.push_back(Entry{EntryKind::header, headerKey(section.kind), *section.title, nullptr, {}});
        if (section.rows.empty()) {
            if (section.emptyText)
                entries.push_back(
                    Entry{EntryKind::emptyText, emptyTextKey(section.kind), *section.emptyText, nullptr, {}});
            continue;
        }
        for (const LibraryRow &row : section.rows) {
            // Notebook and trashed rows have pages of their own.
            if (row.kind() == LibraryRow::Kind::recording)
                entries.push_back(Entry{EntryKind::recording, row.id(), {}, &row, {}});
            else if (row.kind() == LibraryRow::Kind::note)
                entries.push_back(Entry{EntryKind::note, row.id(), {}, &row, {}});
        }
    }
    return entries;
}

void LibraryListModel::setContent(LibraryScreenContent content,
                                  const std::vector<RemoteCourseSpace> &courseSpaces,
                                  const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse)
{
    const bool contextChanged = content.showsContainer != m_content.showsContainer
                                || courseSpaces != m_courseSpaces || notebooksByCourse != m_notebooksByCourse;
    // The entries point into the content: the previous one keeps the rows they are compared
    // with alive until every entry points into the new one.
    LibraryScreenContent previous = std::exchange(m_content, std::move(content));
    std::vector<Entry> fresh = flatten(m_content);
    if (contextChanged) {
        m_courseSpaces = courseSpaces;
        m_notebooksByCourse = notebooksByCourse;
    }
    removeStale(fresh);
    placeFresh(std::move(fresh), contextChanged);
    // Taking apart a search's tens of thousands of rows costs the main thread milliseconds.
    releaseOnPool(std::move(previous));
}

void LibraryListModel::removeStale(const std::vector<Entry> &fresh)
{
    // Most new contents hold the same rows in the same order; a first one has none to drop.
    if (m_entries.empty())
        return;
    if (fresh.size() == m_entries.size()
        && std::equal(fresh.begin(), fresh.end(), m_entries.begin(),
                      [](const Entry &a, const Entry &b) { return a.key == b.key; }))
        return;
    QSet<QString> kept;
    kept.reserve(qsizetype(fresh.size()));
    for (const Entry &entry : fresh)
        kept.insert(entry.key);
    bool removed = false;
    // From the end, a run of stale rows at a time.
    int row = int(m_entries.size()) - 1;
    while (row >= 0) {
        if (kept.contains(m_entries[size_t(row)].key)) {
            --row;
            continue;
        }
        const int last = row;
        while (row >= 0 && !kept.contains(m_entries[size_t(row)].key))
            --row;
        const int first = row + 1;
        beginRemoveRows(QModelIndex(), first, last);
        m_entries.erase(m_entries.begin() + first, m_entries.begin() + last + 1);
        endRemoveRows();
        removed = true;
    }
    if (removed)
        reindex();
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
    // place and updating what changed.
    bool restructured = false;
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
            if (contextChanged && old.texts) {
                RowTexts texts = makeTexts(old);
                if (texts != *old.texts) {
                    old.texts = std::move(texts);
                    Q_EMIT dataChanged(index(row), index(row));
                }
            }
            ++at;
            continue;
        }
        // Rows are all in the index until the first insertion or move; after it, the search
        // runs over the rows not yet placed.
        std::optional<size_t> found;
        if (!restructured) {
            if (const auto hit = m_rowByKey.constFind(fresh[at].key); hit != m_rowByKey.cend())
                found = size_t(*hit);
        } else if (m_rowByKey.contains(fresh[at].key)) {
            for (size_t j = at + 1; j < m_entries.size(); ++j) {
                if (m_entries[j].key == fresh[at].key) {
                    found = j;
                    break;
                }
            }
        }
        restructured = true;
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
    if (restructured)
        reindex();
}

void LibraryListModel::reindex()
{
    m_rowByKey.clear();
    m_rowByKey.reserve(qsizetype(m_entries.size()));
    for (size_t row = 0; row < m_entries.size(); ++row)
        m_rowByKey.insert(m_entries[row].key, int(row));
}

LibraryListModel::RowTexts LibraryListModel::makeTexts(const Entry &entry) const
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
        texts.accessibleDescription = recordingRowSecondLine(*recording, texts.summary, texts.placement);
    } else if (const Note *note = entry.row->notePayload()) {
        texts.title = noteRowTitle(*note);
        texts.summary = noteRowDetail(*note, showsContainer, m_courseSpaces, m_notebooksByCourse);
        texts.accessibleName = texts.title;
        texts.accessibleDescription = texts.summary;
    }
    return texts;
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
        entry.texts = makeTexts(entry);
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
    if (const auto found = m_rowByKey.constFind(key); found != m_rowByKey.cend())
        return *found;
    return std::nullopt;
}
