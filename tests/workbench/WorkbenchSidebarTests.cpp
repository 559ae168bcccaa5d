// A main window's sidebar over real state areas and preferences: what its groups list, which
// groups are expanded and where that is kept, what a click, an arrow key and Return do to the
// window's navigation, and how its item model tells a view of each change.

#include "SidebarTestSupport.h"

#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "workbench/LibraryRowOpening.h"
#include "workbench/SidebarLayout.h"
#include "workbench/SidebarListModel.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchSidebar.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace SidebarTest;

namespace {

// Ids and titles carry the same number, so recordingsNumbered(3) gives r0 to r2, titled "Lecture
// 0" to "Lecture 2", in that order. Tests count rows on this order. The 1'000 given to each one is
// what the sidebar prints as "00:01".
std::vector<Recording> recordingsNumbered(int count, int from = 0)
{
    std::vector<Recording> list;
    for (int i = from; i < from + count; ++i)
        list.push_back(recording(QStringLiteral("r%1").arg(i), 1'000, QStringLiteral("Lecture %1").arg(i)));
    return list;
}

// Ids run from n0. listCourses() also uses n1 and n2, for notebooks, so a note and a notebook can
// share an id within one scene; the rows and details keep them apart by their kind.
std::vector<Note> notesNumbered(int count)
{
    std::vector<Note> list;
    for (int i = 0; i < count; ++i)
        list.push_back(note(QStringLiteral("n%1").arg(i), QStringLiteral("Note %1").arg(i)));
    return list;
}

// One window's sidebar and its item model over fresh areas. Opening an item goes to its list
// and shows it, as the library's opening does.
class SidebarScene
{
public:
    SidebarScene()
        : defaults(dir.filePath(QStringLiteral("defaults.json")))
        , preferences(defaults)
        , navigator(library)
    {
    }

    // Builds the sidebar, then the item model over it, then the tester over the model. State set
    // before this call is what the window starts from, and state set after it reaches the model as
    // a change. The scene keeps ownership of the sidebar, so the returned reference lasts as long
    // as the scene does.
    WorkbenchSidebar &openWindow()
    {
        sidebar = std::make_unique<WorkbenchSidebar>(recordings, notes, library, preferences, navigator,
                                                     [this](const WorkbenchDetail &detail) {
                                                         // Recorded before navigating, so a test can check
                                                         // which detail was handed over separately from where
                                                         // the window went.
                                                         opened.append(detail);
                                                         // The current navigation is read when the item is
                                                         // opened, not when the window is made, so the result
                                                         // builds on whatever the test placed last.
                                                         navigator.setNavigation(navigationOpeningDetail(
                                                             navigator.navigation(), detail, true));
                                                     });
        // The first hook answers whether a rename is open, the second is called to commit one. The
        // sidebar calls the second without a rename being open too, which is why tests see the
        // count rise while renaming is false.
        sidebar->setRenameHooks([this] { return renaming; }, [this] { ++renameCommits; });
        // The model gets the same at(2) on each call. The last test gives its comparison model the
        // same value, so the entries of the two can be compared for equality.
        list = std::make_unique<SidebarListModel>(*sidebar, [] { return at(2); });
        // The tester listens to the model from here on and ends the run as soon as a signal and
        // the model's rows disagree. Each test that opens a window therefore also checks the
        // model's contract, whatever else it expects.
        tester = std::make_unique<QAbstractItemModelTester>(list.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *sidebar;
    }

    // Course c1 "Physics" with notebooks n1 and n2, c2 "History" without any.
    void listCourses()
    {
        // c2 is absent from the notebook map rather than mapped to an empty list. It has nothing
        // to expand, so shown() prints "History" without a triangle, while "Physics" gets one.
        library.courseSpaces.set({courseSpace(s("c1"), s("Physics")), courseSpace(s("c2"), s("History"))});
        library.notebooksByCourse.set(
            {{s("c1"), {notebook(s("n1"), s("c1"), s("Week 1")), notebook(s("n2"), s("c1"), s("Week 2"))}}});
    }

    // Replaces the whole navigation instead of editing it, so nothing of an earlier placement
    // remains: a call without a path or a search clears both.
    void placeAt(WorkbenchRoute route, QList<WorkbenchDetail> path = {}, const char *search = "")
    {
        WorkbenchNavigation navigation;
        navigation.route = std::move(route);
        // The selection is the first detail of the path and has to be taken before the next
        // statement moves the path away.
        navigation.librarySelection = path.isEmpty() ? std::nullopt : std::optional(path.first());
        navigation.path = std::move(path);
        navigation.searchText = s(search);
        navigator.setNavigation(navigation);
    }

    // Each entry's title, indented by its depth, "▸"/"▾" before a header, "*" after the
    // highlighted one and its badge or trailing text in brackets.
    [[nodiscard]] std::vector<std::string> shown() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < list->rowCount(); ++i) {
            const QModelIndex index = list->index(i);
            // Two spaces for each level: depth 0 starts with an empty string, and an item of a
            // group, at depth 1, starts with two spaces.
            std::string line(size_t(index.data(SidebarListModel::DepthRole).toInt()) * 2, ' ');
            // A group without items does not count as a header here and gets no triangle. In an
            // empty library the row is plain "All recordings", even though the group itself is
            // still marked as expanded.
            if (index.data(SidebarListModel::IsGroupHeaderRole).toBool())
                line += index.data(SidebarListModel::IsExpandedRole).toBool() ? "▾ " : "▸ ";
            if (index.data(SidebarListModel::KindRole).toInt() == int(SidebarListModel::EntryKind::sectionHeader))
                line += "# ";
            line += index.data(Qt::DisplayRole).toString().toStdString();
            // The badge comes before the trailing text, and a role the model gives no value for is
            // left out altogether. A group's count and a recording's length both end up in
            // brackets, as in "▾ All recordings [25]" and "  Lecture 0 [00:01]".
            for (const int role : {int(SidebarListModel::BadgeRole), int(SidebarListModel::TrailingTextRole)}) {
                const QVariant extra = index.data(role);
                if (extra.isValid())
                    line += " [" + extra.toString().toStdString() + "]";
            }
            // Added last, so the star follows the brackets: "▾ All recordings [13] *".
            if (index.data(SidebarListModel::IsSelectedRole).toBool())
                line += " *";
            lines.push_back(line);
        }
        return lines;
    }

    // The order of these members matters. The constructor takes the defaults' file path from dir,
    // the preferences from defaults and the navigator from library. Destruction runs the other
    // way: the tester goes before the model it watches, the model before the sidebar, and the
    // sidebar before the states it was built over.
    QTemporaryDir dir;
    UserDefaults defaults;
    AppPreferences preferences;
    WorkbenchRecordingsState recordings;
    WorkbenchNotesState notes;
    WorkbenchLibraryState library;
    WorkbenchNavigator navigator;
    // Each detail given to the opening callback, oldest first. Clicks on page rows do not add to
    // it.
    QList<WorkbenchDetail> opened;
    bool renaming = false;
    int renameCommits = 0;
    std::unique_ptr<WorkbenchSidebar> sidebar;
    std::unique_ptr<SidebarListModel> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Counts what an item model tells its views.
struct ModelSignals
{
    // Recording starts with construction, so make one right before the change under test. A fresh
    // one in each block keeps the signals of earlier steps out of the result.
    explicit ModelSignals(const QAbstractItemModel &model)
        : inserted(&model, &QAbstractItemModel::rowsInserted)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , moved(&model, &QAbstractItemModel::rowsMoved)
        , changed(&model, &QAbstractItemModel::dataChanged)
        , reset(&model, &QAbstractItemModel::modelReset)
    {
    }

    // "inserted 2-3" for each insertion, and so on, in a fixed order of kinds.
    [[nodiscard]] std::vector<std::string> told() const
    {
        // Lines are grouped by kind and not by the time of the signal, so their order says nothing
        // about which came first. The row numbers are those that held when each signal was sent.
        std::vector<std::string> lines;
        const auto ranges = [&](const QSignalSpy &spy, const char *what) {
            // The row signals carry the parent first, then the first and last row, hence arguments
            // 1 and 2. For a move, these are the rows it took; where they went is not printed.
            for (const QList<QVariant> &call : spy)
                lines.push_back(std::string(what) + " " + std::to_string(call.at(1).toInt()) + "-" +
                                std::to_string(call.at(2).toInt()));
        };
        ranges(removed, "removed");
        ranges(inserted, "inserted");
        ranges(moved, "moved");
        // dataChanged carries two model indexes instead of row numbers, so it cannot go through
        // the helper above.
        for (const QList<QVariant> &call : changed)
            lines.push_back("changed " + std::to_string(call.at(0).toModelIndex().row()) + "-" +
                            std::to_string(call.at(1).toModelIndex().row()));
        // One line however many resets there were.
        if (!reset.isEmpty())
            lines.push_back("reset");
        return lines;
    }

    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy moved;
    QSignalSpy changed;
    QSignalSpy reset;
};

} // namespace

// A fresh navigator stands on the live page, hence the star. Groups without items show neither a
// triangle nor a count, and the Courses header stays even with no course under it.
TEST(WorkbenchSidebarTest, EmptyLibraryShowsTheFixedRowsOnly)
{
    SidebarScene scene;
    scene.openWindow();
    EXPECT_EQ(scene.shown(), (std::vector<std::string>{"Live translation *", "# Library", "All recordings",
                                                       "All notes", "Recently deleted", "# Courses"}));
}

TEST(WorkbenchSidebarTest, GroupsListTheFirstTenWithTheirCountAndShowAll)
{
    struct Case
    {
        int recordings;
        bool showsAll;
    };
    // 25 is past the limit of ten. 10 is exactly at it, where all items fit and no "Show all" row
    // may appear.
    for (const Case c : {Case{25, true}, Case{10, false}}) {
        SCOPED_TRACE(c.recordings);
        SidebarScene scene;
        scene.recordings.recordings.set(recordingsNumbered(c.recordings));
        WorkbenchSidebar &sidebar = scene.openWindow();
        // The group holds the ten items it lists but keeps the full count apart from them; the
        // badge and the "Show all 25" text come from that count.
        EXPECT_EQ(sidebar.recordings().items.size(), 10u);
        EXPECT_EQ(sidebar.recordings().totalCount, c.recordings);
        const std::vector<std::string> shown = scene.shown();
        // Rows 0 and 1 are the live page and the Library header, so the group is row 2 and its ten
        // items are rows 3 to 12. Row 13 is then either "Show all" or the next group.
        EXPECT_EQ(shown[2], "▾ All recordings [" + std::to_string(c.recordings) + "]");
        EXPECT_EQ(shown[3], "  Lecture 0 [00:01]");
        EXPECT_EQ(shown[12], "  Lecture 9 [00:01]");
        EXPECT_EQ(shown[13], c.showsAll ? "  Show all 25" : "All notes");
        if (c.showsAll) {
            EXPECT_EQ(scene.list->index(13).data(SidebarListModel::AccessibilityIdentifierRole).toString(),
                      s("mac-sidebar-show-all-recordings"));
            sidebar.showAll(WorkbenchRoute::allRecordings());
            EXPECT_EQ(scene.navigator.navigation().route, WorkbenchRoute::allRecordings());
        }
    }
}

// The expansion of the two library groups goes through the preferences into the defaults, where
// another window finds it. The expansion of a course lives in the sidebar object alone and starts
// collapsed in each new one.
TEST(WorkbenchSidebarTest, LibraryFlagsAreStoredWhileCoursesExpandForTheWindowOnly)
{
    SidebarScene scene;
    scene.notes.notes.set(notesNumbered(3));
    scene.listCourses();
    WorkbenchSidebar &sidebar = scene.openWindow();
    EXPECT_TRUE(sidebar.isExpanded(SidebarGroup::notes()));

    sidebar.setGroupExpanded(SidebarGroup::notes(), false);
    sidebar.setGroupExpanded(SidebarGroup::course(s("c1")), true);
    EXPECT_EQ(scene.defaults.object(PreferenceKey::allNotesExpanded), QVariant(false));
    // Changing one group writes that group's key and no other. Recordings count as expanded with
    // nothing stored, as the second window shows below.
    EXPECT_FALSE(scene.defaults.contains(PreferenceKey::allRecordingsExpanded));
    EXPECT_EQ(scene.renameCommits, 2); // an expansion commits a pending rename first
    EXPECT_EQ(scene.shown(), (std::vector<std::string>{"Live translation *", "# Library", "All recordings",
                                                       "▸ All notes [3]", "Recently deleted", "# Courses",
                                                       "▾ Physics", "  Week 1", "  Week 2", "History"}));

    // A second window over the same defaults: All notes collapsed, every course collapsed.
    WorkbenchSidebar second(scene.recordings, scene.notes, scene.library, scene.preferences, scene.navigator, {});
    EXPECT_FALSE(second.isExpanded(SidebarGroup::notes()));
    EXPECT_FALSE(second.isExpanded(SidebarGroup::course(s("c1"))));
    // The recordings group is in the set although there are no recordings: the flag is kept apart
    // from whether there is anything to list.
    EXPECT_EQ(second.expandedGroups(), (QSet<SidebarGroup>{SidebarGroup::recordings()}));
}

TEST(WorkbenchSidebarTest, HighlightFollowsTheNavigationAndWhatIsListed)
{
    SidebarScene scene;
    scene.recordings.recordings.set(recordingsNumbered(3));
    scene.listCourses();
    // Set before the window opens, so that r1 has no row of its own at first.
    scene.preferences.setAllRecordingsExpanded(false);
    WorkbenchSidebar &sidebar = scene.openWindow();
    const WorkbenchDetail r1 = WorkbenchDetail::recording(s("r1"));

    // Opened from the All recordings page while the group is collapsed: the group's row;
    // expanding it moves the highlight to the item.
    scene.placeAt(WorkbenchRoute::allRecordings(), {r1});
    // r1 is open but not listed, so the highlight falls back to the row of the group it belongs
    // to.
    EXPECT_EQ(spell(sidebar.highlight()), "allRecordings");
    sidebar.setGroupExpanded(SidebarGroup::recordings(), true);
    EXPECT_EQ(spell(sidebar.highlight()), "rec r1");
    // Live page 0, Library header 1, All recordings 2, r0 3, r1 4.
    EXPECT_EQ(scene.list->position(*sidebar.highlight()), 4);

    // From a course page the course stays highlighted; a search highlights nothing.
    scene.placeAt(WorkbenchRoute::course(s("c1")), {r1});
    // r1 has a visible row at this point, as the group was expanded above. The route still
    // decides: a recording opened from a course page keeps the course highlighted.
    EXPECT_EQ(spell(sidebar.highlight()), "c1");
    scene.navigator.setSearchText(s("cells"));
    EXPECT_EQ(sidebar.highlight(), std::nullopt);
}

TEST(WorkbenchSidebarTest, ClicksAndReturnNavigate)
{
    SidebarScene scene;
    scene.notes.notes.set(notesNumbered(2));
    scene.listCourses();
    scene.preferences.setAllNotesExpanded(false);
    WorkbenchSidebar &sidebar = scene.openWindow();
    QSignalSpy focus(&sidebar, &WorkbenchSidebar::focusRequested);
    const WorkbenchDetail n1 = WorkbenchDetail::note(s("n1"));

    // With All notes collapsed, a note opened from the notes page leaves "All notes"
    // highlighted: a click on it changes nothing, Return goes back to the list.
    scene.placeAt(WorkbenchRoute::allNotes(), {n1});
    // The row is already highlighted, so the path with the open note survives. The click still
    // asks for the keyboard focus and commits a pending rename, which the next checks count.
    sidebar.activate(*row("allNotes"));
    EXPECT_EQ(scene.navigator.navigation().path, QList<WorkbenchDetail>{n1});
    EXPECT_EQ(focus.size(), 1);
    EXPECT_EQ(scene.renameCommits, 1);
    // True means the key was used. Return on the highlighted group row drops the open detail,
    // where the click before it did not.
    EXPECT_TRUE(sidebar.handleReturn());
    EXPECT_TRUE(scene.navigator.navigation().path.isEmpty());

    // A click on another row clears the search and the path and goes to its route.
    scene.placeAt(WorkbenchRoute::allNotes(), {n1}, "  cells ");
    EXPECT_FALSE(sidebar.handleReturn()); // nothing is highlighted while searching
    sidebar.activate(*row("recentlyDeleted"));
    EXPECT_EQ(scene.navigator.navigation().route, WorkbenchRoute::recentlyDeleted());
    EXPECT_TRUE(scene.navigator.navigation().searchText.isEmpty());
    EXPECT_TRUE(scene.navigator.navigation().path.isEmpty());

    // An item row opens through the library, from a course page too.
    sidebar.setGroupExpanded(SidebarGroup::notes(), true);
    scene.placeAt(WorkbenchRoute::course(s("c1")));
    sidebar.activate(*row("note n0"));
    EXPECT_EQ(scene.opened, QList<WorkbenchDetail>{WorkbenchDetail::note(s("n0"))});
    // The highlight leaves the course because the scene's callback navigates to the notes list
    // with n0 open, and n0 is listed there.
    EXPECT_EQ(spell(sidebar.highlight()), "note n0");

    // While a rename is open Return passes on.
    scene.renaming = true;
    // n0 is still highlighted, so it is the open rename alone that makes the sidebar decline the
    // key.
    EXPECT_FALSE(sidebar.handleReturn());
}

TEST(WorkbenchSidebarTest, ArrowKeysMoveTheHighlightAndToggleGroups)
{
    SidebarScene scene;
    scene.recordings.recordings.set(recordingsNumbered(2));
    scene.listCourses();
    WorkbenchSidebar &sidebar = scene.openWindow();

    // From the live page down: All recordings becomes the route.
    sidebar.handleMove(SidebarMoveDirection::down);
    EXPECT_EQ(scene.navigator.navigation().route, WorkbenchRoute::allRecordings());
    // Left collapses the group and leaves the navigation alone.
    sidebar.handleMove(SidebarMoveDirection::left);
    EXPECT_FALSE(sidebar.isExpanded(SidebarGroup::recordings()));
    EXPECT_EQ(scene.navigator.navigation().route, WorkbenchRoute::allRecordings());

    // On Physics: right expands, right again goes to Week 1, left back to Physics.
    scene.placeAt(WorkbenchRoute::course(s("c1")));
    // The first right only opens the group and the second one moves into it, so each press does
    // one thing. Left from a notebook goes to its course and does not collapse it.
    sidebar.handleMove(SidebarMoveDirection::right);
    EXPECT_TRUE(sidebar.isExpanded(SidebarGroup::course(s("c1"))));
    EXPECT_EQ(scene.navigator.navigation().route, WorkbenchRoute::course(s("c1")));
    sidebar.handleMove(SidebarMoveDirection::right);
    EXPECT_EQ(scene.navigator.navigation().route, WorkbenchRoute::course(s("c1"), s("n1")));
    sidebar.handleMove(SidebarMoveDirection::left);
    EXPECT_EQ(scene.navigator.navigation().route, WorkbenchRoute::course(s("c1")));

    // A key that keeps the highlight does not navigate again: the detail stays open.
    const QList<WorkbenchDetail> path{WorkbenchDetail::recording(s("r0"))};
    // The live page is the first row, so up has nowhere to go. Navigating to the same row again
    // would clear the path and close the recording.
    scene.placeAt(WorkbenchRoute::live(), path);
    sidebar.handleMove(SidebarMoveDirection::up);
    EXPECT_EQ(scene.navigator.navigation().path, path);

    // While a rename is open the keys do nothing.
    scene.renaming = true;
    sidebar.handleMove(SidebarMoveDirection::down);
    EXPECT_EQ(scene.navigator.navigation().route, WorkbenchRoute::live());
}

// The blocks below share one scene and run in order, each starting from the rows the one before it
// left. Moving or dropping a block shifts the row numbers the later ones expect.
TEST(WorkbenchSidebarTest, ItemModelTellsOnlyWhatChanged)
{
    SidebarScene scene;
    scene.recordings.recordings.set(recordingsNumbered(12));
    scene.notes.notes.set(notesNumbered(3));
    scene.listCourses();
    WorkbenchSidebar &sidebar = scene.openWindow();
    // 0 live, 1 # Library, 2 All recordings, 3-12 r0-r9, 13 Show all, 14 All notes,
    // 15-17 n0-n2, 18 Recently deleted, 19 # Courses, 20 Physics, 21 History.
    ASSERT_EQ(scene.list->rowCount(), 22);
    QSignalSpy sidebarChanged(&sidebar, &WorkbenchSidebar::changed);

    {
        SCOPED_TRACE("an arrow key repaints the two rows whose highlight changed");
        ModelSignals told(*scene.list);
        sidebar.handleMove(SidebarMoveDirection::down);
        // Row 1, the header between the two, is not touched: the model sends one change for each
        // row and not a range from 0 to 2.
        EXPECT_EQ(told.told(), (std::vector<std::string>{"changed 0-0", "changed 2-2"}));
        // The third argument of dataChanged lists the roles. Naming the selection alone tells a
        // view that texts and badges are as they were.
        EXPECT_EQ(told.changed.at(0).at(2).value<QList<int>>(), QList<int>{SidebarListModel::IsSelectedRole});
    }
    {
        SCOPED_TRACE("expanding a course inserts its notebooks");
        ModelSignals told(*scene.list);
        sidebar.setGroupExpanded(SidebarGroup::course(s("c1")), true);
        // The new rows come right after Physics at 20 and push History from 21 to 23. Physics
        // itself changes because its triangle and its accessibility value do.
        EXPECT_EQ(told.told(), (std::vector<std::string>{"inserted 21-22", "changed 20-20"}));
        EXPECT_EQ(scene.list->index(20).data(SidebarListModel::AccessibilityValueRole).toString(), s("Expanded"));
    }
    {
        SCOPED_TRACE("collapsing All recordings removes its items and its Show all");
        ModelSignals told(*scene.list);
        sidebar.setGroupExpanded(SidebarGroup::recordings(), false);
        // Rows 3 to 12 are the ten items and 13 is "Show all", taken out as one range. The group's
        // own row changes for its triangle.
        EXPECT_EQ(told.told(), (std::vector<std::string>{"removed 3-13", "changed 2-2"}));
        // Puts the rows back for the next block. What the model tells about this is not checked.
        sidebar.setGroupExpanded(SidebarGroup::recordings(), true);
    }
    {
        SCOPED_TRACE("a new recording at the top: its row comes in, the tenth goes out");
        ModelSignals told(*scene.list);
        std::vector<Recording> list = scene.recordings.recordings.get();
        list.insert(list.begin(), recording(s("new"), 2'000, s("Fresh")));
        scene.recordings.recordings.set(list);
        // The numbers show that the removal comes first: r9 is at 12 in the old rows and would be
        // at 13 after an insertion at 3. Taking one out and putting one in leaves "Show all" at
        // 13, where its text goes from 12 to 13, as does the badge in row 2.
        EXPECT_EQ(told.told(), (std::vector<std::string>{"removed 12-12", "inserted 3-3", "changed 2-2",
                                                         "changed 13-13"}));
        EXPECT_EQ(scene.shown()[2], "▾ All recordings [13] *");
        EXPECT_EQ(scene.shown()[13], "  Show all 13");
    }
    {
        SCOPED_TRACE("a renamed note repaints its row");
        ModelSignals told(*scene.list);
        std::vector<Note> notes = scene.notes.notes.get();
        notes[1].title = s("Renamed");
        scene.notes.notes.set(notes);
        // All notes is at 14 and n0 at 15, so n1 is at 16. The course expanded earlier lies below
        // the notes and does not shift them.
        EXPECT_EQ(told.told(), (std::vector<std::string>{"changed 16-16"}));
        EXPECT_EQ(scene.list->index(16).data().toString(), s("Renamed"));
    }
    {
        SCOPED_TRACE("a change the sidebar does not show tells nothing");
        // The spy has been collecting since the top of the test, so the signals of the earlier
        // blocks are dropped first.
        sidebarChanged.clear();
        ModelSignals told(*scene.list);
        // The selected recording, the notes' search text and the trash support are parts of the
        // areas that no row shows. Setting them must not reach the views, nor make the sidebar
        // itself send changed().
        scene.recordings.selectedRecordingID.set(s("r3"));
        scene.notes.noteSearchText.set(s("x"));
        scene.library.supportsContainerTrash.set(true);
        EXPECT_TRUE(told.told().empty());
        EXPECT_TRUE(sidebarChanged.isEmpty());
    }
}

TEST(WorkbenchSidebarTest, ItemModelResetsWhenNearlyEverythingChanged)
{
    const auto courses = [](const char *prefix) {
        std::vector<RemoteCourseSpace> list;
        // All courses have the same title and differ in their ids alone, so the model has to see
        // b0 as another row than a0 and cannot match them by text.
        for (int i = 0; i < 10; ++i)
            list.push_back(courseSpace(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i), s("Course")));
        return list;
    };
    SidebarScene scene;
    scene.library.courseSpaces.set(courses("a"));
    scene.openWindow();
    ModelSignals told(*scene.list);
    scene.library.courseSpaces.set(courses("b"));
    // Ten of sixteen rows are replaced. One reset takes the place of separate removals and
    // insertions here, where the smaller changes of the test above are told row by row.
    EXPECT_EQ(told.told(), std::vector<std::string>{"reset"});
    // Six fixed rows, the two section headers among them, and ten courses.
    EXPECT_EQ(scene.list->rowCount(), 16);
}

namespace {

// Courses of the given ids, each named "Course " and its id, or "Renamed " and its id.
std::vector<RemoteCourseSpace> coursesOf(const std::vector<const char *> &ids, const char *renamed = nullptr)
{
    std::vector<RemoteCourseSpace> courses;
    // The ids are compared by content, not by pointer. The null check has to come first, because a
    // std::string cannot be made from a null pointer.
    for (const char *id : ids)
        courses.push_back(
            courseSpace(s(id), (renamed && std::string(renamed) == id ? s("Renamed ") : s("Course ")) + s(id)));
    return courses;
}

// The entries a view holds when it follows only what the model told it.
class ModelMirror
{
public:
    // Starts with a copy of the model's entries and from then on edits that copy by the signals
    // alone. A change the model forgets to tell stays out of the copy and shows up when the two
    // are compared. The connected lambdas hold this object's address, so it must not be copied or
    // moved, and the model must not signal after it is gone.
    explicit ModelMirror(const SidebarListModel &model)
        : m_model(model)
        , m_entries(model.entries())
    {
        // Reads the new entries from the model during the signal, so the model must already hold
        // them by then. Going upwards keeps each position valid, since the rows before it are
        // already in place.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            for (int i = first; i <= last; ++i)
                m_entries.insert(m_entries.begin() + i, m_model.entry(i));
        });
        // The signal's last row is included in the range while an erase ends before its second
        // iterator, hence the + 1.
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
            m_entries.erase(m_entries.begin() + first, m_entries.begin() + last + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                             std::vector<SidebarListModel::Entry> moved(m_entries.begin() + first,
                                                                        m_entries.begin() + last + 1);
                             m_entries.erase(m_entries.begin() + first, m_entries.begin() + last + 1);
                             // The target row is counted before the move. Moving rows 2-3 down to
                             // 6 erases two entries first, so they go back in at 4. A move upwards
                             // has its target before the erased rows and needs no correction.
                             const int at = to > first ? to - int(moved.size()) : to;
                             m_entries.insert(m_entries.begin() + at, moved.begin(), moved.end());
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             for (int i = topLeft.row(); i <= bottomRight.row(); ++i)
                                 m_entries[size_t(i)] = m_model.entry(i);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { m_entries = m_model.entries(); });
    }

    [[nodiscard]] const std::vector<SidebarListModel::Entry> &entries() const { return m_entries; }

private:
    const SidebarListModel &m_model;
    std::vector<SidebarListModel::Entry> m_entries;
};

// One line per entry, for a readable failure message. It leaves out most of what an entry holds,
// so equal titles do not mean equal entries.
std::vector<std::string> titles(const std::vector<SidebarListModel::Entry> &entries)
{
    std::vector<std::string> lines;
    for (const SidebarListModel::Entry &entry : entries)
        lines.push_back(std::string(size_t(entry.depth) * 2, ' ') + (entry.isExpanded ? "▾ " : "") +
                        entry.title.toStdString());
    return lines;
}

} // namespace

// Runs sequences of small changes and after each one compares three things with a result built
// from nothing: the sidebar's rows, the item model's entries and the copy a view would hold. The
// scene lives through all steps of a case, so a row left wrong by one step is still there to
// disturb the next.
TEST(WorkbenchSidebarTest, ChangesOfOneCourseOrTheLibraryLeaveTheListAsAFreshOne)
{
    using Step = std::function<void(SidebarScene &)>;
    const auto expand = [](const char *course, bool expanded = true) {
        return Step([=](SidebarScene &scene) {
            scene.sidebar->setGroupExpanded(SidebarGroup::course(s(course)), expanded);
        });
    };
    const auto courses = [](std::vector<const char *> ids, const char *renamed = nullptr) {
        return Step([=](SidebarScene &scene) { scene.library.courseSpaces.set(coursesOf(ids, renamed)); });
    };
    const auto notebooksOf = [](const char *course, std::vector<const char *> names) {
        return Step([=](SidebarScene &scene) {
            // Takes the current map, replaces the list of one course and sets the map as a whole,
            // so the other courses keep theirs. Ids join course and name, as in "c2-a", which
            // keeps notebook "a" of c1 and that of c2 apart. The course need not be listed yet: cX
            // gets its notebooks one step before it appears.
            QHash<QString, std::vector<RemoteNotebook>> byCourse = scene.library.notebooksByCourse.get();
            std::vector<RemoteNotebook> &list = byCourse[s(course)];
            list.clear();
            for (const char *name : names)
                list.push_back(notebook(s(course) + u'-' + s(name), s(course), s("Week ") + s(name)));
            scene.library.notebooksByCourse.set(std::move(byCourse));
        });
    };
    // Recordings of c2, whose rows' texts name the course.
    const auto recordings = [](int count) {
        return Step([=](SidebarScene &scene) {
            // Counts around ten matter here: 11 recordings show ten items and a "Show all" row,
            // and 10 show no such row. Each crossing shifts the courses below by one. As the
            // recordings belong to c2, renaming that course also touches rows far above its own.
            std::vector<Recording> list = recordingsNumbered(count);
            for (Recording &recording : list)
                recording.courseSpaceId = s("c2");
            scene.recordings.recordings.set(std::move(list));
        });
    };
    const auto recordingsExpanded = [](bool expanded) {
        return Step(
            [=](SidebarScene &scene) { scene.sidebar->setGroupExpanded(SidebarGroup::recordings(), expanded); });
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
    };
    // Each starts from c1 to c5, c3 without notebooks, the others with two each, every one
    // collapsed, and nine recordings of c2.
    const Case cases[] = {
        {"the first and the last course toggled",
         {expand("c1"), expand("c5"), expand("c1", false), expand("c5", false), expand("c5")}},
        {"a course added, then one removed, between two expanded ones",
         {expand("c2"), expand("c4"), notebooksOf("cX", {"1", "2", "3"}), courses({"c1", "c2", "cX", "c3", "c4", "c5"}),
          expand("cX"), courses({"c1", "c2", "cX", "c4", "c5"}), courses({"c1", "c2", "c4", "c5"})}},
        {"an expanded course renamed, given a notebook and losing one",
         {expand("c2"), courses({"c1", "c2", "c3", "c4", "c5"}, "c2"), notebooksOf("c2", {"a", "c"}),
          notebooksOf("c2", {"c", "a", "d"}), notebooksOf("c3", {"x"}), expand("c3")}},
        {"the recordings' limit crossed and the group folded while courses are expanded",
         {expand("c1"), expand("c5"), recordings(11), recordings(10), recordings(12), recordingsExpanded(false),
          recordings(3), recordingsExpanded(true), recordings(0)}},
        {"expanded courses reordered, the first and last swapped",
         {expand("c1"), expand("c4"), courses({"c5", "c2", "c3", "c4", "c1"}),
          courses({"c4", "c1", "c5", "c2", "c3"})}},
        {"every course replaced, then the former ones back",
         {expand("c2"), courses({"d1", "d2"}), courses({"c1", "c2", "c3", "c4", "c5"})}},
        {"a course listed twice, toggled",
         {courses({"c1", "c2", "c1"}), expand("c1"), expand("c2"), expand("c1", false)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SidebarScene scene;
        scene.library.courseSpaces.set(coursesOf({"c1", "c2", "c3", "c4", "c5"}));
        recordings(9)(scene);
        WorkbenchSidebar &sidebar = scene.openWindow();
        // Set after the window is open, so the starting rows are themselves the result of changes.
        // The notebooks of collapsed courses add no rows yet.
        for (const char *course : {"c1", "c2", "c4", "c5"})
            notebooksOf(course, {"a", "b"})(scene);
        // Made once the starting state is complete, and kept for all steps of the case, so that it
        // has followed each of them.
        const ModelMirror mirror(*scene.list);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("after step " + std::to_string(i + 1));
            c.steps[i](scene);

            // The sidebar's rows as laid out from nothing, and each row found where it is.
            std::vector<SidebarLayout::Course> layout;
            // The input is read back from the sidebar, so this checks how the rows were laid out
            // and not which courses the sidebar knows. A course without an entry in the map gives
            // an empty list, as c3 does at the start.
            for (const RemoteCourseSpace &course : sidebar.courseSpaces()) {
                SidebarLayout::Course entry{course.id, {}};
                for (const RemoteNotebook &notebook : sidebar.notebooksByCourse().value(course.id))
                    entry.notebookIDs.append(notebook.id);
                layout.push_back(entry);
            }
            QSet<QString> expandedCourses;
            // The set also holds the recordings and notes groups, which the layout takes as
            // separate flags below.
            for (const SidebarGroup &group : sidebar.expandedGroups()) {
                if (group.kind == SidebarGroup::Kind::course)
                    expandedCourses.insert(group.courseSpaceID);
            }
            const std::vector<SidebarVisibleRow> fresh = SidebarLayout::visibleRows(
                sidebar.recordings(), sidebar.isExpanded(SidebarGroup::recordings()), sidebar.notes(),
                sidebar.isExpanded(SidebarGroup::notes()), layout, expandedCourses);
            std::vector<SidebarVisibleRow> held;
            for (qsizetype at = 0; at < sidebar.rows().size(); ++at)
                held.push_back(sidebar.rows().rowAt(at));
            EXPECT_EQ(spell(held), spell(fresh));
            for (size_t at = 0; at < fresh.size(); ++at) {
                // A row can occur more than once: with the courses c1, c2, c1 the second c1 must
                // also be found at the place of the first. Searching from the front gives that
                // expected position for both.
                const auto first = std::find(fresh.begin(), fresh.end(), fresh[at]);
                EXPECT_EQ(sidebar.rows().position(fresh[at].row), qsizetype(first - fresh.begin())) << spell(fresh[at]);
            }

            // The item model as made from nothing over the same sidebar, and as its view
            // followed it.
            const SidebarListModel made(sidebar, [] { return at(2); });
            // The titles come first because their difference can be read in a failure. The full
            // comparison after them also covers badges, texts and the other fields.
            EXPECT_EQ(titles(scene.list->entries()), titles(made.entries()));
            EXPECT_TRUE(scene.list->entries() == made.entries());
            EXPECT_TRUE(mirror.entries() == made.entries());
            // Looking a row up by its identity must also agree with the model made from nothing,
            // as the entries can be right while the positions kept for them are stale.
            for (const SidebarVisibleRow &row : fresh)
                EXPECT_EQ(scene.list->position(row.row), made.position(row.row)) << spell(row);
            // The header's position shifts with each row added or removed above it, so it is
            // checked by what stands there.
            EXPECT_EQ(scene.list->entry(scene.list->coursesHeaderPosition()).title, s("Courses"));
        }
    }
}
