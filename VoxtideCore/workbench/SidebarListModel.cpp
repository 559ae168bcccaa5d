/*
 * Presents the sidebar as one flat Qt list, stored as segments: the library first, then one per
 * course. EntryBuilder turns a segment's visible rows into display entries, and m_offsets maps
 * list positions to segments. When the sidebar changes, segments are matched by serial and course
 * id, replaced ones are rebuilt, and views learn the difference as a reset or as removals, moves,
 * insertions and data changes. Structural edits happen between Qt's begin and end calls, with
 * m_offsets correct again before the end call, since views may then read the model. data() asks
 * the sidebar for the highlight.
 */
#include "workbench/SidebarListModel.h"

#include "library/LibraryRowTexts.h"
#include "workbench/WorkbenchSidebar.h"

#include <QSet>

#include <algorithm>

namespace {

using Entry = SidebarListModel::Entry;
using EntryKind = SidebarListModel::EntryKind;

// Row and group stay unset, so data() answers those roles with an invalid variant.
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
    // A notebook row shares its course's group without being its header, so the flag is masked to
    // stay false for such rows whatever the caller passes.
    entry.isExpanded = row.isGroupHeader && isExpanded;
    entry.accessibilityTitle = title;
    // Only a header has a spoken state. It changes together with isExpanded, which
    // updateChangedEntries() relies on when it reports the two as one change.
    if (row.isGroupHeader)
        entry.accessibilityValue = isExpanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed");
    return entry;
}

// Builds the entries of one segment of the sidebar's visible rows: the library's, whose rows
// come in their fixed order (the live row, the two library groups, Recently deleted), or one
// course's.
class EntryBuilder
{
public:
    EntryBuilder(const WorkbenchSidebar &sidebar, QDateTime now)
        : m_sidebar(sidebar)
        , m_now(std::move(now))
    {
    }

    std::vector<Entry> build(size_t segment)
    {
        const std::vector<SidebarVisibleRow> &rows = m_sidebar.rows().segments()[segment].rows;
        // The sidebar's courses are in its segments' order, after the library's.
        m_courseName = segment == 0 ? QString() : m_sidebar.courseSpaces()[segment - 1].name;
        // The previous build moved this vector out, which leaves its contents unspecified, so it
        // is cleared before reuse.
        m_entries.clear();
        // The library segment can gain four entries beyond its rows: two section headers and a
        // "Show all" for each of its two groups.
        m_entries.reserve(rows.size() + (segment == 0 ? 4 : 0));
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
        // A row without a group counts as collapsed. The group has to be tested first because it
        // is dereferenced right after.
        const bool isExpanded = row.group && m_sidebar.isExpanded(*row.group);
        switch (route.kind()) {
        case WorkbenchRoute::Kind::live:
            m_entries.push_back(routeEntry(row, QStringLiteral("Live translation"), QStringLiteral("waveform"), false));
            // The header is added along with the row above it, as it has no visible row of its
            // own. With both groups collapsed, the library's four rows become six entries.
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
            // This header is part of the library segment although it introduces the courses. It
            // therefore stays put while courses are added, removed or moved, and is present when
            // there are none.
            m_entries.push_back(sectionHeader(QStringLiteral("Courses")));
            return;
        case WorkbenchRoute::Kind::course:
            // A course's header and its notebooks have the same route kind; the notebook id is
            // what tells them apart.
            if (const std::optional<QString> &notebookID = route.notebookID()) {
                Entry entry = routeEntry(row, notebookName(route.courseSpaceID(), *notebookID),
                                         QStringLiteral("book.closed"), false);
                entry.depth = 1;
                m_entries.push_back(std::move(entry));
                return;
            }
            m_entries.push_back(routeEntry(row, m_courseName, QStringLiteral("folder"), isExpanded));
            return;
        }
    }

    void appendLibraryGroup(Entry entry, const SidebarDisclosure &disclosure, const QString &identifier)
    {
        // A count of zero leaves the badge unset, so that no "0" is shown.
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
        // A row whose record is not in its group's disclosure gets no entry, so a position in the
        // entries cannot be taken for a position in the visible rows.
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

    // The entry leads to the same route as its group's header, so the two have equal rows. Only
    // the kind tells them apart, which is why position() and the selected role also check for
    // EntryKind::row.
    void appendShowAll(const SidebarDisclosure &disclosure)
    {
        if (!disclosure.showsShowAll())
            return;
        const bool isNotes = disclosure.category == WorkbenchRoute::allNotes();
        Entry entry;
        entry.kind = EntryKind::showAll;
        entry.row = SidebarRow::route(disclosure.category);
        entry.group = isNotes ? SidebarGroup::notes() : SidebarGroup::recordings();
        // The count is the group's total, not the number of items listed above the entry.
        entry.title = SidebarLayout::showAllTitle(disclosure.totalCount);
        entry.depth = 1;
        entry.accessibilityTitle = entry.title;
        entry.accessibilityIdentifier =
            QStringLiteral("mac-sidebar-show-all-") + (isNotes ? QStringLiteral("notes") : QStringLiteral("recordings"));
        m_entries.push_back(std::move(entry));
    }

    // Gives an empty name when the course has no notebook list or the list lacks the id; the row
    // is still shown.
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
    QString m_courseName;
    std::vector<Entry> m_entries;
};

} // namespace

// Keeps a reference to the sidebar, which must outlive the model. An empty `now` falls back to the
// system clock. The signals are connected last, once the segments, offsets and course index that
// the slots work on are in place.
SidebarListModel::SidebarListModel(const WorkbenchSidebar &sidebar, std::function<QDateTime()> now, QObject *parent)
    : QAbstractListModel(parent)
    , m_sidebar(sidebar)
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
    EntryBuilder builder(sidebar, m_now());
    const std::vector<SidebarRowIndex::Segment> &rows = sidebar.rows().segments();
    m_segments.reserve(rows.size());
    // Segment i of the model mirrors segment i of the sidebar's rows. The copied serial later
    // shows whether that segment has been replaced.
    for (size_t i = 0; i < rows.size(); ++i)
        m_segments.push_back({rows[i].courseID, rows[i].serial, builder.build(i)});
    placeSegmentsFrom(0);
    indexCourses();
    connect(&sidebar, &WorkbenchSidebar::changed, this, &SidebarListModel::sidebarChanged);
    connect(&sidebar, &WorkbenchSidebar::highlightChanged, this, &SidebarListModel::highlightChanged);
}

SidebarListModel::~SidebarListModel() = default;

bool SidebarListModel::isEntry(const QModelIndex &index) const
{
    // Views and testers ask about invalid indexes too; those have nothing to show.
    return index.isValid() && index.model() == this && !index.parent().isValid() && index.row() >= 0 &&
           index.row() < m_offsets.back();
}

int SidebarListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: an entry has no children, so any valid parent has zero rows.
    return parent.isValid() ? 0 : m_offsets.back();
}

// Finds the last segment that starts at or before the position. With offsets 0, 6, 7, 11, position
// 6 gives upper_bound the 7 at index 2, hence segment 1, entry 0. The position must be at least 0
// and below m_offsets.back(); past the end, the segment index would run out of range.
const SidebarListModel::Entry &SidebarListModel::entry(int position) const
{
    const auto after = std::upper_bound(m_offsets.begin(), m_offsets.end(), position);
    const size_t segment = size_t(after - m_offsets.begin()) - 1;
    return m_segments[segment].entries[size_t(position - m_offsets[segment])];
}

std::vector<SidebarListModel::Entry> SidebarListModel::entries() const
{
    std::vector<Entry> all;
    all.reserve(size_t(m_offsets.back()));
    for (const Segment &segment : m_segments)
        all.insert(all.end(), segment.entries.begin(), segment.entries.end());
    return all;
}

QVariant SidebarListModel::data(const QModelIndex &index, int role) const
{
    if (!isEntry(index))
        return {};
    const Entry &entry = this->entry(index.row());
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
        // An unset optional becomes an invalid variant, which a view can tell from an empty text.
        // The badge, group and row roles do the same.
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
        // Computed on each call rather than stored, so moving the highlight rebuilds no entry. The
        // kind check keeps "Show all" from appearing selected together with its header.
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
    return entry(index.row()).kind == EntryKind::sectionHeader ? Qt::NoItemFlags : Qt::ItemFlags(Qt::ItemIsEnabled);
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

// Searches a single segment: the one of the row's course, or the library's when the row belongs to
// no course. Returns nothing for a row that is not listed, such as an item of a collapsed group.
std::optional<int> SidebarListModel::position(const SidebarRow &row) const
{
    size_t segment = 0;
    if (const QString *course = SidebarRowIndex::courseOf(row)) {
        const auto found = m_courseSegments.constFind(*course);
        if (found == m_courseSegments.cend())
            return std::nullopt;
        segment = *found;
    }
    const std::vector<Entry> &entries = m_segments[segment].entries;
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry &entry) {
        return entry.kind == EntryKind::row && entry.row == row;
    });
    if (found == entries.end())
        return std::nullopt;
    // Turns the place within the segment into a list position: entry 2 of a segment that starts at
    // 7 is position 9.
    return m_offsets[segment] + int(found - entries.begin());
}

// A key says which entry this is, not how it looks. A row's title, badge and expansion are left
// out, so an entry whose texts change keeps its key and is updated in place instead of being
// removed and inserted.
SidebarListModel::Key SidebarListModel::keyOf(const Entry &entry)
{
    // The two section headers have no row; they are told apart by their title.
    const int section = entry.kind == EntryKind::sectionHeader && entry.title == QLatin1String("Courses") ? 1 : 0;
    return {entry.kind, section, entry.row};
}

// Counts the old entries whose key is still present, wherever it now stands: an entry that only
// moved counts as kept.
size_t SidebarListModel::keptOf(const std::vector<Entry> &entries, const std::vector<Entry> &next)
{
    QSet<Key> nextKeys;
    nextKeys.reserve(qsizetype(next.size()));
    for (const Entry &entry : next)
        nextKeys.insert(keyOf(entry));
    return size_t(std::count_if(entries.begin(), entries.end(),
                                [&](const Entry &entry) { return nextKeys.contains(keyOf(entry)); }));
}

void SidebarListModel::sidebarChanged()
{
    // Most changes replace one segment of the sidebar's rows (the library's, or a course's on
    // its expansion or rename); the courses before and after the changed ones keep their
    // segments, whose serials tell them apart, and are only compared.
    const std::vector<SidebarRowIndex::Segment> &rows = m_sidebar.rows().segments();
    EntryBuilder builder(m_sidebar, m_now());
    const size_t oldCount = m_segments.size();
    const size_t newCount = rows.size();
    // Starts at 1 because the library segment has no course to match and is compared on its own
    // further down.
    size_t prefix = 1;
    while (prefix < oldCount && prefix < newCount && m_segments[prefix].serial == rows[prefix].serial)
        ++prefix;
    // Subtracting the prefix keeps a segment from being counted at both ends. If courses A, B, C
    // become A, X, C, the prefix is 2 and the suffix 1, so both ranges run from 2 to 3 and only B
    // and X are looked at.
    size_t suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           m_segments[oldCount - 1 - suffix].serial == rows[newCount - 1 - suffix].serial)
        ++suffix;
    const size_t oldEnd = oldCount - suffix;
    const size_t newEnd = newCount - suffix;

    // Each course between them takes the segment of the course of its id listed there
    // before, in order; its entries are made anew when its segment was replaced.
    QHash<QString, std::vector<size_t>> former;
    for (size_t i = prefix; i < oldEnd; ++i)
        former[m_segments[i].courseID].push_back(i);
    std::vector<PlannedCourse> plan(newEnd - prefix);
    // Starts with the entries of the unchanged courses, before and after the range; those of the
    // matched courses and of the library are added below.
    size_t kept = size_t(m_offsets[prefix] - m_offsets[1] + m_offsets[oldCount] - m_offsets[oldEnd]);
    for (size_t j = prefix; j < newEnd; ++j) {
        PlannedCourse &course = plan[j - prefix];
        const auto found = former.find(rows[j].courseID);
        if (found == former.end() || found->empty()) {
            course.entries = builder.build(j);
            continue;
        }
        const Segment &was = m_segments[found->front()];
        // Taken off the list, so that a second course with the same id cannot claim the same
        // former segment.
        found->erase(found->begin());
        // The serial identifies the former segment from here on. Its index would go stale once
        // segments are removed or moved.
        course.formerSerial = was.serial;
        if (was.serial == rows[j].serial) {
            kept += was.entries.size();
            // Leaving `entries` unset tells resetTo() and placeCourses() to reuse the former
            // segment's entries as they are.
            continue;
        }
        course.entries = builder.build(j);
        kept += keptOf(was.entries, *course.entries);
    }
    std::optional<std::vector<Entry>> library;
    if (m_segments.front().serial != rows.front().serial) {
        library = builder.build(0);
        kept += keptOf(m_segments.front().entries, *library);
    } else {
        kept += m_segments.front().entries.size();
    }

    // When little stays (another account's library), one reset is cheaper for the view than
    // a long run of edits, and tells it no less.
    if (kept * 2 < size_t(m_offsets.back())) {
        resetTo(std::move(library), plan, prefix, oldEnd, newEnd);
        return;
    }
    // The library goes first: applying it refreshes m_offsets, so the course positions used
    // afterwards are right even if the library grew or shrank.
    if (library) {
        applyToSegment(0, std::move(*library));
        m_segments.front().serial = rows.front().serial;
    }
    placeCourses(plan, prefix, oldEnd, newEnd);
}

// Assembles the new segments from the old ones and the plan, moving entries instead of copying
// them. A new segment's entries come from the unchanged head, the unchanged tail, a fresh build,
// or the former segment named by its serial.
void SidebarListModel::resetTo(std::optional<std::vector<Entry>> library, std::vector<PlannedCourse> &plan,
                               size_t prefix, size_t oldEnd, size_t newEnd)
{
    const std::vector<SidebarRowIndex::Segment> &rows = m_sidebar.rows().segments();
    beginResetModel();
    // Former segments are found by serial, and the lookup is filled before any entries are moved
    // out.
    QHash<quint64, size_t> formerAt;
    for (size_t i = prefix; i < oldEnd; ++i)
        formerAt.insert(m_segments[i].serial, i);
    std::vector<Segment> next;
    next.reserve(rows.size());
    next.push_back({QString(), rows.front().serial,
                    library ? std::move(*library) : std::move(m_segments.front().entries)});
    for (size_t j = 1; j < rows.size(); ++j) {
        std::vector<Entry> entries;
        if (j < prefix) {
            entries = std::move(m_segments[j].entries);
        } else if (j >= newEnd) {
            // The tail is shifted by the change in length of the range before it: with oldEnd 3
            // and newEnd 5, new segment 5 takes old segment 3.
            entries = std::move(m_segments[oldEnd + j - newEnd].entries);
        } else if (PlannedCourse &course = plan[j - prefix]; course.entries) {
            entries = std::move(*course.entries);
        } else {
            entries = std::move(m_segments[formerAt.value(*course.formerSerial)].entries);
        }
        next.push_back({rows[j].courseID, rows[j].serial, std::move(entries)});
    }
    m_segments = std::move(next);
    // Offsets and course index are both rebuilt before endResetModel(), as views query the model
    // again in answer to it.
    placeSegmentsFrom(0);
    indexCourses();
    endResetModel();
}

// Turns the old course order into the planned one in three passes: remove, then move or insert,
// then edit the courses that stayed. After the first pass, each segment left in the range is
// wanted by exactly one planned course, so the second pass can find it at or below its place.
void SidebarListModel::placeCourses(std::vector<PlannedCourse> &plan, size_t prefix, size_t oldEnd, size_t newEnd)
{
    const std::vector<SidebarRowIndex::Segment> &rows = m_sidebar.rows().segments();
    QSet<quint64> staying;
    for (const PlannedCourse &course : plan) {
        if (course.formerSerial)
            staying.insert(*course.formerSerial);
    }
    bool placed = false;
    // The courses no longer listed leave first, from the bottom, one run of neighbours at a time.
    for (size_t end = oldEnd; end > prefix;) {
        if (staying.contains(m_segments[end - 1].serial)) {
            --end;
            continue;
        }
        size_t first = end - 1;
        while (first > prefix && !staying.contains(m_segments[first - 1].serial))
            --first;
        // Qt takes an inclusive last row, hence the minus 1. The range must not be empty, so each
        // segment has to hold at least one entry.
        beginRemoveRows(QModelIndex(), m_offsets[first], m_offsets[end] - 1);
        m_segments.erase(m_segments.begin() + qsizetype(first), m_segments.begin() + qsizetype(end));
        // Offsets up to `first` are still right, because removing a segment does not shift those
        // above it.
        placeSegmentsFrom(first);
        endRemoveRows();
        placed = true;
        end = first;
    }
    // Walking the new courses in order, each place holds its course's segment already, gets
    // it moved up from further down, or gets a run of new courses.
    for (size_t j = prefix; j < newEnd; ++j) {
        if (const std::optional<quint64> wanted = plan[j - prefix].formerSerial) {
            if (m_segments[j].serial == *wanted)
                continue;
            const auto from = std::find_if(m_segments.begin() + qsizetype(j), m_segments.end(),
                                           [&](const Segment &segment) { return segment.serial == *wanted; });
            const size_t source = size_t(from - m_segments.begin());
            // The destination is given as a position before the move; since courses only move up,
            // it is also where the block ends up. If A, B, C becomes C, A, B, then C is moved once
            // and A and B are found in place.
            beginMoveRows(QModelIndex(), m_offsets[source], m_offsets[source + 1] - 1, QModelIndex(), m_offsets[j]);
            std::rotate(m_segments.begin() + qsizetype(j), from, from + 1);
            placeSegmentsFrom(j);
            endMoveRows();
            placed = true;
            continue;
        }
        size_t last = j;
        // Neighbouring new courses are announced as one insertion. A course without a former
        // serial always had its entries built, so they can be dereferenced below.
        while (last + 1 < newEnd && !plan[last + 1 - prefix].formerSerial)
            ++last;
        std::vector<Segment> fresh;
        int count = 0;
        for (size_t t = j; t <= last; ++t) {
            fresh.push_back({rows[t].courseID, rows[t].serial, std::move(*plan[t - prefix].entries)});
            count += int(fresh.back().entries.size());
        }
        beginInsertRows(QModelIndex(), m_offsets[j], m_offsets[j] + count - 1);
        m_segments.insert(m_segments.begin() + qsizetype(j), std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
        placeSegmentsFrom(j);
        endInsertRows();
        placed = true;
        j = last;
    }
    // The index holds places in m_segments, so it is rebuilt once their order is final. Edits
    // inside a segment do not affect it.
    if (placed)
        indexCourses();
    // Then the courses that stayed edit their own entries.
    for (size_t j = prefix; j < newEnd; ++j) {
        PlannedCourse &course = plan[j - prefix];
        if (!course.formerSerial || !course.entries)
            continue;
        applyToSegment(j, std::move(*course.entries));
        // The new serial is stored only now because the placement above searched for the segment
        // by its former one.
        m_segments[j].serial = rows[j].serial;
    }
}

// The sidebar already holds the new highlight here, so data() answers correctly for both the row
// that lost it and the row that gained it.
void SidebarListModel::highlightChanged(const std::optional<SidebarRow> &previous)
{
    emitSelectionChanged(previous);
    emitSelectionChanged(m_sidebar.highlight());
}

void SidebarListModel::emitSelectionChanged(const std::optional<SidebarRow> &row)
{
    if (!row)
        return;
    // A highlighted row may have no entry in the list, in which case there is nothing to repaint.
    if (const std::optional<int> at = position(*row)) {
        const QModelIndex changed = index(*at);
        Q_EMIT dataChanged(changed, changed, {IsSelectedRole});
    }
}

// Compares identity as keyOf() does, without building keys, for the position-by-position scans.
// The two must agree, or an entry could be found by key yet be seen as different in its place.
bool SidebarListModel::sameKey(const Entry &a, const Entry &b)
{
    return a.kind == b.kind && a.row == b.row && (a.kind != EntryKind::sectionHeader || a.title == b.title);
}

// Edits one segment until it equals `next`, in a fixed order: drop the entries that are gone,
// place the rest and the new ones, then refresh contents. It relies on no key occurring twice in a
// segment, because entries are matched by key alone.
void SidebarListModel::applyToSegment(size_t segment, std::vector<Entry> next)
{
    // Most changes touch one stretch of the segment (a group's items): the entries before and
    // after it keep their places and are only compared.
    const std::vector<Entry> &entries = m_segments[segment].entries;
    const size_t oldSize = entries.size();
    size_t prefix = 0;
    while (prefix < oldSize && prefix < next.size() && sameKey(entries[prefix], next[prefix]))
        ++prefix;
    size_t suffix = 0;
    while (suffix < oldSize - prefix && suffix < next.size() - prefix &&
           sameKey(entries[oldSize - 1 - suffix], next[next.size() - 1 - suffix]))
        ++suffix;
    const size_t oldEnd = oldSize - suffix;
    const size_t nextEnd = next.size() - suffix;

    QSet<Key> nextKeys;
    nextKeys.reserve(qsizetype(nextEnd - prefix));
    for (size_t i = prefix; i < nextEnd; ++i)
        nextKeys.insert(keyOf(next[i]));
    // Only the middle stretch is passed on. Removing first means that placeEntriesOf() meets no
    // entry without a place in `next`.
    removeEntriesMissingFrom(segment, nextKeys, int(prefix), int(oldEnd));
    placeEntriesOf(segment, next, prefix, nextEnd);
    updateChangedEntries(segment, next);
}

void SidebarListModel::removeEntriesMissingFrom(size_t segment, const QSet<Key> &nextKeys, int begin, int end)
{
    std::vector<Entry> &entries = m_segments[segment].entries;
    // The segment's start does not move while its own entries change, so this stays valid
    // throughout the loop.
    const int base = m_offsets[segment];
    // From the bottom, one run of neighbouring entries at a time.
    while (end > begin) {
        if (nextKeys.contains(keyOf(entries[size_t(end - 1)]))) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > begin && !nextKeys.contains(keyOf(entries[size_t(first - 1)])))
            --first;
        beginRemoveRows(QModelIndex(), base + first, base + end - 1);
        entries.erase(entries.begin() + first, entries.begin() + end);
        // Later segments have shifted up, and their offsets must be right before endRemoveRows()
        // lets views read the rows again.
        placeSegmentsFrom(segment);
        endRemoveRows();
        end = first;
    }
}

void SidebarListModel::placeEntriesOf(size_t segment, const std::vector<Entry> &next, size_t begin, size_t end)
{
    std::vector<Entry> &entries = m_segments[segment].entries;
    const int base = m_offsets[segment];
    // Every entry left between `begin` and the unchanged tail is in `next`; walking `next`
    // in order, each position either holds its entry already, gets it moved up from further
    // down, or gets a run of new entries.
    const size_t tail = next.size() - end;
    QSet<Key> present;
    for (size_t i = begin; i + tail < entries.size(); ++i)
        present.insert(keyOf(entries[i]));
    for (size_t i = begin; i < end; ++i) {
        // The size check matters when new entries go at the very end, where `i` can already be
        // past the last old entry.
        if (i < entries.size() && sameKey(entries[i], next[i]))
            continue;
        const Key wanted = keyOf(next[i]);
        if (present.contains(wanted)) {
            const auto from = std::find_if(entries.begin() + qsizetype(i), entries.end(),
                                           [&](const Entry &entry) { return keyOf(entry) == wanted; });
            const int source = int(from - entries.begin());
            // A move within the segment leaves its length alone, so m_offsets needs no update
            // here, unlike for insertions.
            beginMoveRows(QModelIndex(), base + source, base + source, QModelIndex(), base + int(i));
            std::rotate(entries.begin() + qsizetype(i), from, from + 1);
            endMoveRows();
            continue;
        }
        size_t last = i;
        // Extends the run up to the next entry that is already listed. If A, D becomes A, B, C, D,
        // then B and C are inserted together and D is then found in place.
        while (last + 1 < end && !present.contains(keyOf(next[last + 1])))
            ++last;
        beginInsertRows(QModelIndex(), base + int(i), base + int(last));
        entries.insert(entries.begin() + qsizetype(i), next.begin() + qsizetype(i), next.begin() + qsizetype(last) + 1);
        placeSegmentsFrom(segment);
        endInsertRows();
        i = last;
    }
}

// Expects `entries` and `next` to have the same length and keys by now, so equal positions mean
// the same entry. Entries just inserted are already equal and are skipped. It moves from `next`,
// which must not be used afterwards.
void SidebarListModel::updateChangedEntries(size_t segment, std::vector<Entry> &next)
{
    std::vector<Entry> &entries = m_segments[segment].entries;
    const int base = m_offsets[segment];
    for (size_t i = 0; i < next.size(); ++i) {
        if (entries[i] == next[i])
            continue;
        // An expansion, with the header's "Expanded" or "Collapsed", is told on its own, so
        // that a view can tell a reader of that state alone; any other difference (an item's
        // detail line too) is a change of every role.
        const bool expansion = entries[i].isExpanded != next[i].isExpanded;
        // The new entry with the old expansion state put back: if it still differs from the
        // current one, something besides the expansion changed. A header that is only opened sends
        // just the two-role signal; one that also gets a new badge sends both.
        Entry unexpanded = next[i];
        if (expansion) {
            unexpanded.isExpanded = entries[i].isExpanded;
            unexpanded.accessibilityValue = entries[i].accessibilityValue;
        }
        const bool rest = !(entries[i] == unexpanded);
        // Stored before either signal, since a view may read the new values from within it.
        entries[i] = std::move(next[i]);
        const QModelIndex changed = index(base + int(i));
        // Without a list of roles, the signal stands for all of them.
        if (rest)
            Q_EMIT dataChanged(changed, changed);
        if (expansion)
            Q_EMIT dataChanged(changed, changed, {IsExpandedRole, AccessibilityValueRole});
    }
}

// Recomputes the running totals after `segment`, whose own offset must already be right. Segments
// of 6, 1 and 4 entries give 0, 6, 7, 11; the extra last value is the row count. The first offset
// is set to 0 by the initial resize and is never changed.
void SidebarListModel::placeSegmentsFrom(size_t segment)
{
    m_offsets.resize(m_segments.size() + 1);
    for (size_t i = segment; i < m_segments.size(); ++i)
        m_offsets[i + 1] = m_offsets[i] + int(m_segments[i].entries.size());
}

void SidebarListModel::indexCourses()
{
    m_courseSegments.clear();
    m_courseSegments.reserve(qsizetype(m_segments.size()) - 1);
    for (size_t i = 1; i < m_segments.size(); ++i) {
        // If an id is listed twice, the first segment wins, and position() searches that one.
        if (!m_courseSegments.contains(m_segments[i].courseID))
            m_courseSegments.insert(m_segments[i].courseID, i);
    }
}
