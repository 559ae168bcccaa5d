// The navigation of a main window over the real model: it stays where the user put it
// through everything the model does, except that a course or notebook that is gone moves
// it to a place that exists.

#include "WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/AuthManagerTestSupport.h"
#include "support/RunCoro.h"
#include "workbench/WorkbenchDetailTestSupport.h"
#include "workbench/WorkbenchNavigator.h"

#include <QJsonObject>
#include <QSignalSpy>

#include <functional>

using namespace WorkbenchTest;

namespace {

using WorkbenchDetailTest::note;
using WorkbenchDetailTest::rec;

// The inspector is hidden throughout, so that a reset to the defaults shows.
WorkbenchNavigation placeAt(WorkbenchRoute route, QList<WorkbenchDetail> path = {}, const char *search = "")
{
    WorkbenchNavigation navigation;
    navigation.route = std::move(route);
    // Reads the path before the next line moves it away; in the other order the selection could
    // come out empty. It is the first page of the path, not the last: {note x, rec r1} selects
    // note x.
    navigation.librarySelection = path.isEmpty() ? std::nullopt : std::optional(path.first());
    navigation.path = std::move(path);
    navigation.searchText = s(search);
    navigation.isInspectorPresented = false;
    return navigation;
}

RemoteCourseSpace course(const char *id, const char *name)
{
    RemoteCourseSpace c;
    c.id = s(id);
    c.name = s(name);
    return c;
}

RemoteNotebook notebook(const char *id, const char *courseID)
{
    RemoteNotebook n;
    n.id = s(id);
    n.courseSpaceId = s(courseID);
    n.name = s(id);
    return n;
}

// Courses c1 (notebooks n1, n2) and c2 (notebook n3).
void listLibrary(WorkbenchModel &m)
{
    // Two separate writes, courses first. In between, c1 can be listed while its notebooks are not
    // yet, and a navigator already standing on c1/n1 has to survive that moment.
    ModelTestAccess::state(m.library()).courseSpaces.set({course("c1", "Physics"), course("c2", "History")});
    ModelTestAccess::state(m.library()).notebooksByCourse.set(
        {{s("c1"), {notebook("n1", "c1"), notebook("n2", "c1")}}, {s("c2"), {notebook("n3", "c2")}}});
}

QString tokenFor(const char *subject)
{
    return AuthTest::jwt(QJsonObject{{QStringLiteral("sub"), s(subject)}});
}

class WorkbenchNavigatorTest : public ModelTest
{
protected:
    // Starts without a token, so that applying one for alice later is a change of owner. The
    // library is filled last, after the account work has run, so a case begins from the listing
    // above.
    WorkbenchModel &signedOutModel()
    {
        WorkbenchModel &m = makeModel();
        runCoro(m.account().applyAccessToken(std::nullopt));
        listLibrary(m);
        return m;
    }
};

// Each row gets its own model and navigator. The whole navigation is compared with the expected
// one, and a row that lists the same place twice thereby also expects no announcement.
TEST_F(WorkbenchNavigatorTest, StaysPutThroughTheModelUntilItsPlaceIsGone)
{
    using Change = std::function<void(WorkbenchModel &)>;
    // Takes away the first notebook of c1, which is n1 because listLibrary puts it there; c1 keeps
    // n2.
    const Change removeNotebookN1 = [](WorkbenchModel &m) {
        ModelTestAccess::state(m.library()).notebooksByCourse.modify([](auto &byCourse) { byCourse[s("c1")].erase(byCourse[s("c1")].begin()); });
    };
    // The course leaves the course list before its notebooks leave theirs. A window on c1/n2 must
    // still reach allRecordings with one announcement, without stopping at the course on the way.
    const Change removeCourseC1 = [](WorkbenchModel &m) {
        ModelTestAccess::state(m.library()).courseSpaces.set({course("c2", "History")});
        ModelTestAccess::state(m.library()).notebooksByCourse.modify([](auto &byCourse) { byCourse.remove(s("c1")); });
    };
    // The window falls back to the nearest place left: from c1/n1 to c1 while that course is
    // listed, and to allRecordings once it is not. Without a search the open pages go with the
    // place; with search text such as "week" the path and the text stay and the route alone moves.
    // The live page stands through a deletion, and allNotes through a new owner.
    const struct
    {
        const char *name;
        WorkbenchNavigation start;
        Change change;
        WorkbenchNavigation after;
    } cases[] = {
        {"the same listing again", placeAt(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")}), listLibrary,
         placeAt(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")})},
        {"notices, errors, recordings, notes and a recording starting",
         placeAt(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1"), note("x")}, "week"),
         [](WorkbenchModel &m) {
             // These writes leave courseSpaces and notebooksByCourse alone, the two values that
             // the deletion rows change. Emptying notes and notebooks while note x is open in n1
             // must not read as a deletion, and selecting r2 must not replace the open r1.
             ModelTestAccess::state(m.library()).libraryNotice.set(s("Moved to Recently Deleted."));
             ModelTestAccess::banner(m.account()).bannerError.set(s("The network connection was lost."));
             ModelTestAccess::state(m.recordings()).recordings.set({RecordingStoreTest::recording(s("r2"))});
             ModelTestAccess::state(m.recordings()).selectedRecordingID.set(s("r2"));
             ModelTestAccess::state(m.notes()).notes.set({});
             ModelTestAccess::state(m.notes()).selectedNoteID.set(s("other"));
             ModelTestAccess::state(m.library()).notebooks.set({});
             ModelTestAccess::session(m.live()).isRecording.set(true);
             ModelTestAccess::session(m.live()).isRecording.set(false);
         },
         placeAt(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1"), note("x")}, "week")},
        {"a course renamed and the courses and notebooks reordered",
         placeAt(WorkbenchRoute::course(s("c1"), s("n2")), {note("x")}),
         [](WorkbenchModel &m) {
             // The same ids in another order, one with another name. Places are compared by id, so
             // c1/n2 stands although n2 moves from index 1 to 0.
             ModelTestAccess::state(m.library()).courseSpaces.set({course("c2", "History"), course("c1", "Physics II")});
             ModelTestAccess::state(m.library()).notebooksByCourse.modify(
                 [](auto &byCourse) { std::swap(byCourse[s("c1")][0], byCourse[s("c1")][1]); });
         },
         placeAt(WorkbenchRoute::course(s("c1"), s("n2")), {note("x")})},
        {"another notebook deleted", placeAt(WorkbenchRoute::course(s("c1"), s("n2")), {note("x")}), removeNotebookN1,
         placeAt(WorkbenchRoute::course(s("c1"), s("n2")), {note("x")})},
        {"the shown notebook deleted", placeAt(WorkbenchRoute::course(s("c1"), s("n1")), {note("x"), rec("r1")}),
         removeNotebookN1, placeAt(WorkbenchRoute::course(s("c1")))},
        {"the shown notebook deleted while searching",
         placeAt(WorkbenchRoute::course(s("c1"), s("n1")), {note("x"), rec("r1")}, "week"), removeNotebookN1,
         placeAt(WorkbenchRoute::course(s("c1")), {note("x"), rec("r1")}, "week")},
        {"the shown course deleted", placeAt(WorkbenchRoute::course(s("c1")), {rec("r1")}), removeCourseC1,
         placeAt(WorkbenchRoute::allRecordings())},
        {"the course of the shown notebook deleted", placeAt(WorkbenchRoute::course(s("c1"), s("n2")), {rec("r1")}),
         removeCourseC1, placeAt(WorkbenchRoute::allRecordings())},
        {"the shown course deleted while searching", placeAt(WorkbenchRoute::course(s("c1")), {rec("r1")}, " x "),
         removeCourseC1, placeAt(WorkbenchRoute::allRecordings(), {rec("r1")}, " x ")},
        {"another course deleted", placeAt(WorkbenchRoute::course(s("c2"), s("n3")), {rec("r1")}), removeCourseC1,
         placeAt(WorkbenchRoute::course(s("c2"), s("n3")), {rec("r1")})},
        {"a course deleted while on the live page", placeAt(WorkbenchRoute::live(), {rec("r1")}), removeCourseC1,
         placeAt(WorkbenchRoute::live(), {rec("r1")})},
        {"another owner signing in", placeAt(WorkbenchRoute::course(s("c2"), s("n3")), {rec("r1")}),
         [](WorkbenchModel &m) { runCoro(m.account().applyAccessToken(tokenFor("alice"))); }, placeAt(WorkbenchRoute::allRecordings())},
        {"another owner signing in while on All notes", placeAt(WorkbenchRoute::allNotes(), {note("x")}),
         [](WorkbenchModel &m) { runCoro(m.account().applyAccessToken(tokenFor("alice"))); },
         placeAt(WorkbenchRoute::allNotes(), {note("x")})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The navigator of the previous round has left its scope by now, so it does not outlive
        // the library state it was built on.
        model.reset();
        WorkbenchModel &m = signedOutModel();
        WorkbenchNavigator navigation(m.library().state());
        navigation.setNavigation(c.start);
        QSignalSpy changes(&navigation, &WorkbenchNavigator::changed);

        c.change(m);
        settle();

        EXPECT_EQ(navigation.navigation(), c.after);
        EXPECT_EQ(changes.size(), c.after == c.start ? 0 : 1) << "one change, and none when nothing moved";
    }
}

// Here the navigator exists before the listing, so c1/n1 is at first a place no list mentions.
// That is no removal: a notebook has to have been listed and then be missing. There is no
// settle(), so a move is expected by the time the write returns.
TEST_F(WorkbenchNavigatorTest, ALibraryListedAfterTheWindowOpenedRemovesNothing)
{
    WorkbenchModel &m = makeModel();
    WorkbenchNavigator navigation(m.library().state());
    navigation.setNavigation(placeAt(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")}));
    listLibrary(m);
    EXPECT_EQ(navigation.navigation(), placeAt(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")}));
    // And what it listed is what a later removal is measured against.
    ModelTestAccess::state(m.library()).notebooksByCourse.modify([](auto &byCourse) { byCourse[s("c1")].pop_back(); });
    EXPECT_EQ(navigation.navigation(), placeAt(WorkbenchRoute::course(s("c1"), s("n1")), {rec("r1")}));
    // c1 keeps its key with an empty list and is still among the courses, so the window falls back
    // to the course and not to allRecordings.
    ModelTestAccess::state(m.library()).notebooksByCourse.modify([](auto &byCourse) { byCourse[s("c1")].clear(); });
    EXPECT_EQ(navigation.navigation(), placeAt(WorkbenchRoute::course(s("c1"))));
}

// Both counts run on through the whole test without a reset, so a step added in the middle shifts
// the expected numbers after it.
TEST_F(WorkbenchNavigatorTest, WritesAnnounceChangesAndLayoutMovesSeparately)
{
    WorkbenchModel &m = makeModel();
    WorkbenchNavigator navigation(m.library().state());
    EXPECT_EQ(navigation.navigation(), WorkbenchNavigation());
    QSignalSpy changes(&navigation, &WorkbenchNavigator::changed);
    QSignalSpy layout(&navigation, &WorkbenchNavigator::layoutChanged);

    navigation.push(rec("r1"));
    EXPECT_EQ(navigation.navigation().librarySelection, rec("r1"));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(layout.size(), 1);

    // Three writes of values already held: r1 is the top page, a new navigation shows the
    // inspector, and a null string equals the empty search text.
    navigation.push(rec("r1")); // already on top
    navigation.setInspectorPresented(true);
    navigation.setSearchText(QString());
    EXPECT_EQ(changes.size(), 1) << "equal writes announce nothing";

    // Surrounding white space keeps the page and moves no column.
    navigation.setSearchText(s("  "));
    // The text is stored with its spaces, hence the second change, but it holds nothing to search
    // for, so the rule that clears the path does not apply until " week " below.
    EXPECT_EQ(navigation.navigation().path, QList<WorkbenchDetail>{rec("r1")});
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(layout.size(), 1);

    navigation.setSearchText(s(" week "));
    EXPECT_TRUE(navigation.navigation().path.isEmpty());
    EXPECT_FALSE(navigation.navigation().librarySelection);
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(layout.size(), 2);

    // A route change with its path, in one assignment: no search rule runs.
    WorkbenchNavigation next = navigation.navigation();
    // Route and text change in a copy of the current value and arrive in one write, which gives
    // one announcement: 3 becomes 4.
    next.route = WorkbenchRoute::recentlyDeleted();
    next.searchText.clear();
    navigation.setNavigation(next);
    EXPECT_EQ(navigation.navigation().route, WorkbenchRoute::recentlyDeleted());
    EXPECT_EQ(changes.size(), 4);

    navigation.setInspectorPresented(false);
    EXPECT_FALSE(navigation.navigation().isInspectorPresented);
    EXPECT_EQ(layout.size(), 4);
}

// An open takes a ticket before its preparation and pushes its page afterwards if the ticket is
// still current. The first half checks that a newer ticket voids an older one, the second what may
// happen in between without voiding it.
TEST_F(WorkbenchNavigatorTest, OnlyTheLatestOpenRequestGoesAhead)
{
    WorkbenchModel &m = makeModel();
    for (const bool laterFinishesFirst : {true, false}) {
        SCOPED_TRACE(laterFinishesFirst ? "the later request finishes first" : "the earlier request finishes first");
        WorkbenchNavigator navigation(m.library().state());
        navigation.setNavigation(placeAt(WorkbenchRoute::allRecordings()));
        const WorkbenchOpenTickets::Ticket first = navigation.takeOpenTicket();
        const WorkbenchOpenTickets::Ticket second = navigation.takeOpenTicket();
        EXPECT_EQ(second.serial, first.serial + 1);

        // What an open does once its preparation is done.
        const auto finish = [&navigation](const WorkbenchOpenTickets::Ticket &ticket, const WorkbenchDetail &detail) {
            // The check comes right before the push, after the wait. If the later request finishes
            // first, it pushes r2 and the earlier is refused; if the earlier finishes first, it is
            // refused already, because taking the second ticket voided it.
            if (navigation.isCurrent(ticket))
                navigation.push(detail);
        };
        if (laterFinishesFirst) {
            finish(second, rec("r2"));
            finish(first, rec("r1"));
        } else {
            finish(first, rec("r1"));
            finish(second, rec("r2"));
        }
        EXPECT_EQ(navigation.navigation().path, QList<WorkbenchDetail>{rec("r2")});
    }

    WorkbenchNavigator navigation(m.library().state());
    navigation.setNavigation(placeAt(WorkbenchRoute::allNotes(), {}, "week"));
    const struct
    {
        const char *name;
        std::function<void()> meanwhile;
        bool goesAhead;
    } cases[] = {
        {"nothing", [] {}, true},
        {"white space added to the search", [&] { navigation.setSearchText(s(" week ")); }, true},
        {"the inspector toggled", [&] { navigation.setInspectorPresented(true); }, true},
        {"the search changed", [&] { navigation.setSearchText(s("weeks")); }, false},
        {"another page opened", [&] { navigation.push(note("n9")); }, false},
        {"another route", [&] { navigation.setNavigation(placeAt(WorkbenchRoute::allRecordings(), {}, "week")); }, false},
    };
    for (const auto &c : cases) {
        // Undoes what the previous row did. It has to come before the ticket is taken, since a
        // change of route, path or search would void that ticket.
        navigation.setNavigation(placeAt(WorkbenchRoute::allNotes(), {}, "week"));
        const WorkbenchOpenTickets::Ticket ticket = navigation.takeOpenTicket();
        c.meanwhile();
        // White space around the text does not count: " week " equals "week", "weeks" does not.
        // The last row keeps the text and the empty path, so the route alone voids the ticket.
        EXPECT_EQ(navigation.isCurrent(ticket), c.goesAhead) << c.name;
    }
}

} // namespace
