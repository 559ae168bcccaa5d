#include "workbench/SidebarListModel.h"

#include "library/LibraryRowTexts.h"
#include "workbench/WorkbenchSidebar.h"

#include <QSet>

#include <algorithm>

namespace {

using Entry = SidebarListModel::Entry;
using EntryKind = SidebarListModel::EntryKind;

Entry sectionHeader(const QString &title)
{
    Entry entry;
    entry.kind = EntryKind::sectionHeader;
    entry.title = title;
    entry.accessibilityTitle = title;
    return entry;
}

Entry routeEntry(const SidebarVisibleRow &row, const QString &title, const QString &systemImage, bool isExpanded)
{
    Entry entry;
    entry.row = row.row;
    entry.group = row.group;
    entry.title = title;
    entry.systemImage = systemImage;
    entry.isGroupHeader = row.isGroupHeader;
    entry.isExpanded = row.isGroupHeader && isExpanded;
    entry.accessibilityTitle = title;
    if (row.isGroupHeader)
        entry.accessibilityValue = isExpanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed");
    return entry;
}

// Builds the entries from the sidebar's visible rows, which come in their fixed order: the
// live row, the two library groups, Recently deleted, then the courses.
class EntryBuilder
{
public:
    EntryBuilder(const WorkbenchSidebar &sidebar, QDateTime now)
        : m_sidebar(sidebar)
        , m_now(std::move(now))
    {
        for (const RemoteCourseSpace &course : sidebar.courseSpaces())
            m_courseNames.insert(course.id, course.name);
    }

    std::vector<Entry> build()
    {
        const std::vector<SidebarVisibleRow> &rows = m_sidebar.rows().rows();
        m_entries.reserve(rows.size() + 6);
        for (size_t i = 0; i < rows.size(); ++i) {
            const SidebarVisibleRow &row = rows[i];
            if (const auto *detail = std::get_if<WorkbenchDetail>(&row.row.payload)) {
                appendItem(row, *detail);
                // The "Show all" entry closes an expanded group after its last item.
                if (i + 1 == rows.size() || rows[i + 1].group != row.group)
                    appendShowAll(detail->kind == WorkbenchDetail::Kind::note ? m_sidebar.notes() : m_sidebar.recordings());
                continue;
            }
            appendRoute(row, std::get<WorkbenchRoute>(row.row.payload));
        }
        return std::move(m_entries);
    }

private:
    void appendRoute(const SidebarVisibleRow &row, const WorkbenchRoute &route)
    {
        const bool isExpanded = row.group && m_sidebar.isExpanded(*row.group);
        switch (route.kind()) {
        case WorkbenchRoute::Kind::live:
            m_entries.push_back(routeEntry(row, QStringLiteral("Live translation"), QStringLiteral("waveform"), false));
            m_entries.push_back(sectionHeader(QStringLiteral("Library")));
            return;
        case WorkbenchRoute::Kind::allRecordings:
            appendLibraryGroup(routeEntry(row, QStringLiteral("All recordings"), QStringLiteral("waveform.circle"),
                                          isExpanded),
                               m_sidebar.recordings(), QStringLiteral("mac-sidebar-all-recordings"));
            return;
        case WorkbenchRoute::Kind::allNotes:
            appendLibraryGroup(routeEntry(row, QStringLiteral("All notes"), QStringLiteral("book.closed"), isExpanded),
                               m_sidebar.notes(), QStringLiteral("mac-sidebar-all-notes"));
            return;
        case WorkbenchRoute::Kind::recentlyDeleted:
            m_entries.push_back(routeEntry(row, QStringLiteral("Recently deleted"), QStringLiteral("trash"), false));
            m_entries.push_back(sectionHeader(QStringLiteral("Courses")));
            return;
        case WorkbenchRoute::Kind::course:
            if (const std::optional<QString> &notebookID = route.notebookID()) {
                Entry entry = routeEntry(row, notebookName(route.courseSpaceID(), *notebookID),
                                         QStringLiteral("book.closed"), false);
                entry.depth = 1;
                m_entries.push_back(std::move(entry));
                return;
            }
            m_entries.push_back(routeEntry(row, m_courseNames.value(route.courseSpaceID()), QStringLiteral("folder"),
                                           isExpanded));
            return;
        }
    }

    void appendLibraryGroup(Entry entry, const SidebarDisclosure &disclosure, const QString &identifier)
    {
        if (disclosure.totalCount > 0)
            entry.badge = disclosure.totalCount;
        entry.accessibilityIdentifier = identifier;
        m_entries.push_back(std::move(entry));
    }

    void appendItem(const SidebarVisibleRow &row, const WorkbenchDetail &detail)
    {
        const SidebarDisclosure &disclosure =
            detail.kind == WorkbenchDetail::Kind::note ? m_sidebar.notes() : m_sidebar.recordings();
        const auto item = std::find_if(disclosure.items.begin(), disclosure.items.end(),
                                       [&](const SidebarItem &candidate) { return candidate.id() == detail; });
        if (item == disclosure.items.end())
            return;
        Entry entry;
        entry.row = row.row;
        entry.group = row.group;
        entry.title = item->title(m_now);
        entry.trailingText = item->trailingText();
        entry.depth = 1;
        entry.accessibilityTitle = item->accessibilityTitle();
        entry.accessibilityIdentifier = item->accessibilityIdentifier();
        if (const Recording *recording = item->recordingPayload()) {
            entry.systemImage = QStringLiteral("waveform.circle");
            entry.accessibilityValue =
                recordingRowDetail(*recording, true, m_sidebar.courseSpaces(), m_sidebar.notebooksByCourse());
        } else {
            const Note &note = *item->notePayload();
            entry.systemImage = noteRowSystemImage(note);
            entry.accessibilityValue =
                noteRowDetail(note, true, m_sidebar.courseSpaces(), m_sidebar.notebooksByCourse());
        }
        m_entries.push_back(std::move(entry));
    }

    void appendShowAll(const SidebarDisclosure &disclosure)
    {
        if (!disclosure.showsShowAll())
            return;
        const bool isNotes = disclosure.category == WorkbenchRoute::allNotes();
        Entry entry;
        entry.kind = EntryKind::showAll;
        entry.row = SidebarRow::route(disclosure.category);
        entry.group = isNotes ? SidebarGroup::notes() : SidebarGroup::recordings();
        entry.title = SidebarLayout::showAllTitle(disclosure.totalCount);
        entry.depth = 1;
        entry.accessibilityTitle = entry.title;
        entry.accessibilityIdentifier =
            QStringLiteral("mac-sidebar-show-all-") + (isNotes ? QStringLiteral("notes") : QStringLiteral("recordings"));
        m_entries.push_back(std::move(entry));
    }

    QString notebookName(const QString &courseID, const QString &notebookID) const
    {
        const auto notebooks = m_sidebar.notebooksByCourse().constFind(courseID);
        if (notebooks == m_sidebar.notebooksByCourse().cend())
            return QString();
        const auto found = std::find_if(notebooks->begin(), notebooks->end(),
                                        [&](const RemoteNotebook &notebook) { return notebook.id == notebookID; });
        return found == notebooks->end() ? QString() : found->name;
    }

    const WorkbenchSidebar &m_sidebar;
    QDateTime m_now;
    QHash<QString, QString> m_courseNames;
    std::vector<Entry> m_entries;
};

} // namespace

SidebarListModel::SidebarListModel(const WorkbenchSidebar &sidebar, std::function<QDateTime()> now, QObject *parent)
    : QAbstractListModel(parent)
    , m_sidebar(sidebar)
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
    , m_entries(EntryBuilder(sidebar, m_now()).build())
{
    indexPositions();
    connect(&sidebar, &WorkbenchSidebar::changed, this, &SidebarListModel::sidebarChanged);
    connect(&sidebar, &WorkbenchSidebar::highlightChanged, this, &SidebarListModel::highlightChanged);
}

SidebarListModel::~SidebarListModel() = default;

bool SidebarListModel::isEntry(const QModelIndex &index) const
{
    // Views and testers ask about invalid indexes too; those have nothing to show.
    return index.isValid() && index.model() == this && !index.parent().isValid() && index.row() >= 0 &&
           size_t(index.row()) < m_entries.size();
}

int SidebarListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant SidebarListModel::data(const QModelIndex &index, int role) const
{
    if (!isEntry(index))
        return {};
    const Entry &entry = m_entries[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return entry.title;
    case Qt::AccessibleTextRole:
    case AccessibilityTitleRole:
        return entry.accessibilityTitle;
    case KindRole:
        return int(entry.kind);
    case SystemImageRole:
        return entry.systemImage;
    case TrailingTextRole:
        return entry.trailingText ? QVariant(*entry.trailingText) : QVariant();
    case BadgeRole:
        return entry.badge ? QVariant(qlonglong(*entry.badge)) : QVariant();
    case DepthRole:
        return entry.depth;
    case GroupRole:
        return entry.group ? QVariant::fromValue(*entry.group) : QVariant();
    case IsGroupHeaderRole:
        return entry.isGroupHeader;
    case IsExpandedRole:
        return entry.isExpanded;
    case IsSelectedRole:
        return entry.kind == EntryKind::row && entry.row && m_sidebar.highlight() == entry.row;
    case AccessibilityValueRole:
        return entry.accessibilityValue;
    case AccessibilityIdentifierRole:
        return entry.accessibilityIdentifier;
    case SidebarRowRole:
        return entry.row ? QVariant::fromValue(*entry.row) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags SidebarListModel::flags(const QModelIndex &index) const
{
    if (!isEntry(index))
        return Qt::NoItemFlags;
    // The highlight is the sidebar's, not the view's selection; section headers do nothing.
    return m_entries[size_t(index.row())].kind == EntryKind::sectionHeader ? Qt::NoItemFlags
                                                                           : Qt::ItemFlags(Qt::ItemIsEnabled);
}

QHash<int, QByteArray> SidebarListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{KindRole, "kind"},
                  {TitleRole, "title"},
                  {SystemImageRole, "systemImage"},
                  {TrailingTextRole, "trailingText"},
                  {BadgeRole, "badge"},
                  {DepthRole, "depth"},
                  {GroupRole, "group"},
                  {IsGroupHeaderRole, "isGroupHeader"},
                  {IsExpandedRole, "isExpanded"},
                  {IsSelectedRole, "isSelected"},
                  {AccessibilityTitleRole, "accessibilityTitle"},
                  {AccessibilityValueRole, "accessibilityValue"},
                  {AccessibilityIdentifierRole, "accessibilityIdentifier"},
                  {SidebarRowRole, "sidebarRow"}});
    return names;
}

std::optional<int> SidebarListModel::position(const SidebarRow &row) const
{
    const auto found = m_positions.constFind(row);
    if (found == m_positions.cend())
        return std::nullopt;
    return *found;
}

SidebarListModel::Key SidebarListModel::keyOf(const Entry &entry)
{
    // The two section headers have no row; they are told apart by their title.
    const int section = entry.kind == EntryKind::sectionHeader && entry.title == QLatin1String("Courses") ? 1 : 0;
    return {entry.kind, section, entry.row};
}

void SidebarListModel::sidebarChanged()
{
    apply(EntryBuilder(m_sidebar, m_now()).build());
}

void SidebarListModel::highlightChanged(const std::optional<SidebarRow> &previous)
{
    emitSelectionChanged(previous);
    emitSelectionChanged(m_sidebar.highlight());
}

void SidebarListModel::emitSelectionChanged(const std::optional<SidebarRow> &row)
{
    if (!row)
        return;
    if (const std::optional<int> at = position(*row)) {
        const QModelIndex changed = index(*at);
        Q_EMIT dataChanged(changed, changed, {IsSelectedRole});
    }
}

bool SidebarListModel::sameKey(const Entry &a, const Entry &b)
{
    return a.kind == b.kind && a.row == b.row && (a.kind != EntryKind::sectionHeader || a.title == b.title);
}

void SidebarListModel::apply(std::vector<Entry> next)
{
    // Most changes touch one stretch of the list (a group's items, a course's notebooks):
    // the entries before and after it keep their places and are only compared.
    const size_t oldSize = m_entries.size();
    size_t prefix = 0;
    while (prefix < oldSize && prefix < next.size() && sameKey(m_entries[prefix], next[prefix]))
        ++prefix;
    size_t suffix = 0;
    while (suffix < oldSize - prefix && suffix < next.size() - prefix &&
           sameKey(m_entries[oldSize - 1 - suffix], next[next.size() - 1 - suffix]))
        ++suffix;
    const size_t oldEnd = oldSize - suffix;
    const size_t nextEnd = next.size() - suffix;

    QSet<Key> nextKeys;
    nextKeys.reserve(qsizetype(nextEnd - prefix));
    for (size_t i = prefix; i < nextEnd; ++i)
        nextKeys.insert(keyOf(next[i]));
    size_t kept = prefix + suffix;
    for (size_t i = prefix; i < oldEnd; ++i)
        kept += nextKeys.contains(keyOf(m_entries[i])) ? 1 : 0;
    // When little stays (another account's library), one reset is cheaper for the view than
    // a long run of edits, and tells it no less.
    if (kept * 2 < oldSize) {
        beginResetModel();
        m_entries = std::move(next);
        indexPositions();
        endResetModel();
        return;
    }
    const bool moves = prefix != oldEnd || prefix != nextEnd;
    removeEntriesMissingFrom(nextKeys, int(prefix), int(oldEnd));
    placeEntriesOf(next, prefix, nextEnd);
    updateChangedEntries(next);
    if (moves)
        indexPositions();
}

void SidebarListModel::removeEntriesMissingFrom(const QSet<Key> &nextKeys, int begin, int end)
{
    // From the bottom, one run of neighbouring entries at a time.
    while (end > begin) {
        if (nextKeys.contains(keyOf(m_entries[size_t(end - 1)]))) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > begin && !nextKeys.contains(keyOf(m_entries[size_t(first - 1)])))
            --first;
        beginRemoveRows(QModelIndex(), first, end - 1);
        m_entries.erase(m_entries.begin() + first, m_entries.begin() + end);
        endRemoveRows();
        end = first;
    }
}

void SidebarListModel::placeEntriesOf(const std::vector<Entry> &next, size_t begin, size_t end)
{
    // Every entry left between `begin` and the unchanged tail is in `next`; walking `next`
    // in order, each position either holds its entry already, gets it moved up from further
    // down, or gets a run of new entries.
    const size_t tail = next.size() - end;
    QSet<Key> present;
    for (size_t i = begin; i + tail < m_entries.size(); ++i)
        present.insert(keyOf(m_entries[i]));
    for (size_t i = begin; i < end; ++i) {
        if (i < m_entries.size() && sameKey(m_entries[i], next[i]))
            continue;
        const Key wanted = keyOf(next[i]);
        if (present.contains(wanted)) {
            const auto from = std::find_if(m_entries.begin() + qsizetype(i), m_entries.end(),
                                           [&](const Entry &entry) { return keyOf(entry) == wanted; });
            const int source = int(from - m_entries.begin());
            beginMoveRows(QModelIndex(), source, source, QModelIndex(), int(i));
            std::rotate(m_entries.begin() + qsizetype(i), from, from + 1);
            endMoveRows();
            continue;
        }
        size_t last = i;
        while (last + 1 < end && !present.contains(keyOf(next[last + 1])))
            ++last;
        beginInsertRows(QModelIndex(), int(i), int(last));
        m_entries.insert(m_entries.begin() + qsizetype(i), next.begin() + qsizetype(i),
                         next.begin() + qsizetype(last) + 1);
        endInsertRows();
        i = last;
    }
}

void SidebarListModel::updateChangedEntries(std::vector<Entry> &next)
{
    for (size_t i = 0; i < next.size(); ++i) {
        if (m_entries[i] == next[i])
            continue;
        // An expansion is told on its own, so that a view can tell a reader of that state
        // alone; any other difference is a change of every role.
        Entry unexpanded = next[i];
        unexpanded.isExpanded = m_entries[i].isExpanded;
        unexpanded.accessibilityValue = m_entries[i].accessibilityValue;
        const bool expansion = m_entries[i].isExpanded != next[i].isExpanded;
        const bool rest = !(m_entries[i] == unexpanded);
        m_entries[i] = std::move(next[i]);
        const QModelIndex changed = index(int(i));
        if (rest)
            Q_EMIT dataChanged(changed, changed);
        if (expansion)
            Q_EMIT dataChanged(changed, changed, {IsExpandedRole, AccessibilityValueRole});
    }
}

void SidebarListModel::indexPositions()
{
    m_positions.clear();
    m_positions.reserve(qsizetype(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        if (entry.kind == EntryKind::row && entry.row)
            m_positions.insert(*entry.row, int(i));
    }
}
