/*
 * Stores the rows as a library segment at index 0 followed by course segments, with running
 * offsets that turn a list position into a segment and back. Each edit replaces a segment's rows,
 * gives it a new serial where it changed, and recomputes the offsets from there on. Lookups pick
 * one segment by the row's or group's identity and scan that one alone. keyResult() builds on
 * these lookups and changes nothing itself: it returns the next highlight, or a toggle for the
 * caller to apply.
 */
#include "workbench/SidebarRowIndex.h"

#include <algorithm>

namespace {

// The group a highlight that is not listed belongs to: an item's library group, a notebook's
// course; no other route has one.
std::optional<SidebarGroup> groupOfUnlisted(const SidebarRow &highlight)
{
    // Any detail that is not a note counts as a recording here.
    if (const auto *detail = std::get_if<WorkbenchDetail>(&highlight.payload))
        return detail->kind == WorkbenchDetail::Kind::note ? SidebarGroup::notes() : SidebarGroup::recordings();
    const WorkbenchRoute &route = std::get<WorkbenchRoute>(highlight.payload);
    if (route.kind() == WorkbenchRoute::Kind::course && route.notebookID())
        return SidebarGroup::course(route.courseSpaceID());
    return std::nullopt;
}

} // namespace

// m_offsets holds one entry more than m_segments, and its first stays 0; size() reads the last, so
// even an empty index needs both zeros.
SidebarRowIndex::SidebarRowIndex()
    : m_segments(1)
    , m_offsets{0, 0}
{
    // Serials start at 1, which leaves 0 free to mark a segment that has none yet.
    m_segments.front().serial = ++m_lastSerial;
}

SidebarRowIndex::SidebarRowIndex(std::vector<SidebarVisibleRow> rows)
    : SidebarRowIndex()
{
    std::vector<Segment> courses;
    // Rows before the first course row go to the library, later ones to the latest course. Two
    // library rows, course A with one notebook and a collapsed course B give segments of 2, 2 and
    // 1 rows, and offsets 0, 2, 4, 5.
    for (SidebarVisibleRow &row : rows) {
        const auto *route = std::get_if<WorkbenchRoute>(&row.row.payload);
        if (route && route->kind() == WorkbenchRoute::Kind::course && !route->notebookID())
            courses.push_back({route->courseSpaceID(), 0, {}});
        (courses.empty() ? m_segments.front() : courses.back()).rows.push_back(std::move(row));
    }
    setCourses(std::move(courses));
}

// The pointer leads to the id the row's own route refers to, so it is to be used only while the
// row lives.
const QString *SidebarRowIndex::courseOf(const SidebarRow &row)
{
    const auto *route = std::get_if<WorkbenchRoute>(&row.payload);
    return route && route->kind() == WorkbenchRoute::Kind::course ? &route->courseSpaceID() : nullptr;
}

// The position must be from 0 to size() - 1. With offsets 0, 2, 4, 5, position 3 finds 4 as the
// first greater offset, hence segment 1 and its row 3 - 2 = 1. Taking the first greater offset
// also skips empty segments, whose start equals the next one's.
const SidebarVisibleRow &SidebarRowIndex::rowAt(qsizetype position) const
{
    const auto after = std::upper_bound(m_offsets.begin(), m_offsets.end(), position);
    const size_t segment = size_t(after - m_offsets.begin()) - 1;
    return m_segments[segment].rows[size_t(position - m_offsets[segment])];
}

std::optional<qsizetype> SidebarRowIndex::courseSegment(const QString &courseID) const
{
    const auto found = m_courseSegments.constFind(courseID);
    if (found == m_courseSegments.cend())
        return std::nullopt;
    return *found;
}

std::optional<qsizetype> SidebarRowIndex::segmentOf(const SidebarRow &row) const
{
    // A course that is not listed gives none, while any other row gives the library's segment
    // whether listed or not; the scan in position() settles that.
    if (const QString *course = courseOf(row))
        return courseSegment(*course);
    return 0;
}

std::optional<qsizetype> SidebarRowIndex::segmentOf(const SidebarGroup &group) const
{
    return group.kind == SidebarGroup::Kind::course ? courseSegment(group.courseSpaceID) : std::optional<qsizetype>(0);
}

std::optional<qsizetype> SidebarRowIndex::position(const SidebarRow &row) const
{
    const std::optional<qsizetype> segment = segmentOf(row);
    if (!segment)
        return std::nullopt;
    const std::vector<SidebarVisibleRow> &rows = m_segments[size_t(*segment)].rows;
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const SidebarVisibleRow &candidate) { return candidate.row == row; });
    if (found == rows.end())
        return std::nullopt;
    return m_offsets[size_t(*segment)] + qsizetype(found - rows.begin());
}

std::optional<qsizetype> SidebarRowIndex::firstOfGroup(const SidebarGroup &group, bool header) const
{
    const std::optional<qsizetype> segment = segmentOf(group);
    if (!segment)
        return std::nullopt;
    const std::vector<SidebarVisibleRow> &rows = m_segments[size_t(*segment)].rows;
    // The group is compared as well as the header flag, since the library's segment can hold rows
    // of several groups.
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const SidebarVisibleRow &row) {
        return row.isGroupHeader == header && row.group == group;
    });
    if (found == rows.end())
        return std::nullopt;
    return m_offsets[size_t(*segment)] + qsizetype(found - rows.begin());
}

void SidebarRowIndex::setLibraryRows(std::vector<SidebarVisibleRow> rows)
{
    Segment &library = m_segments.front();
    library.rows = std::move(rows);
    // Only this serial changes; the courses behind it may move to other positions but keep theirs.
    library.serial = ++m_lastSerial;
    placeSegmentsFrom(0);
}

void SidebarRowIndex::setCourseRows(qsizetype segment, std::vector<SidebarVisibleRow> rows)
{
    Segment &course = m_segments[size_t(segment)];
    course.rows = std::move(rows);
    course.serial = ++m_lastSerial;
    placeSegmentsFrom(segment);
}

std::vector<SidebarRowIndex::Segment> SidebarRowIndex::takeCourses()
{
    // The segments leave with their serials, so those handed back untouched still count as
    // unchanged. Until setCourses() runs, the index is a consistent list of the library's rows
    // alone.
    std::vector<Segment> courses(std::make_move_iterator(m_segments.begin() + 1),
                                 std::make_move_iterator(m_segments.end()));
    m_segments.resize(1);
    m_courseSegments.clear();
    m_listsACourseTwice = false;
    placeSegmentsFrom(0);
    return courses;
}

void SidebarRowIndex::setCourses(std::vector<Segment> courses)
{
    m_segments.resize(1);
    m_segments.reserve(courses.size() + 1);
    for (Segment &course : courses) {
        // A caller that changes a taken segment's rows must set its serial to 0, or the change
        // goes unnoticed by whoever compares serials.
        if (course.serial == 0)
            course.serial = ++m_lastSerial;
        m_segments.push_back(std::move(course));
    }
    // The lookup table holds indexes into m_segments, so it is rebuilt whenever the courses are
    // added, removed or reordered.
    indexCourses();
    placeSegmentsFrom(0);
}

void SidebarRowIndex::indexCourses()
{
    m_courseSegments.clear();
    m_courseSegments.reserve(qsizetype(m_segments.size()) - 1);
    m_listsACourseTwice = false;
    for (size_t i = 1; i < m_segments.size(); ++i) {
        // The first listing wins: a key looks for the first match, as the rows are scanned.
        if (m_courseSegments.contains(m_segments[i].courseID))
            m_listsACourseTwice = true;
        else
            m_courseSegments.insert(m_segments[i].courseID, qsizetype(i));
    }
}

// Relies on the offset of the given segment being right already and rewrites those after it. If
// the middle of segments with 2, 2 and 1 rows grows to 3, starting at 1 turns 0, 2, 4, 5 into 0,
// 2, 5, 6.
void SidebarRowIndex::placeSegmentsFrom(qsizetype segment)
{
    m_offsets.resize(m_segments.size() + 1);
    for (size_t i = size_t(segment); i < m_segments.size(); ++i)
        m_offsets[i + 1] = m_offsets[i] + qsizetype(m_segments[i].rows.size());
}

SidebarKeyResult SidebarRowIndex::keyResult(SidebarMoveDirection direction, const std::optional<SidebarRow> &highlight,
                                            const QSet<SidebarGroup> &expandedGroups, bool isSearching) const
{
    const SidebarKeyResult unchanged{highlight, std::nullopt};
    // Leaving on an empty list also keeps the last position at 0 or more, which rowAt(0) and the
    // clamp below need.
    if (isSearching || size() == 0)
        return unchanged;
    const std::optional<qsizetype> at = highlight ? position(*highlight) : std::nullopt;
    const qsizetype last = size() - 1;

    switch (direction) {
    case SidebarMoveDirection::up:
    case SidebarMoveDirection::down: {
        std::optional<qsizetype> base = at;
        if (!base && highlight) {
            if (const std::optional<SidebarGroup> group = groupOfUnlisted(*highlight)) {
                // The step is then taken from the header: with a collapsed course at position 4
                // hiding the highlighted notebook, down goes to 5 and up to 3, if the list reaches
                // that far.
                base = firstOfGroup(*group, true);
            }
        }
        if (!base)
            return {rowAt(0).row, std::nullopt};
        const qsizetype step = direction == SidebarMoveDirection::up ? -1 : 1;
        // The clamp stops at the ends: in a list of 5 rows, down from 4 computes 5 and stays at 4.
        return {rowAt(std::clamp<qsizetype>(*base + step, 0, last)).row, std::nullopt};
    }
    case SidebarMoveDirection::left: {
        if (!at || !rowAt(*at).group)
            return unchanged;
        const SidebarVisibleRow &row = rowAt(*at);
        if (row.isGroupHeader) {
            // Expansion is read from the caller's set, not from the listed rows; the highlight
            // stays on the header while the group collapses.
            if (expandedGroups.contains(*row.group))
                return {highlight, SidebarToggle{*row.group, false}};
            return unchanged;
        }
        if (const std::optional<qsizetype> header = firstOfGroup(*row.group, true))
            return {rowAt(*header).row, std::nullopt};
        return unchanged;
    }
    case SidebarMoveDirection::right: {
        if (!at || !rowAt(*at).group || !rowAt(*at).isGroupHeader)
            return unchanged;
        const SidebarGroup &group = *rowAt(*at).group;
        if (!expandedGroups.contains(group))
            return {highlight, SidebarToggle{group, true}};
        // An expanded group without a listed child leaves the highlight where it is.
        if (const std::optional<qsizetype> child = firstOfGroup(group, false))
            return {rowAt(*child).row, std::nullopt};
        return unchanged;
    }
    }
    return unchanged;
}
