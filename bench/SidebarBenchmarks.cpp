// One main window's sidebar over a large library: 200 courses with 10 notebooks each (2,000),
// 10,000 recordings and 20,000 notes, every course expanded but the one the keys work on, and
// the sidebar's item model attached as a view would have it. Each operation is timed from
// the call to the item model having told its view; goals: at most 4 ms per key or click and
// 8 ms per library change, flat as the library grows. Each runs on the whole library (/1)
// and on a tenth of it (/10).
//
//   SidebarKey/arrow: down then up between a course and its first notebook: the key's result
//     looked up, the navigation moved, the highlight repainted in two rows.
//   SidebarKey/toggle: right then left on a collapsed course: its notebooks flattened in and
//     out of the rows and inserted into or removed from the item model.
//   SidebarClick: a click on one course's row, then on another's.
//   SidebarLibraryChange/recordingAdded: a recording put in front of the library's list and
//     taken out again, in place: the group's first ten compared, its rows edited.
//   SidebarLibraryChange/listedNoteRenamed: one of the first ten notes renamed, in place.
//   SidebarLibraryChange/unlistedNoteRenamed: a note beyond the first ten renamed, which the
//     sidebar does not show: a comparison of ten notes and nothing else.
// The library changes run a fixed number of times: the area's own write, outside the time
// taken, costs far more than the sidebar's share and would make a timed run last hours.
#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "workbench/LibraryRowOpening.h"
#include "workbench/SidebarListModel.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchSidebar.h"

#include <QTemporaryDir>
#include <chrono>
#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

constexpr int fullCourses = 200;
constexpr int notebooksPerCourse = 10;
constexpr int fullRecordings = 10'000;
constexpr int fullNotes = 20'000;

QDateTime benchDate(int i)
{
    return QDateTime(QDate(2025, 1, 1), QTime(9, 0), QTimeZone::utc()).addSecs(qint64(i) * 600);
}

Recording benchRecording(int i)
{
    Recording r;
    r.id = QStringLiteral("r%1").arg(i);
    r.createdAt = benchDate(i);
    r.durationMs = 3'000'000 + i;
    r.targetLanguages = {LanguageCode::mandarin};
    r.courseSpaceId = QStringLiteral("c%1").arg(i % fullCourses);
    r.title = QStringLiteral("Lecture %1: entropy and the second law").arg(i);
    return r;
}

Note benchNote(int i)
{
    Note n;
    n.id = QStringLiteral("n%1").arg(i);
    n.title = QStringLiteral("Reading notes %1").arg(i);
    n.courseSpaceId = QStringLiteral("c%1").arg(i % fullCourses);
    n.notebookId = QStringLiteral("c%1-nb0").arg(i % fullCourses);
    std::vector<RichBlock> blocks = RichTextDocument::emptyBlocks();
    blocks.front().children = {RichInline::textRun(QStringLiteral("Mitosis has four phases; note %1.").arg(i))};
    n.document = RichTextDocument::withBlocks(std::move(blocks));
    n.createdAt = benchDate(i);
    n.updatedAt = benchDate(i);
    return n;
}

// The time from an area's announcement, heard before the sidebar hears it, to the last
// listener after the sidebar and its item model.
struct HandlingTime
{
    using Clock = std::chrono::steady_clock;

    void hearFirst(const WorkbenchStateArea &area)
    {
        QObject::connect(&area, &WorkbenchStateArea::changed, [this] { start = Clock::now(); });
    }
    void hearLast(const WorkbenchStateArea &area)
    {
        QObject::connect(&area, &WorkbenchStateArea::changed, [this] { end = Clock::now(); });
    }
    [[nodiscard]] double seconds() const { return std::chrono::duration<double>(end - start).count(); }

    Clock::time_point start;
    Clock::time_point end;
};

// The library at 1/`divisor` of its full size, in one window.
class SidebarScene
{
public:
    explicit SidebarScene(int divisor)
        : defaults(folder.filePath(QStringLiteral("defaults.json")))
        , preferences(defaults)
        , navigator(library)
    {
        const int courseCount = fullCourses / divisor;
        std::vector<RemoteCourseSpace> courses;
        QHash<QString, std::vector<RemoteNotebook>> notebooks;
        for (int c = 0; c < courseCount; ++c) {
            RemoteCourseSpace course;
            course.id = QStringLiteral("c%1").arg(c);
            course.name = QStringLiteral("Course %1").arg(c);
            courses.push_back(course);
            std::vector<RemoteNotebook> &list = notebooks[course.id];
            for (int n = 0; n < notebooksPerCourse; ++n) {
                RemoteNotebook notebook;
                notebook.id = QStringLiteral("c%1-nb%2").arg(c).arg(n);
                notebook.courseSpaceId = course.id;
                notebook.name = QStringLiteral("Week %1").arg(n + 1);
                list.push_back(notebook);
            }
        }
        library.courseSpaces.set(std::move(courses));
        library.notebooksByCourse.set(std::move(notebooks));
        std::vector<Recording> recordingList;
        recordingList.reserve(size_t(fullRecordings / divisor));
        for (int i = 0; i < fullRecordings / divisor; ++i)
            recordingList.push_back(benchRecording(i));
        recordings.recordings.set(std::move(recordingList));
        std::vector<Note> noteList;
        noteList.reserve(size_t(fullNotes / divisor));
        for (int i = 0; i < fullNotes / divisor; ++i)
            noteList.push_back(benchNote(i));
        notes.notes.set(std::move(noteList));

        for (const WorkbenchStateArea *area : {static_cast<const WorkbenchStateArea *>(&recordings),
                                               static_cast<const WorkbenchStateArea *>(&notes)})
            handling.hearFirst(*area);
        sidebar = std::make_unique<WorkbenchSidebar>(
            recordings, notes, library, preferences, navigator, [this](const WorkbenchDetail &detail) {
                navigator.setNavigation(navigationOpeningDetail(navigator.navigation(), detail, true));
            });
        for (int c = 0; c < courseCount; ++c) {
            if (c != keyCourse(divisor))
                sidebar->setGroupExpanded(SidebarGroup::course(QStringLiteral("c%1").arg(c)), true);
        }
        list = std::make_unique<SidebarListModel>(*sidebar);
        handling.hearLast(recordings);
        handling.hearLast(notes);
    }

    // The course the keys and clicks work on, in the middle of the list; collapsed.
    static int keyCourse(int divisor) { return fullCourses / divisor / 2; }

    void placeAt(WorkbenchRoute route)
    {
        WorkbenchNavigation navigation;
        navigation.route = std::move(route);
        navigator.setNavigation(std::move(navigation));
    }

    void report(benchmark::State &state) const
    {
        state.counters["recordings"] = double(recordings.recordings.get().size());
        state.counters["notes"] = double(notes.notes.get().size());
        state.counters["courses"] = double(library.courseSpaces.get().size());
        state.counters["rows"] = double(list->rowCount());
    }

    QTemporaryDir folder;
    UserDefaults defaults;
    AppPreferences preferences;
    WorkbenchRecordingsState recordings;
    WorkbenchNotesState notes;
    WorkbenchLibraryState library;
    WorkbenchNavigator navigator;
    std::unique_ptr<WorkbenchSidebar> sidebar;
    std::unique_ptr<SidebarListModel> list;
    HandlingTime handling;
};

void SidebarKey_arrow(benchmark::State &state)
{
    const int divisor = int(state.range(0));
    SidebarScene scene(divisor);
    // A course just before the collapsed one, expanded: down goes to its first notebook.
    const QString course = QStringLiteral("c%1").arg(SidebarScene::keyCourse(divisor) - 1);
    scene.placeAt(WorkbenchRoute::course(course));
    bool down = true;
    for (auto _ : state) {
        scene.sidebar->handleMove(down ? SidebarMoveDirection::down : SidebarMoveDirection::up);
        down = !down;
    }
    if (scene.navigator.navigation().route.courseSpaceID() != course)
        state.SkipWithError("the keys left the course");
    scene.report(state);
}

void SidebarKey_toggle(benchmark::State &state)
{
    const int divisor = int(state.range(0));
    SidebarScene scene(divisor);
    const QString course = QStringLiteral("c%1").arg(SidebarScene::keyCourse(divisor));
    scene.placeAt(WorkbenchRoute::course(course));
    bool right = true;
    for (auto _ : state) {
        scene.sidebar->handleMove(right ? SidebarMoveDirection::right : SidebarMoveDirection::left);
        right = !right;
    }
    scene.report(state);
}

void SidebarClick(benchmark::State &state)
{
    const int divisor = int(state.range(0));
    SidebarScene scene(divisor);
    const SidebarRow first = SidebarRow::route(WorkbenchRoute::course(QStringLiteral("c1")));
    const SidebarRow second = SidebarRow::route(
        WorkbenchRoute::course(QStringLiteral("c%1").arg(SidebarScene::keyCourse(divisor))));
    bool toFirst = true;
    for (auto _ : state) {
        scene.sidebar->activate(toFirst ? first : second);
        toFirst = !toFirst;
    }
    scene.report(state);
}

void SidebarLibraryChange_recordingAdded(benchmark::State &state)
{
    SidebarScene scene(int(state.range(0)));
    const Recording fresh = benchRecording(fullRecordings);
    bool add = true;
    for (auto _ : state) {
        scene.recordings.recordings.modify([&](std::vector<Recording> &list) {
            if (add)
                list.insert(list.begin(), fresh);
            else
                list.erase(list.begin());
            return true;
        });
        state.SetIterationTime(scene.handling.seconds());
        add = !add;
    }
    scene.report(state);
}

void renameNote(benchmark::State &state, size_t (*which)(size_t count))
{
    SidebarScene scene(int(state.range(0)));
    const size_t at = which(scene.notes.notes.get().size());
    int serial = 0;
    for (auto _ : state) {
        const QString title = QStringLiteral("Renamed %1").arg(++serial);
        // As the notes model renames a note: in place, without a copy of the list.
        scene.notes.notes.modifyInPlace([&](std::vector<Note> &list) {
            list[at].title = title;
            return true;
        });
        state.SetIterationTime(scene.handling.seconds());
    }
    scene.report(state);
}

void SidebarLibraryChange_listedNoteRenamed(benchmark::State &state)
{
    renameNote(state, [](size_t) { return size_t(3); });
}

void SidebarLibraryChange_unlistedNoteRenamed(benchmark::State &state)
{
    renameNote(state, [](size_t count) { return count / 2; });
}

} // namespace

BENCHMARK(SidebarKey_arrow)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(SidebarKey_toggle)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(SidebarClick)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(SidebarLibraryChange_recordingAdded)->Arg(1)->Arg(10)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(SidebarLibraryChange_listedNoteRenamed)->Arg(1)->Arg(10)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(SidebarLibraryChange_unlistedNoteRenamed)->Arg(1)->Arg(10)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
