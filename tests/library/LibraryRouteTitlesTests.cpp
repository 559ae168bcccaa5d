// The library pages' titles, and where the window goes when a row opens its item.

#include "workbench/LibraryRouteTitles.h"
#include "workbench/LibraryRowOpening.h"

#include "library/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace LibraryFixtures;

// Compares the results of free functions with expected values built by hand, with no window or
// model behind them. The first test passes a route with the listed courses and notebooks and reads
// back a title and subtitle. The second starts from one navigation in the middle of a search and
// checks the navigation returned for a row opened from a list and from the sidebar.
TEST(LibraryRouteTitlesTest, CoursePagesAreTitledByWhatIsListed)
{
    const std::vector<RemoteCourseSpace> courses = {course("c1", "分子生物学"), course("c2", "History")};
    QHash<QString, std::vector<RemoteNotebook>> notebooks;
    notebooks.insert(QStringLiteral("c1"), {notebook("n1", "c1", "Week One")});
    // The key "gone" has a notebook but no entry in courses, while "c2" is the reverse: a listed
    // course with no key here. Together they show that a notebook's name and its course's name are
    // looked up apart, so one can be missing without the other.
    notebooks.insert(QStringLiteral("gone"), {notebook("n2", "gone", "Orphan")});
    struct Case
    {
        WorkbenchRoute route;
        LibraryPageTitle expected;
    };
    const Case cases[] = {
        {WorkbenchRoute::course(QStringLiteral("c1")), {QStringLiteral("分子生物学"), QString()}},
        {WorkbenchRoute::course(QStringLiteral("c1"), QStringLiteral("n1")),
         {QStringLiteral("Week One"), QStringLiteral("分子生物学")}},
        // The course is not listed (yet).
        {WorkbenchRoute::course(QStringLiteral("unknown")), {QStringLiteral("Course"), QString()}},
        // The notebook's course has no notebooks listed: the course's name alone.
        {WorkbenchRoute::course(QStringLiteral("c2"), QStringLiteral("n1")), {QStringLiteral("History"), QString()}},
        // A notebook whose course is not listed keeps an empty subtitle.
        {WorkbenchRoute::course(QStringLiteral("gone"), QStringLiteral("n2")), {QStringLiteral("Orphan"), QString()}},
        {WorkbenchRoute::allRecordings(), {QStringLiteral("All recordings"), QString()}},
        {WorkbenchRoute::allNotes(), {QStringLiteral("All notes"), QString()}},
        {WorkbenchRoute::recentlyDeleted(), {}},
    };
    // The whole title is compared, subtitle included. The message prints just the expected title,
    // which is empty for the recently deleted route.
    for (const Case &c : cases)
        EXPECT_EQ(libraryRouteTitle(c.route, courses, notebooks), c.expected) << c.expected.title.toStdString();
    EXPECT_EQ(searchPageTitle(QStringLiteral("cells")),
              (LibraryPageTitle{QStringLiteral("Search"), QStringLiteral("\u201Ccells\u201D")}));
}

TEST(LibraryRowOpeningTest, OpeningPushesTheDetailAndTheSidebarClearsTheSearchFirst)
{
    // One detail is already open and selected, so the checks can tell adding to the path from
    // replacing it.
    WorkbenchNavigation searching;
    searching.route = WorkbenchRoute::course(QStringLiteral("c1"));
    searching.searchText = QStringLiteral("cells");
    searching.path = {WorkbenchDetail::note(QStringLiteral("a"))};
    searching.librarySelection = WorkbenchDetail::note(QStringLiteral("a"));

    // With false the search and route stay, and the recording is added after note "a". The
    // selection remains "a" because the path was not empty.
    const WorkbenchNavigation fromList = navigationOpeningDetail(searching, WorkbenchDetail::recording(QStringLiteral("r")), false);
    EXPECT_EQ(fromList.searchText, "cells");
    EXPECT_EQ(fromList.route, searching.route);
    EXPECT_EQ(fromList.path, (QList<WorkbenchDetail>{WorkbenchDetail::note(QStringLiteral("a")), WorkbenchDetail::recording(QStringLiteral("r"))}));
    EXPECT_EQ(fromList.librarySelection, WorkbenchDetail::note(QStringLiteral("a")));

    struct Case
    {
        WorkbenchDetail detail;
        WorkbenchRoute route;
    };
    for (const Case &c : {Case{WorkbenchDetail::recording(QStringLiteral("r")), WorkbenchRoute::allRecordings()},
                          Case{WorkbenchDetail::note(QStringLiteral("b")), WorkbenchRoute::allNotes()}}) {
        // Both passes start from the same unchanged navigation. With true the route follows the
        // detail's kind: a recording leads to all recordings, a note to all notes.
        const WorkbenchNavigation fromSidebar = navigationOpeningDetail(searching, c.detail, true);
        EXPECT_EQ(fromSidebar.searchText, "");
        EXPECT_EQ(fromSidebar.route, c.route);
        EXPECT_EQ(fromSidebar.path, QList<WorkbenchDetail>{c.detail});
        // The path was emptied first, so the detail also becomes the list's selection.
        EXPECT_EQ(fromSidebar.librarySelection, c.detail);
    }

    // Opening the detail already on top changes nothing.
    EXPECT_EQ(navigationOpeningDetail(fromList, WorkbenchDetail::recording(QStringLiteral("r")), false), fromList);
}
