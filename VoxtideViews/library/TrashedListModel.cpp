/*
 * Flattens the sections of the library screen's content into rows for a list view and answers the
 * view's questions about them. setContent builds a fresh list, compares it with the one held and
 * picks the mildest signal that covers the difference: none, dataChanged for single rows, or a
 * reset. The other methods read only the held entries, so their answers agree with the last
 * content given.
 */
#include "library/TrashedListModel.h"

#include <algorithm>

namespace {

// The container is tried first, whatever the row's kind; recordings and notes need both the
// trashed kind and the payload. A row that fits none of these gives nullopt, and setContent then
// leaves it out.
std::optional<LibraryTrashedItem> trashedItemOf(const LibraryRow &row)
{
    if (const RemoteTrashedContainer *container = row.trashedContainerPayload())
        return LibraryTrashedItem(*container);
    if (row.kind() == LibraryRow::Kind::trashedRecording && row.recordingPayload())
        return LibraryTrashedItem(*row.recordingPayload());
    if (row.kind() == LibraryRow::Kind::trashedNote && row.notePayload())
        return LibraryTrashedItem(*row.notePayload());
    return std::nullopt;
}

bool sameShown(const TrashedListModel::Entry &a, const TrashedListModel::Entry &b)
{
    return a.kind == b.kind && a.key == b.key && a.text == b.text && a.item == b.item
        && a.content.systemImage == b.content.systemImage && a.content.title == b.content.title
        && a.content.details == b.content.details && a.content.actions == b.content.actions;
}

} // namespace

TrashedListModel::TrashedListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

TrashedListModel::~TrashedListModel() = default;

void TrashedListModel::setContent(const LibraryScreenContent &content,
                                  const std::vector<RemoteTrashedContainer> &trashedContainers, bool canRestoreGroup)
{
    std::vector<Entry> fresh;
    for (const LibrarySection &section : content.sections) {
        const QString sectionKey = LibrarySection::rawValue(section.kind);
        if (section.title)
            fresh.push_back({EntryKind::header, QStringLiteral("header-") + sectionKey, *section.title, {}, {}});
        if (section.rows.empty() && section.emptyText) {
            fresh.push_back({EntryKind::emptyText, QStringLiteral("empty-") + sectionKey, *section.emptyText, {}, {}});
            continue;
        }
        for (const LibraryRow &row : section.rows) {
            std::optional<LibraryTrashedItem> item = trashedItemOf(row);
            if (!item)
                continue; // only deleted items are drawn here
            // Worked out before the item is moved into the entry on the next line.
            TrashedRowContent shown = trashedRowContent(*item, trashedContainers, canRestoreGroup);
            fresh.push_back({EntryKind::item, row.id(), {}, std::move(item), std::move(shown)});
        }
    }
    if (std::equal(fresh.begin(), fresh.end(), m_entries.begin(), m_entries.end(), sameShown))
        return;
    const bool sameRows = fresh.size() == m_entries.size()
        && std::equal(fresh.begin(), fresh.end(), m_entries.begin(),
                      [](const Entry &a, const Entry &b) { return a.key == b.key; });
    // Keys alone decide between a reset and single updates. With rows A, B, C and a new detail
    // line on B, the keys match and dataChanged goes out for row 1 only; with B gone, the sizes
    // differ and the list is reset.
    if (!sameRows) {
        beginResetModel();
        m_entries = std::move(fresh);
        endResetModel();
        return;
    }
    for (size_t row = 0; row < fresh.size(); ++row) {
        if (sameShown(fresh[row], m_entries[row]))
            continue;
        // Stored before the signal, because views read the entry again when it arrives.
        m_entries[row] = std::move(fresh[row]);
        Q_EMIT dataChanged(index(int(row)), index(int(row)));
    }
}

int TrashedListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant TrashedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Entry &shown = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shown.kind == EntryKind::item ? shown.content.title : shown.text;
    case Qt::AccessibleDescriptionRole: {
        if (shown.kind != EntryKind::item)
            return QString();
        QStringList lines = shown.content.details;
        if (shown.content.actions.isPurging)
            lines.append(QStringLiteral("Deleting\u2026"));
        return lines.join(u'\n');
    }
    default:
        return {};
    }
}

Qt::ItemFlags TrashedListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return Qt::NoItemFlags;
    // Headers and empty texts are passed over by the arrow keys.
    return entry(index.row()).kind == EntryKind::item ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// A linear search for callers that must find a row again after the content changed; nullopt means
// that no row has this key now.
std::optional<int> TrashedListModel::rowOfKey(const QString &key) const
{
    for (size_t row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].key == key)
            return int(row);
    }
    return std::nullopt;
}
