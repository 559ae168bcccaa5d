/*
 * Exercises the navigation state as a plain value: the open route, the detail pages stacked on it,
 * the search text, the library selection and the inspector flag. The tests build a starting state,
 * then change a copy or query it, and compare the result with an expected value. Two rules recur.
 * Search text counts after trimming, so white space alone is no search, and the path is read from
 * both ends: its first detail ties to the sidebar row, its last is the page on show. The closing
 * test checks how a ticket captures a serial and the search from such a state.
 */
#include "workbench/MacNavigation.h"
#include "workbench/MacOpenTickets.h"
#include "support/TestStrings.h"
#include "workbench/MacDetailTestSupport.h"

#include <gtest/gtest.h>

namespace {

using MacDetailTest::note;
using MacDetailTest::rec;

// Builds a state from the parts a case cares about. The inspector flag is not a parameter, so it
// keeps its default of true, and a test that needs it off must set it afterwards. The selection is
// not derived from the path either: a case with a path and no fourth argument has an empty
// selection.
MacNavigation at(MacRoute route, QList<MacDetail> path = {}, const char *search = "",
                 std::optional<MacDetail> selection = std::nullopt)
{
    MacNavigation navigation;
    navigation.route = std::move(route);
    navigation.path = std::move(path);
    navigation.searchText = s(search);
    navigation.librarySelection = std::move(selection);
    return navigation;
}

TEST(MacRoute, CourseRoutesCompareBothIdsAndHashAlike)
{
    const MacRoute course = MacRoute::course(s("c1"));
    EXPECT_EQ(course, MacRoute::course(s("c1")));
    EXPECT_NE(course, MacRoute::course(s("c1"), s("n1")));
    EXPECT_NE(MacRoute::course(s("c1"), s("n1")), MacRoute::course(s("c1"), s("n2")));
    // The same notebook id under two courses gives two routes, so a notebook id means nothing
    // without its course id.
    EXPECT_NE(MacRoute::course(s("c1"), s("n1")), MacRoute::course(s("c2"), s("n1")));
    EXPECT_NE(MacRoute::course(s("c1"), s("n1")), MacRoute::live());
    // An empty notebook id is still a notebook.
    EXPECT_NE(course, MacRoute::course(s("c1"), QString()));
    EXPECT_EQ(MacRoute(), MacRoute::live());

    // Seven entries survive only if no two routes compare equal, including the three that share
    // course c1: no notebook, n1 and an empty id. The lookup below uses a freshly built route, so
    // it also needs equal routes to hash alike.
    const QSet<MacRoute> routes{MacRoute::live(),          MacRoute::allRecordings(),   MacRoute::allNotes(),
                                MacRoute::recentlyDeleted(), course,                     MacRoute::course(s("c1"), s("n1")),
                                MacRoute::course(s("c1"), QString())};
    EXPECT_EQ(routes.size(), 7);
    EXPECT_TRUE(routes.contains(MacRoute::course(s("c1"), s("n1"))));

    // The note and the recording share the id n1 on purpose: the kind of detail has to take part
    // in equality, or the set would shrink to two rows.
    const QSet<MacSidebarRow> rows{MacSidebarRow::route(MacRoute::allNotes()), MacSidebarRow::item(note("n1")),
                                   MacSidebarRow::item(rec("n1"))};
    EXPECT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.contains(MacSidebarRow::item(note("n1"))));
    EXPECT_FALSE(rows.contains(MacSidebarRow::route(MacRoute::allRecordings())));
}

TEST(MacNavigation, StartsOnTheLivePageWithTheInspectorShown)
{
    const MacNavigation navigation;
    EXPECT_EQ(navigation.route, MacRoute::live());
    EXPECT_TRUE(navigation.path.isEmpty());
    EXPECT_TRUE(navigation.isInspectorPresented);
    EXPECT_TRUE(navigation.searchText.isEmpty());
    EXPECT_FALSE(navigation.librarySelection);
    EXPECT_TRUE(navigation.isShowingLivePage());
}

// The selection is written when the path was empty and left alone after that, so it keeps naming
// the row the stack was opened from. Pushing the detail already on top changes nothing, while one
// lower down is added again: n1, r1 plus n1 gives n1, r1, n1.
TEST(MacNavigation, PushRecordsTheRowOnlyForTheFirstDetail)
{
    const struct
    {
        const char *name;
        MacNavigation before;
        MacDetail pushed;
        QList<MacDetail> path;
        std::optional<MacDetail> selection;
    } cases[] = {
        {"onto an empty path", at(MacRoute::allRecordings()), rec("r1"), {rec("r1")}, rec("r1")},
        {"onto a path", at(MacRoute::allRecordings(), {rec("r1")}, "", rec("r1")), note("n1"), {rec("r1"), note("n1")},
         rec("r1")},
        {"the page on top again", at(MacRoute::allNotes(), {note("n1")}, "", std::nullopt), note("n1"), {note("n1")},
         std::nullopt},
        {"a page lower in the path", at(MacRoute::allNotes(), {note("n1"), rec("r1")}, "", note("n1")), note("n1"),
         {note("n1"), rec("r1"), note("n1")}, note("n1")},
    };
    for (const auto &c : cases) {
        MacNavigation navigation = c.before;
        navigation.push(c.pushed);
        EXPECT_EQ(navigation.path, c.path) << c.name;
        EXPECT_EQ(navigation.librarySelection, c.selection) << c.name;
        EXPECT_EQ(navigation.route, c.before.route) << c.name;
    }
}

// A route moves to its course when its notebook was listed under that course before and is not
// listed now. Outside a search the path and the selection are cleared with it; during one they
// stay, since the search results remain on show. A course that vanished entirely is treated the
// same way, so c2/n3 becomes c2 even though c2 is gone too.
TEST(MacNavigation, RemovedNotebookFallsBackToItsCourse)
{
    // Shared earlier listing, course id to notebook ids. It has n3 under c2 but not under c1,
    // which is why the route c1/n3 does not count as removed.
    const QHash<QString, QStringList> before{{s("c1"), {s("n1"), s("n2")}}, {s("c2"), {s("n3")}}};
    const struct
    {
        const char *name;
        MacNavigation before;
        QHash<QString, QStringList> current;
        MacNavigation after;
    } cases[] = {
        {"the shown notebook",
         at(MacRoute::course(s("c1"), s("n1")), {rec("r1")}, "", rec("r1")),
         {{s("c1"), {s("n2")}}, {s("c2"), {s("n3")}}},
         at(MacRoute::course(s("c1")))},
        {"the shown notebook while searching",
         at(MacRoute::course(s("c1"), s("n1")), {rec("r1")}, " lecture ", rec("r1")),
         {{s("c1"), {s("n2")}}, {s("c2"), {s("n3")}}},
         at(MacRoute::course(s("c1")), {rec("r1")}, " lecture ", rec("r1"))},
        {"the shown notebook's whole course",
         at(MacRoute::course(s("c2"), s("n3")), {note("x")}, "", note("x")),
         {{s("c1"), {s("n1"), s("n2")}}},
         at(MacRoute::course(s("c2")))},
        {"another notebook",
         at(MacRoute::course(s("c1"), s("n1")), {rec("r1")}, "", rec("r1")),
         {{s("c1"), {s("n1")}}, {s("c2"), {s("n3")}}},
         at(MacRoute::course(s("c1"), s("n1")), {rec("r1")}, "", rec("r1"))},
        {"a notebook of the course page shown",
         at(MacRoute::course(s("c1")), {rec("r1")}, "", rec("r1")),
         {{s("c1"), {}}, {s("c2"), {s("n3")}}},
         at(MacRoute::course(s("c1")), {rec("r1")}, "", rec("r1"))},
        {"a notebook of the same id in another course",
         at(MacRoute::course(s("c1"), s("n3")), {}, "", std::nullopt),
         {{s("c1"), {s("n1"), s("n2")}}},
         at(MacRoute::course(s("c1"), s("n3")))},
        {"nothing, reordered",
         at(MacRoute::course(s("c1"), s("n1")), {rec("r1")}, "", rec("r1")),
         {{s("c1"), {s("n2"), s("n1")}}, {s("c2"), {s("n3")}}},
         at(MacRoute::course(s("c1"), s("n1")), {rec("r1")}, "", rec("r1"))},
        {"a notebook while on All notes",
         at(MacRoute::allNotes(), {note("x")}, "", note("x")),
         {},
         at(MacRoute::allNotes(), {note("x")}, "", note("x"))},
    };
    for (const auto &c : cases) {
        MacNavigation navigation = c.before;
        // Set to the opposite of the default, so that a fallback which rebuilt the state from
        // scratch would fail the comparison by turning the inspector back on.
        navigation.isInspectorPresented = false;
        navigation.dropRemovedNotebooks(before, c.current);
        MacNavigation expected = c.after;
        expected.isInspectorPresented = false;
        EXPECT_EQ(navigation, expected) << c.name;
    }
}

// Both texts are trimmed and then compared with case kept: "week" to "week " leaves the pages
// open, "Week" to "week" closes them. Clearing a search closes them as well, since "week" and ""
// differ.
TEST(MacNavigation, OnlyAChangeOfTheTrimmedSearchClosesTheDetailPages)
{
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
        MacNavigation navigation = at(MacRoute::allNotes(), {note("n1"), rec("r1")}, c.previous, note("n1"));
        // The new text must be in place before the call, which is handed just the previous one and
        // has to read the current one from the state.
        navigation.searchText = s(c.current);
        navigation.searchTextChanged(s(c.previous));
        EXPECT_EQ(navigation.path.isEmpty(), c.closes) << '"' << c.previous << "\" to \"" << c.current << '"';
        EXPECT_EQ(!navigation.librarySelection, c.closes) << '"' << c.previous << "\" to \"" << c.current << '"';
        EXPECT_EQ(navigation.route, MacRoute::allNotes());
    }
}

// The row comes from the first detail of the path, not the top one: r1 with n1 above it still
// highlights r1. The detail must also be of the kind its route lists and be among the visible
// ones; otherwise the highlight falls back to the route's own row. A search highlights nothing.
TEST(MacNavigation, HighlightsTheOpenedRowOnlyWhereItsListIsShown)
{
    // Details the sidebar currently lists; r9 is left out so that one case can open an unlisted
    // recording.
    const QSet<MacDetail> visible{rec("r1"), note("n1")};
    const struct
    {
        const char *name;
        MacNavigation navigation;
        std::optional<MacSidebarRow> row;
    } cases[] = {
        {"searching", at(MacRoute::allRecordings(), {rec("r1")}, "x"), std::nullopt},
        {"a listed recording from All recordings", at(MacRoute::allRecordings(), {rec("r1"), note("n1")}),
         MacSidebarRow::item(rec("r1"))},
        {"a listed note from All notes", at(MacRoute::allNotes(), {note("n1")}), MacSidebarRow::item(note("n1"))},
        {"a recording no longer listed", at(MacRoute::allRecordings(), {rec("r9")}),
         MacSidebarRow::route(MacRoute::allRecordings())},
        {"a note opened on a course page", at(MacRoute::course(s("c1")), {note("n1")}),
         MacSidebarRow::route(MacRoute::course(s("c1")))},
        {"a note opened on All recordings", at(MacRoute::allRecordings(), {note("n1")}),
         MacSidebarRow::route(MacRoute::allRecordings())},
        {"no detail", at(MacRoute::recentlyDeleted(), {}, "  "), MacSidebarRow::route(MacRoute::recentlyDeleted())},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.navigation.highlightedSidebarRow(visible), c.row) << c.name;
}

TEST(MacNavigation, WhatThePageShows)
{
    const std::optional<QString> active = s("live-1");
    const struct
    {
        const char *name;
        MacNavigation navigation;
        bool livePage;
        // Expected id when the live recording may be reported. The top page decides, so a note
        // above r1 yields nothing.
        std::optional<QString> displayedWithLive;
        bool showsNoteN1;
        bool captionsWhileRecording;
        bool captionsIdle;
        bool jumpUnblocked;
        bool jumpBlocked; // both followings on
    } cases[] = {
        {"live page", at(MacRoute::live()), true, active, false, true, false, true, false},
        {"live page, search of spaces", at(MacRoute::live(), {}, " \n "), true, active, false, true, false, true,
         false},
        {"live page, searching", at(MacRoute::live(), {}, "x"), false, std::nullopt, false, false, false, false,
         false},
        {"All recordings", at(MacRoute::allRecordings()), false, std::nullopt, false, false, false, false, false},
        {"a recording", at(MacRoute::allRecordings(), {note("n1"), rec("r1")}), false, s("r1"), false, true, true,
         true, false},
        {"a note over the live page", at(MacRoute::live(), {rec("r1"), note("n1")}), false, std::nullopt, true,
         false, false, false, false},
        {"another note", at(MacRoute::allNotes(), {note("n2")}), false, std::nullopt, false, false, false, false,
         false},
    };
    for (const auto &c : cases) {
        const MacNavigation &n = c.navigation;
        EXPECT_EQ(n.isShowingLivePage(), c.livePage) << c.name;
        EXPECT_EQ(n.displayedRecordingID(true, active), c.displayedWithLive) << c.name;
        // The live recording is reported only when asked for.
        EXPECT_EQ(n.displayedRecordingID(false, active), n.path.isEmpty() ? std::nullopt : c.displayedWithLive)
            << c.name;
        EXPECT_EQ(n.isShowingNote(s("n1")), c.showsNoteN1) << c.name;
        EXPECT_EQ(n.showsCaptions(true), c.captionsWhileRecording) << c.name;
        EXPECT_EQ(n.showsCaptions(false), c.captionsIdle) << c.name;
        EXPECT_EQ(n.captionsCommandAvailable(true, false, false), c.jumpUnblocked) << c.name;
        EXPECT_EQ(n.captionsCommandAvailable(true, true, true), c.jumpBlocked) << c.name;
        // Only the live page depends on a running recording.
        EXPECT_EQ(n.captionsCommandAvailable(false, false, false), c.jumpUnblocked && !n.path.isEmpty()) << c.name;
    }
    // Each page answers to its own following only.
    EXPECT_TRUE(at(MacRoute::live()).captionsCommandAvailable(true, false, true));
    // The second argument is the live page's following and the third the recording page's; a
    // following that is on makes the command unavailable on its own page.
    EXPECT_FALSE(at(MacRoute::live()).captionsCommandAvailable(true, true, false));
    EXPECT_TRUE(at(MacRoute::allRecordings(), {rec("r1")}).captionsCommandAvailable(false, true, false));
    EXPECT_FALSE(at(MacRoute::allRecordings(), {rec("r1")}).captionsCommandAvailable(true, false, true));
    // With nothing recording the live page shows no recording.
    EXPECT_EQ(at(MacRoute::live()).displayedRecordingID(true, std::nullopt), std::nullopt);
}

TEST(MacNavigation, AnimatedLayoutIgnoresTheSelectionAndWhiteSpace)
{
    const MacNavigation base = at(MacRoute::allNotes(), {note("n1")}, "", note("n1"));
    MacNavigation other = base;
    other.librarySelection.reset();
    // Three spaces trim to no search, so with the selection also cleared the layout still equals
    // the base.
    other.searchText = s("   ");
    EXPECT_EQ(other.animatedLayout(), base.animatedLayout());
    other.searchText = s("a");
    EXPECT_TRUE(other.animatedLayout().isSearching);
    EXPECT_NE(other.animatedLayout(), base.animatedLayout());
    // Start again from the base, so the inspector flag is the one difference left to detect.
    other = base;
    other.isInspectorPresented = false;
    EXPECT_NE(other.animatedLayout(), base.animatedLayout());
}

TEST(MacOpenTickets, TicketsStampTheTrimmedSearch)
{
    const MacNavigation navigation = at(MacRoute::allNotes(), {note("n1")}, "  week 3\n", note("n1"));
    const MacOpenTickets::Ticket ticket = MacOpenTickets::Ticket::of(7, navigation);
    EXPECT_EQ(ticket.serial, 7);
    EXPECT_EQ(ticket.searchQuery, s("week 3"));
    // This state has neither the selection nor the surrounding white space, yet the tickets are
    // equal: the serial and the trimmed query match, and the missing selection makes no
    // difference.
    EXPECT_EQ(ticket, MacOpenTickets::Ticket::of(7, at(MacRoute::allNotes(), {note("n1")}, "week 3")));
    EXPECT_NE(ticket, MacOpenTickets::Ticket::of(8, navigation));
    EXPECT_NE(ticket, MacOpenTickets::Ticket::of(7, at(MacRoute::allNotes(), {note("n1")}, "week 4")));
    EXPECT_EQ(MacOpenTickets().latestSerial, 0);
}

} // namespace
