/*
 * Checks the workbench's navigation, its routes and its open tickets as plain values, with no
 * window or event loop. A navigation holds a route, a path of details, the search text, the
 * selected list row and the inspector flag. Some of its methods change several of these together,
 * as push, searchTextChanged and dropRemovedNotebooks do; others work out from them what is
 * highlighted, shown or animated. Tables of cases pair a start value with the outcome expected.
 * Search text counts in its trimmed form, so white space alone is no search.
 */
#include "workbench/WorkbenchNavigation.h"
#include "workbench/WorkbenchOpenTickets.h"
#include "support/TestStrings.h"
#include "workbench/WorkbenchDetailTestSupport.h"

#include <gtest/gtest.h>

namespace {

using WorkbenchDetailTest::note;
using WorkbenchDetailTest::rec;

// Builds a navigation in one expression for the tables below. The inspector flag isn't a parameter
// and keeps its default, which is shown, so a test that cares about it sets it afterwards.
WorkbenchNavigation at(WorkbenchRoute route, QList<WorkbenchDetail> path = {}, const char *search = "",
                 std::optional<WorkbenchDetail> selection = std::nullopt)
{
    WorkbenchNavigation navigation;
    navigation.route = std::move(route);
    navigation.path = std::move(path);
    navigation.searchText = s(search);
    navigation.librarySelection = std::move(selection);
    return navigation;
}

TEST(WorkbenchRoute, CourseRoutesCompareBothIdsAndHashAlike)
{
    const WorkbenchRoute course = WorkbenchRoute::course(s("c1"));
    EXPECT_EQ(course, WorkbenchRoute::course(s("c1")));
    // A course page and the page of one of its notebooks are different routes, though the course
    // id is the same.
    EXPECT_NE(course, WorkbenchRoute::course(s("c1"), s("n1")));
    EXPECT_NE(WorkbenchRoute::course(s("c1"), s("n1")), WorkbenchRoute::course(s("c1"), s("n2")));
    EXPECT_NE(WorkbenchRoute::course(s("c1"), s("n1")), WorkbenchRoute::course(s("c2"), s("n1")));
    EXPECT_NE(WorkbenchRoute::course(s("c1"), s("n1")), WorkbenchRoute::live());
    // An empty notebook id is still a notebook.
    EXPECT_NE(course, WorkbenchRoute::course(s("c1"), QString()));
    EXPECT_EQ(WorkbenchRoute(), WorkbenchRoute::live());

    // The set would hold fewer than 7 routes if any two of these compared equal. The last two
    // differ only in the notebook id, "n1" against an empty one.
    const QSet<WorkbenchRoute> routes{WorkbenchRoute::live(),          WorkbenchRoute::allRecordings(),   WorkbenchRoute::allNotes(),
                                WorkbenchRoute::recentlyDeleted(), course,                     WorkbenchRoute::course(s("c1"), s("n1")),
                                WorkbenchRoute::course(s("c1"), QString())};
    EXPECT_EQ(routes.size(), 7);
    // Looked up with a freshly built value, so it is found only if equal routes also hash alike.
    EXPECT_TRUE(routes.contains(WorkbenchRoute::course(s("c1"), s("n1"))));

    // A note and a recording share the id "n1" here and still have to be two rows: the kind of
    // detail counts as well as the id.
    const QSet<SidebarRow> rows{SidebarRow::route(WorkbenchRoute::allNotes()), SidebarRow::item(note("n1")),
                                   SidebarRow::item(rec("n1"))};
    EXPECT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.contains(SidebarRow::item(note("n1"))));
    EXPECT_FALSE(rows.contains(SidebarRow::route(WorkbenchRoute::allRecordings())));
}

TEST(WorkbenchNavigation, StartsOnTheLivePageWithTheInspectorShown)
{
    const WorkbenchNavigation navigation;
    EXPECT_EQ(navigation.route, WorkbenchRoute::live());
    EXPECT_TRUE(navigation.path.isEmpty());
    EXPECT_TRUE(navigation.isInspectorPresented);
    EXPECT_TRUE(navigation.searchText.isEmpty());
    EXPECT_FALSE(navigation.librarySelection);
    EXPECT_TRUE(navigation.isShowingLivePage());
}

TEST(WorkbenchNavigation, PushRecordsTheRowOnlyForTheFirstDetail)
{
    // The selection is set only when the path was empty: pushing n1 onto [r1] leaves r1 selected.
    // A detail already on top isn't pushed again, and a missing selection then stays missing. One
    // lower down is pushed once more: [n1, r1] with n1 becomes [n1, r1, n1].
    const struct
    {
        const char *name;
        WorkbenchNavigation before;
        WorkbenchDetail pushed;
        QList<WorkbenchDetail> path;
        std::optional<WorkbenchDetail> selection;
    } cases[] = {
        {"onto an empty path", at(WorkbenchRoute::allRecordings()), rec("r1"), {rec("r1")}, rec("r1")},
        {"onto a path", at(WorkbenchRoute::allRecordings(), {rec("r1")}, "", rec("r1")), note("n1"), {rec("r1"), note("n1")},
         rec("r1")},
        {"the page on top again", at(WorkbenchRoute::allNotes(), {note("n1")}, "", std::nullopt), note("n1"), {note("n1")},
         std::nullopt},
        {"a page lower in the path", at(WorkbenchRoute::allNotes(), {note("n1"), rec("r1")}, "", note("n1")), note("n1"),
         {note("n1"), rec("r1"), note("n1")}, note("n1")},
    };
    for (const auto &c : cases) {
        // The push works on a copy because the cases are const and the start value is needed again
        // below to check the route.
        WorkbenchNavigation navigation = c.before;
        navigation.push(c.pushed);
        EXPECT_EQ(navigation.path, c.path) << c.name;
        EXPECT_EQ(navigation.librarySelection, c.selection) << c.name;
        EXPECT_EQ(navigation.route, c.before.route) << c.name;
    }
}

TEST(WorkbenchNavigation, RemovedNotebookFallsBackToItsCourse)
{
    // The notebooks of each course before the change. The shown notebook counts as removed if its
    // course listed it here and doesn't list it in the current map, be it that the list got
    // shorter or that the whole course is gone.
    const QHash<QString, QStringList> before{{s("c1"), {s("n1"), s("n2")}}, {s("c2"), {s("n3")}}};
    // When the shown notebook is removed, the route falls back to its course and the path and
    // selection are emptied. During a search the route falls back too, but r1 stays open and
    // selected. The route c1/n3 stays as it is although n3 is gone, because c2 listed n3 and c1
    // never did. A mere change of order removes nothing.
    const struct
    {
        const char *name;
        WorkbenchNavigation before;
        QHash<QString, QStringList> current;
        WorkbenchNavigation after;
    } cases[] = {
        {"the shown notebook",
         at(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")}, "", rec("r1")),
         {{s("c1"), {s("n2")}}, {s("c2"), {s("n3")}}},
         at(WorkbenchRoute::course(s("c1")))},
        {"the shown notebook while searching",
         at(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")}, " lecture ", rec("r1")),
         {{s("c1"), {s("n2")}}, {s("c2"), {s("n3")}}},
         at(WorkbenchRoute::course(s("c1")), {rec("r1")}, " lecture ", rec("r1"))},
        {"the shown notebook's whole course",
         at(WorkbenchRoute::course(s("c2"), s("n3")), {note("x")}, "", note("x")),
         {{s("c1"), {s("n1"), s("n2")}}},
         at(WorkbenchRoute::course(s("c2")))},
        {"another notebook",
         at(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")}, "", rec("r1")),
         {{s("c1"), {s("n1")}}, {s("c2"), {s("n3")}}},
         at(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")}, "", rec("r1"))},
        {"a notebook of the course page shown",
         at(WorkbenchRoute::course(s("c1")), {rec("r1")}, "", rec("r1")),
         {{s("c1"), {}}, {s("c2"), {s("n3")}}},
         at(WorkbenchRoute::course(s("c1")), {rec("r1")}, "", rec("r1"))},
        {"a notebook of the same id in another course",
         at(WorkbenchRoute::course(s("c1"), s("n3")), {}, "", std::nullopt),
         {{s("c1"), {s("n1"), s("n2")}}},
         at(WorkbenchRoute::course(s("c1"), s("n3")))},
        {"nothing, reordered",
         at(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")}, "", rec("r1")),
         {{s("c1"), {s("n2"), s("n1")}}, {s("c2"), {s("n3")}}},
         at(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")}, "", rec("r1"))},
        {"a notebook while on All notes",
         at(WorkbenchRoute::allNotes(), {note("x")}, "", note("x")),
         {},
         at(WorkbenchRoute::allNotes(), {note("x")}, "", note("x"))},
    };
    for (const auto &c : cases) {
        WorkbenchNavigation navigation = c.before;
        // The flag defaults to true. Set to false on both sides, it makes the comparison fail if
        // the method resets it along with the path.
        navigation.isInspectorPresented = false;
        navigation.dropRemovedNotebooks(before, c.current);
        WorkbenchNavigation expected = c.after;
        expected.isInspectorPresented = false;
        EXPECT_EQ(navigation, expected) << c.name;
    }
}

TEST(WorkbenchNavigation, OnlyAChangeOfTheTrimmedSearchClosesTheDetailPages)
{
    // The texts are compared after trimming, so "week" to "week " closes nothing, and neither does
    // two spaces to none. Upper and lower case still differ: "Week" to "week" closes the pages.
    const struct
    {
        const char *previous;
        const char *current;
        bool closes;
    } cases[] = {
        {"", "a", true},       {"week", "week ", false}, {" week\n", "week", false}, {"week", "weeks", true},
        {"week", "", true},    {"  ", "", false},        {"", "\t", false},          {"Week", "week", true},
    };
    for (const auto &c : cases) {
        WorkbenchNavigation navigation = at(WorkbenchRoute::allNotes(), {note("n1"), rec("r1")}, c.previous, note("n1"));
        // The new text is in place before the call. The method gets only the old one and compares
        // it with searchText, so calling it before this assignment would compare the old text with
        // itself.
        navigation.searchText = s(c.current);
        navigation.searchTextChanged(s(c.previous));
        EXPECT_EQ(navigation.path.isEmpty(), c.closes) << '"' << c.previous << "\" to \"" << c.current << '"';
        // Path and selection go together: a selection left behind would belong to a page that is
        // no longer open.
        EXPECT_EQ(!navigation.librarySelection, c.closes) << '"' << c.previous << "\" to \"" << c.current << '"';
        EXPECT_EQ(navigation.route, WorkbenchRoute::allNotes());
    }
}

TEST(WorkbenchNavigation, HighlightsTheOpenedRowOnlyWhereItsListIsShown)
{
    // The details the sidebar lists at the moment. r9 isn't among them, so a recording opened
    // under that id has no row of its own to highlight.
    const QSet<WorkbenchDetail> visible{rec("r1"), note("n1")};
    // A detail's own row is highlighted only if it is listed and its kind fits the route: n1 is
    // listed, but on All recordings the route's row is marked instead. With r1 opened first and n1
    // over it, r1 stays marked. A search marks no row at all, while one of spaces only doesn't
    // count as a search.
    const struct
    {
        const char *name;
        WorkbenchNavigation navigation;
        std::optional<SidebarRow> row;
    } cases[] = {
        {"searching", at(WorkbenchRoute::allRecordings(), {rec("r1")}, "x"), std::nullopt},
        {"a listed recording from All recordings", at(WorkbenchRoute::allRecordings(), {rec("r1"), note("n1")}),
         SidebarRow::item(rec("r1"))},
        {"a listed note from All notes", at(WorkbenchRoute::allNotes(), {note("n1")}), SidebarRow::item(note("n1"))},
        {"a recording no longer listed", at(WorkbenchRoute::allRecordings(), {rec("r9")}),
         SidebarRow::route(WorkbenchRoute::allRecordings())},
        {"a note opened on a course page", at(WorkbenchRoute::course(s("c1")), {note("n1")}),
         SidebarRow::route(WorkbenchRoute::course(s("c1")))},
        {"a note opened on All recordings", at(WorkbenchRoute::allRecordings(), {note("n1")}),
         SidebarRow::route(WorkbenchRoute::allRecordings())},
        {"no detail", at(WorkbenchRoute::recentlyDeleted(), {}, "  "), SidebarRow::route(WorkbenchRoute::recentlyDeleted())},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.navigation.highlightedSidebarRow(visible), c.row) << c.name;
}

TEST(WorkbenchNavigation, WhatThePageShows)
{
    // The id of the recording in progress, which the live page is expected to report as its own.
    const std::optional<QString> active = s("live-1");
    // The page on top decides: the last detail of the path, or the route when the path is empty.
    // With [n1, r1] the recording r1 is shown; with [r1, n1] the note covers it, and there is
    // neither a recording id nor captions. Searching with an empty path hides the live page, so
    // its captions go too.
    const struct
    {
        const char *name;
        WorkbenchNavigation navigation;
        bool livePage;
        std::optional<QString> displayedWithLive;
        bool showsNoteN1;
        bool captionsWhileRecording;
        bool captionsIdle;
        bool jumpUnblocked;
        bool jumpBlocked; // both followings on
    } cases[] = {
        {"live page", at(WorkbenchRoute::live()), true, active, false, true, false, true, false},
        {"live page, search of spaces", at(WorkbenchRoute::live(), {}, " \n "), true, active, false, true, false, true,
         false},
        {"live page, searching", at(WorkbenchRoute::live(), {}, "x"), false, std::nullopt, false, false, false, false,
         false},
        {"All recordings", at(WorkbenchRoute::allRecordings()), false, std::nullopt, false, false, false, false, false},
        {"a recording", at(WorkbenchRoute::allRecordings(), {note("n1"), rec("r1")}), false, s("r1"), false, true, true,
         true, false},
        {"a note over the live page", at(WorkbenchRoute::live(), {rec("r1"), note("n1")}), false, std::nullopt, true,
         false, false, false, false},
        {"another note", at(WorkbenchRoute::allNotes(), {note("n2")}), false, std::nullopt, false, false, false, false,
         false},
    };
    for (const auto &c : cases) {
        const WorkbenchNavigation &n = c.navigation;
        EXPECT_EQ(n.isShowingLivePage(), c.livePage) << c.name;
        EXPECT_EQ(n.displayedRecordingID(true, active), c.displayedWithLive) << c.name;
        // The live recording is reported only when asked for.
        EXPECT_EQ(n.displayedRecordingID(false, active), n.path.isEmpty() ? std::nullopt : c.displayedWithLive)
            << c.name;
        EXPECT_EQ(n.isShowingNote(s("n1")), c.showsNoteN1) << c.name;
        // The live page has captions only while something is being recorded; a recording's page
        // has them either way.
        EXPECT_EQ(n.showsCaptions(true), c.captionsWhileRecording) << c.name;
        EXPECT_EQ(n.showsCaptions(false), c.captionsIdle) << c.name;
        // The arguments are, in order, whether a recording is running, whether the live page is
        // following and whether a recording's page is following.
        EXPECT_EQ(n.captionsCommandAvailable(true, false, false), c.jumpUnblocked) << c.name;
        // With both followings on, the command is unavailable on either kind of page, so the
        // expected value is false in every row.
        EXPECT_EQ(n.captionsCommandAvailable(true, true, true), c.jumpBlocked) << c.name;
        // Only the live page depends on a running recording.
        EXPECT_EQ(n.captionsCommandAvailable(false, false, false), c.jumpUnblocked && !n.path.isEmpty()) << c.name;
    }
    // Each page answers to its own following only.
    EXPECT_TRUE(at(WorkbenchRoute::live()).captionsCommandAvailable(true, false, true));
    // The live page's own following is the second argument: once on, it takes the command away,
    // although the third is off.
    EXPECT_FALSE(at(WorkbenchRoute::live()).captionsCommandAvailable(true, true, false));
    EXPECT_TRUE(at(WorkbenchRoute::allRecordings(), {rec("r1")}).captionsCommandAvailable(false, true, false));
    // For a recording's page it is the third argument that takes the command away, and the running
    // recording makes no difference.
    EXPECT_FALSE(at(WorkbenchRoute::allRecordings(), {rec("r1")}).captionsCommandAvailable(true, false, true));
    // With nothing recording the live page shows no recording.
    EXPECT_EQ(at(WorkbenchRoute::live()).displayedRecordingID(true, std::nullopt), std::nullopt);
}

TEST(WorkbenchNavigation, AnimatedLayoutIgnoresTheSelectionAndWhiteSpace)
{
    // Has a selection and an empty search, so that both can be changed below and the layout still
    // has to compare equal.
    const WorkbenchNavigation base = at(WorkbenchRoute::allNotes(), {note("n1")}, "", note("n1"));
    WorkbenchNavigation other = base;
    other.librarySelection.reset();
    other.searchText = s("   ");
    EXPECT_EQ(other.animatedLayout(), base.animatedLayout());
    // One real character is enough to count as a search, and it sets the layout apart from the
    // base.
    other.searchText = s("a");
    EXPECT_TRUE(other.animatedLayout().isSearching);
    EXPECT_NE(other.animatedLayout(), base.animatedLayout());
    // Starts again from the base, so that only the inspector differs and not the search left over
    // from above.
    other = base;
    other.isInspectorPresented = false;
    EXPECT_NE(other.animatedLayout(), base.animatedLayout());
}

TEST(WorkbenchOpenTickets, TicketsStampTheTrimmedSearch)
{
    const WorkbenchNavigation navigation = at(WorkbenchRoute::allNotes(), {note("n1")}, "  week 3\n", note("n1"));
    // The ticket takes over the serial it is given and the navigation's search without the white
    // space around it: "  week 3\n" becomes "week 3".
    const WorkbenchOpenTickets::Ticket ticket = WorkbenchOpenTickets::Ticket::of(7, navigation);
    EXPECT_EQ(ticket.serial, 7);
    EXPECT_EQ(ticket.searchQuery, s("week 3"));
    // This navigation has no selection and no white space around its search, and the ticket is
    // still equal, so neither is part of what a ticket compares.
    EXPECT_EQ(ticket, WorkbenchOpenTickets::Ticket::of(7, at(WorkbenchRoute::allNotes(), {note("n1")}, "week 3")));
    // A different serial is enough to make another ticket, even from the very same navigation; the
    // next check does the same with the search.
    EXPECT_NE(ticket, WorkbenchOpenTickets::Ticket::of(8, navigation));
    EXPECT_NE(ticket, WorkbenchOpenTickets::Ticket::of(7, at(WorkbenchRoute::allNotes(), {note("n1")}, "week 4")));
    // The count starts at 0, before any ticket has been issued.
    EXPECT_EQ(WorkbenchOpenTickets().latestSerial, 0);
}

} // namespace
