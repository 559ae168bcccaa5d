#pragma once

#include "workbench/SidebarKeyResult.h"
#include "workbench/SidebarVisibleRow.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The sidebar's visible rows in segments a change replaces one at a time: the library's rows
// first, then one segment per course (its header and, when expanded, its notebooks). A row is
// found through its segment, which its identity names (an item or a library route lives in
// the library's, a course's routes in that course's), and the segments' offsets: a key costs
// a few lookups, and a change of one segment costs that segment and an offset per course,
// however long the list.
class SidebarRowIndex final
{
public:
    struct Segment
    {
        // The course's id; empty for the library's segment.
        QString courseID;
        // Given anew whenever the segment is replaced, so that whoever shows the rows can tell
        // which segments changed since it last looked.
        quint64 serial = 0;
        std::vector<SidebarVisibleRow> rows;
    };

    // The library's segment, empty, and no course.
    SidebarRowIndex();
    // `rows` in the order SidebarLayout::visibleRows gives them: a new segment begins at
    // each course's own row.
    explicit SidebarRowIndex(std::vector<SidebarVisibleRow> rows);

    // The course whose segment lists the row: a course's own row's or its notebook's; none
    // for a row of the library's segment.
    [[nodiscard]] static const QString *courseOf(const SidebarRow &row);

    // The library's segment first, then the courses' in their order.
    [[nodiscard]] const std::vector<Segment> &segments() const { return m_segments; }
    [[nodiscard]] qsizetype size() const { return m_offsets.back(); }
    [[nodiscard]] const SidebarVisibleRow &rowAt(qsizetype position) const;
    // The first position of the row; none when it is not listed.
    [[nodiscard]] std::optional<qsizetype> position(const SidebarRow &row) const;
    // The segment of the course's first listing; none when it is not listed.
    [[nodiscard]] std::optional<qsizetype> courseSegment(const QString &courseID) const;
    // Whether a course is listed twice, so that a change of it concerns more than one segment.
    [[nodiscard]] bool listsACourseTwice() const { return m_listsACourseTwice; }

    void setLibraryRows(std::vector<SidebarVisibleRow> rows);
    // Replaces the rows of the course at `segment`, a course's segment.
    void setCourseRows(qsizetype segment, std::vector<SidebarVisibleRow> rows);
    // The courses' segments, taken out to be handed back through setCourses.
    [[nodiscard]] std::vector<Segment> takeCourses();
    // The courses' segments in their order; one with serial 0 is new and gets its own.
    void setCourses(std::vector<Segment> courses);

    // What `direction` does from `highlight`: a search or an empty list change nothing; up
    // and down move by one without wrapping, from the highlight or, when it is not listed,
    // from the header of the group it belongs to, else to the first row; left collapses an
    // expanded header or goes from a child to its header; right expands a collapsed header or
    // goes from an expanded one to its first child.
    [[nodiscard]] SidebarKeyResult keyResult(SidebarMoveDirection direction, const std::optional<SidebarRow> &highlight,
                                             const QSet<SidebarGroup> &expandedGroups, bool isSearching) const;

private:
    // The segment a row or a group of this identity would be listed in.
    [[nodiscard]] std::optional<qsizetype> segmentOf(const SidebarRow &row) const;
    [[nodiscard]] std::optional<qsizetype> segmentOf(const SidebarGroup &group) const;
    // The first position in the group's segment of a row of the group that heads it or not.
    [[nodiscard]] std::optional<qsizetype> firstOfGroup(const SidebarGroup &group, bool header) const;
    void indexCourses();
    void placeSegmentsFrom(qsizetype segment);

    std::vector<Segment> m_segments;
    // Where each segment begins, and after the last, where the list ends.
    std::vector<qsizetype> m_offsets;
    QHash<QString, qsizetype> m_courseSegments;
    bool m_listsACourseTwice = false;
    quint64 m_lastSerial = 0;
};
