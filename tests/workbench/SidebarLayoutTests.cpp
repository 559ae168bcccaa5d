// The sidebar's pure rules: what an item row says, how the groups and courses flatten into
// the rows the keys walk, and what each arrow key does there.

#include "SidebarTestSupport.h"

#include "library/LibraryRowTexts.h"
#include "workbench/SidebarLayout.h"

#include <gtest/gtest.h>

using namespace SidebarTest;

namespace {

// Builds the group with one recording per id. A total left out means the library holds just these;
// recordingsOf({"r1", "r2"}, 25) stands for two listed recordings out of 25.
SidebarDisclosure recordingsOf(std::initializer_list<const char *> ids, qsizetype total = -1)
{
    SidebarDisclosure d{WorkbenchRoute::allRecordings(), {}, 0};
    for (const char *id : ids)
        d.items.push_back(SidebarItem::recording(recording(s(id))));
    // Any negative total selects the item count, so a total of 0 passed on purpose would be kept.
    d.totalCount = total < 0 ? qsizetype(d.items.size()) : total;
    return d;
}

// Has no total to pass: the count is that of the listed notes.
SidebarDisclosure notesOf(std::initializer_list<const char *> ids)
{
    SidebarDisclosure d{WorkbenchRoute::allNotes(), {}, 0};
    for (const char *id : ids)
        d.items.push_back(SidebarItem::note(note(s(id))));
    d.totalCount = qsizetype(d.items.size());
    return d;
}

// c1 without notebooks, c2 with n1 and n2, c3 with n3.
const std::vector<SidebarLayout::Course> threeCourses{
    {s("c1"), {}}, {s("c2"), {s("n1"), s("n2")}}, {s("c3"), {s("n3")}}};

} // namespace

TEST(SidebarItemTest, RowTextsOfNotesAndRecordings)
{
    // The row title takes the present moment as an argument, so the "Today" checked at the end
    // does not depend on the machine's clock.
    const QDateTime now = at(1, 18);
    struct Case
    {
        const char *name;
        SidebarItem item;
        // A note falls back to "Untitled note" only when its title is empty, and a title of three
        // blanks is shown as it is. A recording's title is trimmed, so "  Cells  " becomes
        // "Cells".
        QString title;
        // Notes have none. For recordings it is minutes and seconds from milliseconds, cut and not
        // rounded: 59'999 gives 59 whole seconds, "00:59". Minutes run past 59 without an hour
        // part, so 7'200'000 is 7200 seconds, "120:00". A negative duration counts as zero.
        std::optional<QString> trailing;
        QString identifier;
    };
    const Case cases[] = {
        {"note with a title", SidebarItem::note(note(s("n1"), s("Lab"))), s("Lab"), std::nullopt, s("mac-sidebar-note-n1")},
        {"note without a title", SidebarItem::note(note(s("n2"), QString())), s("Untitled note"), std::nullopt,
         s("mac-sidebar-note-n2")},
        {"note titled with blanks", SidebarItem::note(note(s("n3"), s("   "))), s("   "), std::nullopt,
         s("mac-sidebar-note-n3")},
        {"recording under a minute", SidebarItem::recording(recording(s("r1"), 59'999, s("  Cells  "))), s("Cells"),
         s("00:59"), s("mac-sidebar-recording-r1")},
        {"two-hour recording", SidebarItem::recording(recording(s("r2"), 7'200'000, s("Heat"))), s("Heat"),
         s("120:00"), s("mac-sidebar-recording-r2")},
        {"negative duration", SidebarItem::recording(recording(s("r3"), -5, s("Odd"))), s("Odd"), s("00:00"),
         s("mac-sidebar-recording-r3")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item.title(now), c.title);
        EXPECT_EQ(c.item.trailingText(), c.trailing);
        EXPECT_EQ(c.item.accessibilityIdentifier(), c.identifier);
    }

    // A note is read by its shown title; a recording by its trimmed title and when it was
    // made, or by the date and time alone when it has no title (and its row by its date).
    EXPECT_EQ(SidebarItem::note(note(s("n2"), QString())).accessibilityTitle(), s("Untitled note"));
    // The title is only blanks, so it is empty once trimmed, and what remains to be read is the
    // date and time alone.
    const SidebarItem untitled = SidebarItem::recording(recording(s("r4"), 1'000, s("  ")));
    // Taken from the code instead of being spelled out, so the test does not depend on how the
    // date is formatted. It can be reused for r1 because neither recording is given a date of its
    // own.
    const QString when = untitled.accessibilityTitle();
    EXPECT_FALSE(when.isEmpty());
    EXPECT_EQ(SidebarItem::recording(recording(s("r1"), 1'000, s("  Cells  "))).accessibilityTitle(),
              s("Cells, ") + when);
    EXPECT_TRUE(untitled.title(now).startsWith(s("Today")));
}

TEST(SidebarLayoutTest, DisclosureKeepsRecordingsAndNotesOnly)
{
    // Five rows of five kinds. The notebook and the two trashed rows are dropped, which leaves n1
    // and r1 in the order they came.
    const std::vector<LibraryRow> rows{
        LibraryRow::note(note(s("n1"))),
        LibraryRow::notebook(notebook(s("nb"), s("c1"), s("Week 1"))),
        LibraryRow::recording(recording(s("r1"))),
        LibraryRow::trashedRecording(recording(s("r2"))),
        LibraryRow::trashedNote(note(s("n2"))),
    };
    // The category and the total are stored as passed, not worked out from the rows: the total
    // stays 40 though two items are kept, and the category stays allNotes though one of them is a
    // recording.
    const SidebarDisclosure d = SidebarDisclosure::fromRows(WorkbenchRoute::allNotes(), rows, 40);
    // Has to stop the test on a mismatch, since the next lines index into the items.
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.items[0].id(), WorkbenchDetail::note(s("n1")));
    EXPECT_EQ(d.items[1].id(), WorkbenchDetail::recording(s("r1")));
    EXPECT_EQ(d.totalCount, 40);
    EXPECT_EQ(d.category, WorkbenchRoute::allNotes());
    EXPECT_EQ(SidebarLayout::showAllTitle(25), s("Show all 25"));
}

TEST(SidebarLayoutTest, VisibleRowsOfGroupsAndCourses)
{
    struct Case
    {
        const char *name;
        SidebarDisclosure recordings;
        bool recordingsExpanded;
        SidebarDisclosure notes;
        bool notesExpanded;
        std::vector<SidebarLayout::Course> courses;
        // Only says which courses are open; the order of the rows comes from the course list. In
        // the last case c1 is in the set but has no notebooks, so it stays a plain row.
        QSet<QString> expandedCourses;
        // Rows as spell writes them: "+" marks the header of a group that has children, open or
        // not, and the parentheses name the group the row belongs to. "+c2 (course c2)" is
        // collapsed and "+c3 (course c3)" is open.
        std::vector<std::string> rows;
    };
    // In the last case the total of 25 adds no row: the keys walk only the two listed recordings.
    // Both notebooks of the collapsed c2 are missing, while n3 follows its open course.
    const Case cases[] = {
        {"an empty library: the groups are plain rows even when their flags are on", recordingsOf({}), true,
         notesOf({}), true, {}, {}, {"live", "allRecordings", "allNotes", "recentlyDeleted"}},
        {"collapsed groups that hold items: their headers alone", recordingsOf({"r1", "r2"}), false, notesOf({"n1"}),
         false, {}, {}, {"live", "+allRecordings (recordings)", "+allNotes (notes)", "recentlyDeleted"}},
        {"expanded groups list their items; a course without notebooks is plain, a collapsed one its header",
         recordingsOf({"r1", "r2"}, 25), true, notesOf({"n1"}), true, threeCourses, {s("c3"), s("c1")},
         {"live", "+allRecordings (recordings)", "rec r1 (recordings)", "rec r2 (recordings)", "+allNotes (notes)",
          "note n1 (notes)", "recentlyDeleted", "c1", "+c2 (course c2)", "+c3 (course c3)", "c3/n3 (course c3)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spell(SidebarLayout::visibleRows(c.recordings, c.recordingsExpanded, c.notes, c.notesExpanded,
                                                   c.courses, c.expandedCourses)),
                  c.rows);
    }
    // The extra parentheses are needed because the commas inside braces would otherwise split the
    // macro's arguments.
    EXPECT_EQ(SidebarLayout::visibleDetails(notesOf({"n1", "n2"}).items, true),
              (QSet<WorkbenchDetail>{WorkbenchDetail::note(s("n1")), WorkbenchDetail::note(s("n2"))}));
    EXPECT_TRUE(SidebarLayout::visibleDetails(notesOf({"n1"}).items, false).isEmpty());
}

TEST(SidebarLayoutTest, ArrowKeys)
{
    // live, +allRecordings, rec r1, rec r2, +allNotes (collapsed), recentlyDeleted, c1,
    // +c2 (collapsed), +c3, c3/n3.
    const std::vector<SidebarVisibleRow> rows = SidebarLayout::visibleRows(
        recordingsOf({"r1", "r2"}, 30), true, notesOf({"n1"}), false, threeCourses, {s("c3")});
    // Must agree with the flags the rows above were built with: recordings and c3 open, notes and
    // c2 closed.
    const QSet<SidebarGroup> expanded{SidebarGroup::recordings(), SidebarGroup::course(s("c3"))};
    using D = SidebarMoveDirection;
    struct Case
    {
        const char *name;
        D direction;
        // May name a row that is not in the list, such as "note n9" or "c2/n1"; "none" stands for
        // no highlight.
        std::string highlight;
        std::string result;
        // The group and the state it should take, or nothing. A key that toggles leaves the
        // highlight where it was: left on allRecordings gives that same row and {recordings,
        // false}.
        std::optional<SidebarToggle> toggle = std::nullopt;
        bool searching = false;
    };
    // An unlisted row counts as standing on its group's header. For n9 that is allNotes, between
    // rec r2 and recentlyDeleted, so up gives the first and down the second. For c2/n1 it is c2,
    // so up gives c1. The route c9 has no header in the list, so the first row is taken.
    const Case cases[] = {
        {"up on the first row stays", D::up, "live", "live"},
        {"down on the last row stays", D::down, "c3/n3", "c3/n3"},
        {"down moves by one", D::down, "rec r2", "allNotes"},
        {"no highlight: down takes the first row", D::down, "none", "live"},
        {"no highlight: up takes the first row", D::up, "none", "live"},
        {"an unlisted note moves from its header, down", D::down, "note n9", "recentlyDeleted"},
        {"an unlisted note moves from its header, up", D::up, "note n9", "rec r2"},
        {"an unlisted recording of an expanded group moves from its header", D::down, "rec r11", "rec r1"},
        {"a notebook of a collapsed course moves from the course", D::up, "c2/n1", "c1"},
        {"a route that is not listed and has no group goes to the first row", D::down, "c9", "live"},
        {"left on an expanded header collapses it", D::left, "allRecordings", "allRecordings",
         SidebarToggle{SidebarGroup::recordings(), false}},
        {"left on a collapsed header does nothing", D::left, "allNotes", "allNotes"},
        {"left on a child goes to its header", D::left, "c3/n3", "c3"},
        {"left on a row outside any group does nothing", D::left, "live", "live"},
        {"right on a collapsed header expands it", D::right, "c2", "c2", SidebarToggle{SidebarGroup::course(s("c2")), true}},
        {"right on an expanded header goes to its first child", D::right, "allRecordings", "rec r1"},
        {"right on a child does nothing", D::right, "rec r1", "rec r1"},
        {"right on a plain row does nothing", D::right, "c1", "c1"},
        {"left on an unlisted row does nothing", D::left, "note n9", "note n9"},
        {"a search keeps the highlight for every key", D::right, "c2", "c2", std::nullopt, true},
        {"a search keeps no highlight as it is", D::down, "none", "none", std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows and the open groups are constant, and the outcome comes back as a value, so no
        // case influences the next.
        const SidebarKeyResult result =
            SidebarLayout::keyResult(c.direction, row(c.highlight), rows, expanded, c.searching);
        EXPECT_EQ(spell(result.highlight), c.result);
        EXPECT_EQ(result.toggle, c.toggle);
    }

    // An empty library group is a plain row: no key expands or collapses it.
    const std::vector<SidebarVisibleRow> empty =
        SidebarLayout::visibleRows(recordingsOf({}), true, notesOf({}), true, {}, {});
    // Both groups are flagged as open although neither has items, which shows that the missing
    // children decide and not the flag.
    const QSet<SidebarGroup> flagsOn{SidebarGroup::recordings(), SidebarGroup::notes()};
    for (const D direction : {D::left, D::right}) {
        EXPECT_EQ(SidebarLayout::keyResult(direction, row("allNotes"), empty, flagsOn, false),
                  (SidebarKeyResult{row("allNotes"), std::nullopt}));
    }
    // With no rows at all there is no first row to fall back to, so the highlight stays even
    // though "live" is not listed.
    EXPECT_EQ(SidebarLayout::keyResult(D::down, row("live"), {}, flagsOn, false),
              (SidebarKeyResult{row("live"), std::nullopt}));
}
