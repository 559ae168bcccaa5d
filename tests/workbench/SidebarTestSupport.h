/*
 * Builds model records with fixed defaults and turns sidebar rows into short words and back, so
 * that a test can compare whole lists as text. The spell() overloads build on one another: a list
 * spells its visible rows, and a visible row spells its row and, if it has one, its group. row()
 * reads the same words back into routes and details, but knows no form for groups or the header
 * mark. Nothing here keeps state.
 */
#pragma once

// Records and row spellings shared by the sidebar's tests.

#include "support/TestStrings.h"
#include "workbench/SidebarVisibleRow.h"

#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"

#include <QTimeZone>

#include <string>

namespace SidebarTest {

// The fixed UTC zone makes the instant the same on whatever machine runs the test: at(1) is 1
// March 2025, 09:00.
inline QDateTime at(int day, int hour = 9)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), QTimeZone::utc());
}

// Recordings made here share one creation time, so a test about date order must set createdAt
// itself. Without a title argument the recording has none.
inline Recording recording(const QString &id, qint64 durationMs = 60'000, std::optional<QString> title = std::nullopt)
{
    Recording r;
    r.id = id;
    r.createdAt = at(1);
    r.durationMs = durationMs;
    r.title = std::move(title);
    return r;
}

// The note is filed under c1 and n1 whatever its id; a test that needs another place changes those
// fields afterwards.
inline Note note(const QString &id, const QString &title = QStringLiteral("Reading"))
{
    Note n;
    n.id = id;
    n.title = title;
    n.courseSpaceId = QStringLiteral("c1");
    n.notebookId = QStringLiteral("n1");
    n.createdAt = at(1);
    n.updatedAt = at(1);
    return n;
}

inline RemoteCourseSpace courseSpace(const QString &id, const QString &name)
{
    RemoteCourseSpace c;
    c.id = id;
    c.name = name;
    return c;
}

inline RemoteNotebook notebook(const QString &id, const QString &courseID, const QString &name)
{
    RemoteNotebook n;
    n.id = id;
    n.courseSpaceId = courseID;
    n.name = name;
    return n;
}

// "live", "allRecordings", "allNotes", "recentlyDeleted", "c1", "c1/n1", "rec r1", "note n1".
inline std::string spell(const SidebarRow &row)
{
    if (const auto *detail = std::get_if<WorkbenchDetail>(&row.payload))
        return (detail->kind == WorkbenchDetail::Kind::note ? "note " : "rec ") + detail->id.toStdString();
    // With details handled above, std::get throws if the payload holds something other than a
    // route.
    const WorkbenchRoute &route = std::get<WorkbenchRoute>(row.payload);
    switch (route.kind()) {
    case WorkbenchRoute::Kind::live:
        return "live";
    case WorkbenchRoute::Kind::allRecordings:
        return "allRecordings";
    case WorkbenchRoute::Kind::allNotes:
        return "allNotes";
    case WorkbenchRoute::Kind::recentlyDeleted:
        return "recentlyDeleted";
    case WorkbenchRoute::Kind::course:
        return route.courseSpaceID().toStdString() +
               (route.notebookID() ? "/" + route.notebookID()->toStdString() : std::string());
    }
    // Reached only by a kind the switch does not list. row() would take "?" for a course id.
    return "?";
}

inline std::string spell(const std::optional<SidebarRow> &row)
{
    return row ? spell(*row) : "none";
}

// The inverse of spell().
inline std::optional<SidebarRow> row(const std::string &text)
{
    const QString t = QString::fromStdString(text);
    if (t == u"none")
        return std::nullopt;
    if (t.startsWith(u"rec "))
        return SidebarRow::item(WorkbenchDetail::recording(t.mid(4)));
    if (t.startsWith(u"note "))
        return SidebarRow::item(WorkbenchDetail::note(t.mid(5)));
    if (t == u"live")
        return SidebarRow::route(WorkbenchRoute::live());
    if (t == u"allRecordings")
        return SidebarRow::route(WorkbenchRoute::allRecordings());
    if (t == u"allNotes")
        return SidebarRow::route(WorkbenchRoute::allNotes());
    if (t == u"recentlyDeleted")
        return SidebarRow::route(WorkbenchRoute::recentlyDeleted());
    // The fixed words were tried first, so what is left is a course. In "c1/n1" the slash is at 2:
    // left(2) gives "c1" and mid(3) gives "n1".
    const qsizetype slash = t.indexOf(u'/');
    if (slash < 0)
        return SidebarRow::route(WorkbenchRoute::course(t));
    return SidebarRow::route(WorkbenchRoute::course(t.left(slash), t.mid(slash + 1)));
}

inline std::string spell(const SidebarGroup &group)
{
    switch (group.kind) {
    case SidebarGroup::Kind::recordings:
        return "recordings";
    case SidebarGroup::Kind::notes:
        return "notes";
    case SidebarGroup::Kind::course:
        return "course " + group.courseSpaceID.toStdString();
    }
    return "?";
}

// "+" before a header, the row, then its group in parentheses.
inline std::string spell(const SidebarVisibleRow &row)
{
    // The header row of course c1 in its own group comes out as "+c1 (course c1)".
    return (row.isGroupHeader ? "+" : "") + spell(row.row) + (row.group ? " (" + spell(*row.group) + ")" : "");
}

inline std::vector<std::string> spell(const std::vector<SidebarVisibleRow> &rows)
{
    std::vector<std::string> spelled;
    for (const SidebarVisibleRow &r : rows)
        spelled.push_back(spell(r));
    return spelled;
}

} // namespace SidebarTest
