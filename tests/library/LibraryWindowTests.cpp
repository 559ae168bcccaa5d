// A main window signed in at the stand-in back end that holds a student's year of lectures:
// twelve courses with three notebooks each, a thousand recordings and two thousand notes.
// The library pages list, search and open what the account holds, and courses and notebooks
// are created and renamed within the names' limits.
#include "captions/LiveCaptionsTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "library/LibraryListView.h"
#include "library/LibraryRoutePage.h"
#include "library/LibrarySearchPage.h"
#include "library/WorkbenchLibraryState.h"
#include "model/LibraryContainerReference.h"
#include "notes/NotePage.h"
#include "notes/WorkbenchNotesState.h"
#include "recordings/RecordingDetailPage.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "standin/StandInLibrarySeed.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "workbench/WorkbenchNavigator.h"
#include "workspace/WorkbenchBannerState.h"

#include <algorithm>
#include <functional>

namespace {

using WorkbenchWindowTest::s;
namespace Seed = StandInLibrarySeed;

// What the seed puts into the account. Set-up waits for exactly these sizes, so a change in the
// seed without a change here ends in a timeout.
constexpr int courseCount = 12;
constexpr int recordingCount = 1000;
constexpr int noteCount = 2000;

class SeededLibraryWindow : public LiveCaptionsTest::LiveCaptionsWindowTest
{
protected:
    QUrl apiBaseURL() const override { return backend.apiBaseURL(); }

    void SetUp() override
    {
        LiveCaptionsWindowTest::SetUp();
        // A fatal assertion in a called function leaves just that function, so set-up has to ask
        // for it and stop by itself. The same holds after `signIn()`.
        if (HasFatalFailure())
            return;
        // Has to come before the sign-in, whose refresh fetches what the account holds at that
        // moment. The state is touched on the server's thread, where requests are answered.
        backend.onServerThread([](StandInServer &, StandInState &state) { Seed::seed(state, s("user-1")); });
        ASSERT_TRUE(waitUntil([&] { return window->hasCompletedInitialLoad(); }));
        signIn();
        ASSERT_FALSE(HasFatalFailure());
        // The sign-in's refresh lists the recordings, the courses with every course's
        // notebooks and the trash listings, and pulls the notes.
        ASSERT_TRUE(waitUntil(
            [&] {
                // The lists are filled by separate requests, so one full list says nothing about
                // the others. `notebooksByCourse` has one entry for each course; its size is the
                // number of courses, not of the 36 notebooks.
                return model().recordings().state().recordings.get().size() == size_t(recordingCount)
                       && model().notes().state().notes.get().size() == size_t(noteCount)
                       && model().library().state().courseSpaces.get().size() == size_t(courseCount)
                       && model().library().state().notebooksByCourse.get().size() == size_t(courseCount)
                       && model().library().state().supportsRecordingTrash.get();
            },
            std::chrono::seconds(60)));
    }

    // Replaces the whole navigation, including any opened details, then sets the search text.
    // Leaving the search out clears the one before. With a text the window shows the search page
    // in place of the route's own, so callers ask `shown` for the matching type.
    void go(WorkbenchRoute route, const QString &search = QString())
    {
        WorkbenchNavigation navigation;
        navigation.route = std::move(route);
        window->navigation().setNavigation(navigation);
        window->navigation().setSearchText(search);
        settle();
    }

    // The page the window shows, brought up to date.
    template <typename Page>
    Page *shown()
    {
        // Null when the window shows a page of another type, so callers assert on the result
        // before they use it.
        auto *page = qobject_cast<Page *>(window->currentPage());
        if (page)
            page->refreshNow();
        // The search's rows come from another thread.
        if constexpr (std::is_same_v<Page, LibrarySearchPage>) {
            // `if constexpr` drops this block for other pages, which need not have `isSearching`.
            if (page) {
                // An ASSERT would not compile here: it returns without a value, and this function
                // returns a pointer.
                EXPECT_TRUE(waitUntil([&] { return !page->isSearching(); }));
            }
        }
        return page;
    }

    // Returns a pointer into `content`, good only as long as that content is neither replaced nor
    // destroyed. Null means there is no such section, which differs from a section without rows.
    [[nodiscard]] static const LibrarySection *section(const LibraryScreenContent &content,
                                                       LibrarySection::Kind kind)
    {
        const auto found = std::find_if(content.sections.begin(), content.sections.end(),
                                        [&](const LibrarySection &each) { return each.kind == kind; });
        return found == content.sections.end() ? nullptr : &*found;
    }

    // Accepts the null of `section` and gives an empty list, so an absent section shows up as a
    // failed comparison instead of a crash.
    [[nodiscard]] static QStringList rowIDs(const LibrarySection *section)
    {
        QStringList ids;
        if (section) {
            for (const LibraryRow &row : section->rows)
                ids << row.id();
        }
        return ids;
    }

    // Builds the row ids a page should show, for example "note-" followed by the note's id. The
    // order of `items` is kept, so comparing the result with `rowIDs` checks order as well as
    // membership. Callers name `Item` explicitly because it cannot be deduced from a lambda passed
    // as a `std::function`.
    template <typename Item>
    [[nodiscard]] static QStringList idsOf(const std::vector<Item> &items, const QString &prefix,
                                           const std::function<bool(const Item &)> &keep)
    {
        QStringList ids;
        for (const Item &item : items) {
            if (keep(item))
                ids << prefix + item.id;
        }
        return ids;
    }

    [[nodiscard]] const std::vector<Recording> &recordings() { return model().recordings().state().recordings.get(); }
    [[nodiscard]] const std::vector<Note> &notes() { return model().notes().state().notes.get(); }

    // The name the stand-in holds for a course or notebook of the account.
    [[nodiscard]] std::optional<QString> nameHeldByStandIn(const QString &id)
    {
        std::optional<QString> name;
        // The lambda writes to a local by reference, so the call has to finish before the function
        // returns. The name is copied out there, as the container belongs to the server's state.
        // An id the account does not hold leaves the result empty.
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            if (const LibraryState::Container *held = state.library.find(s("user-1"), id))
                name = held->name;
        });
        return name;
    }
};

bool containsText(const QString &text, const QString &query)
{
    return text.contains(query, Qt::CaseInsensitive);
}

// One walk through a single window. Every `go` may change the page, so `page` and `search` are
// fetched again after it and checked for null. Expected rows are worked out from the model's lists
// with the test's own filters, not taken from the pages.
TEST_F(SeededLibraryWindow, EveryPageListsSearchesAndOpensWhatTheAccountHolds)
{
    // All recordings: every recording, newest first, with its place named.
    go(WorkbenchRoute::allRecordings());
    auto *page = shown<LibraryRoutePage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), s("All recordings"));
    const LibraryScreenContent &all = page->list()->content();
    EXPECT_TRUE(all.showsContainer);
    const QStringList allRecordings = rowIDs(section(all, LibrarySection::Kind::recordings));
    // Fatal on a mismatch, since `first()` and `last()` need a list that is not empty.
    ASSERT_EQ(allRecordings.size(), recordingCount);
    // The seed numbers recordings from the newest, so index 0 comes first and index 999 last.
    EXPECT_EQ(allRecordings.first(), s("recording-") + Seed::recordingID(0));
    EXPECT_EQ(allRecordings.last(), s("recording-") + Seed::recordingID(recordingCount - 1));
    // Checks the model's own order, on which the comparisons further down rely. Equal times next
    // to each other would pass as well.
    EXPECT_TRUE(std::is_sorted(recordings().begin(), recordings().end(), [](const Recording &a, const Recording &b) {
        return a.createdAt > b.createdAt;
    }));

    // All notes: every note, last edited first.
    go(WorkbenchRoute::allNotes());
    page = shown<LibraryRoutePage>();
    ASSERT_NE(page, nullptr);
    const QStringList allNotes = rowIDs(section(page->list()->content(), LibrarySection::Kind::notes));
    ASSERT_EQ(allNotes.size(), noteCount);
    EXPECT_EQ(allNotes, idsOf<Note>(notes(), s("note-"), [](const Note &) { return true; }));
    EXPECT_TRUE(std::is_sorted(notes().begin(), notes().end(),
                               [](const Note &a, const Note &b) { return a.updatedAt > b.updatedAt; }));

    // Each course: its own recordings and notes, in the library's order, without their place;
    // showing it makes it the course new notes go to.
    for (int c = 0; c < courseCount; ++c) {
        const QString courseID = Seed::courseID(c);
        // Adds the course's name to failures inside the loop, which would otherwise not tell which
        // of the twelve it was.
        SCOPED_TRACE(Seed::courseName(c).toStdString());
        go(WorkbenchRoute::course(courseID));
        page = shown<LibraryRoutePage>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title(), Seed::courseName(c));
        EXPECT_EQ(page->subtitle(), QString());
        const LibraryScreenContent &content = page->list()->content();
        EXPECT_FALSE(content.showsContainer);
        const QStringList courseRecordings = rowIDs(section(content, LibrarySection::Kind::recordings));
        // The recordings are dealt out evenly and the first courses take the remainder: 1000 is 12
        // × 83 + 4, so courses 0 to 3 have 84 and the others 83.
        EXPECT_EQ(courseRecordings.size(), recordingCount / courseCount + (c < recordingCount % courseCount ? 1 : 0));
        EXPECT_EQ(courseRecordings, idsOf<Recording>(recordings(), s("recording-"), [&](const Recording &r) {
                      return r.courseSpaceId == courseID;
                  }));
        const QStringList courseNotes = rowIDs(section(content, LibrarySection::Kind::notes));
        // 2000 is 12 × 166 + 8, so courses 0 to 7 have 167 notes and the others 166.
        EXPECT_EQ(courseNotes.size(), noteCount / courseCount + (c < noteCount % courseCount ? 1 : 0));
        EXPECT_EQ(courseNotes,
                  idsOf<Note>(notes(), s("note-"), [&](const Note &n) { return n.courseSpaceId == courseID; }));
        // Waited for, because the notes' state may follow the page a little later.
        EXPECT_TRUE(waitUntil([&] { return model().notes().state().courseSpaceID.get() == courseID; }));
    }

    // A notebook of the course with the Chinese name: titled by the notebook, under its course.
    const QString cjkCourse = Seed::courseID(courseCount - 1);
    const QString lectures = Seed::notebookID(courseCount - 1, 0);
    go(WorkbenchRoute::course(cjkCourse, lectures));
    page = shown<LibraryRoutePage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), s("Lectures"));
    EXPECT_EQ(page->subtitle(), s("分子生物学"));
    const QStringList notebookRecordings = rowIDs(section(page->list()->content(), LibrarySection::Kind::recordings));
    // Without this, two empty lists would pass the comparison that follows.
    EXPECT_FALSE(notebookRecordings.isEmpty());
    EXPECT_EQ(notebookRecordings, idsOf<Recording>(recordings(), s("recording-"), [&](const Recording &r) {
                  return r.notebookId == lectures;
              }));
    EXPECT_TRUE(waitUntil([&] { return model().notes().state().notebookID.get() == lectures; }));

    // The search: a topic finds the recordings titled or tagged with it and the notes that
    // speak of it; a course's name finds its recordings (notes are searched by their own
    // words only); a word nobody used finds nothing.
    go(WorkbenchRoute::allNotes(), s("  Eigenvalues "));
    auto *search = shown<LibrarySearchPage>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->subtitle(), s("\u201CEigenvalues\u201D"));
    const LibraryScreenContent &found = search->list()->content();
    const QString topic = s("eigenvalues");
    const QStringList expectedRecordings = idsOf<Recording>(recordings(), s("recording-"), [&](const Recording &r) {
        // A recording may have no title, so that is checked before the title is read. The keywords
        // are then searched as one text.
        return (r.title && containsText(*r.title, topic)) || containsText(r.keywords.join(u' '), topic);
    });
    ASSERT_FALSE(expectedRecordings.isEmpty());
    EXPECT_EQ(rowIDs(section(found, LibrarySection::Kind::recordings)), expectedRecordings);
    const QStringList expectedNotes = idsOf<Note>(notes(), s("note-"), [&](const Note &n) {
        return containsText(n.title, topic) || containsText(n.plainText, topic);
    });
    ASSERT_FALSE(expectedNotes.isEmpty());
    EXPECT_EQ(rowIDs(section(found, LibrarySection::Kind::notes)), expectedNotes);

    go(WorkbenchRoute::allNotes(), s("分子生物学"));
    search = shown<LibrarySearchPage>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(rowIDs(section(search->list()->content(), LibrarySection::Kind::recordings)),
              idsOf<Recording>(recordings(), s("recording-"),
                               [&](const Recording &r) { return r.courseSpaceId == cjkCourse; }));
    // When only one kind has matches, the other keeps its section, with no rows and a text of its
    // own. When nothing matches at all, as for the next word, the list shows its empty state
    // instead.
    const LibrarySection *noNotes = section(search->list()->content(), LibrarySection::Kind::notes);
    ASSERT_NE(noNotes, nullptr);
    EXPECT_TRUE(noNotes->rows.empty());
    EXPECT_EQ(noNotes->emptyText, s("No matching notes"));

    go(WorkbenchRoute::allNotes(), s("zebrafish"));
    search = shown<LibrarySearchPage>();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->list()->showsEmptyState());

    // Opening: a recording row opens its page, a note row its note.
    go(WorkbenchRoute::allRecordings());
    page = shown<LibraryRoutePage>();
    ASSERT_NE(page, nullptr);
    const QString recordingID = Seed::recordingID(2);
    // Emits the list's signal directly, so this covers the way from the signal to the opened page
    // and not the handling of clicks or keys.
    Q_EMIT page->list()->activated(WorkbenchDetail::recording(recordingID));
    // Both are needed: the path tells that the detail was opened, the current page that the window
    // really shows it.
    ASSERT_TRUE(waitUntil([&] {
        const QList<WorkbenchDetail> &path = window->navigation().navigation().path;
        return !path.isEmpty() && path.last() == WorkbenchDetail::recording(recordingID)
               && window->currentPage() == window->recordingDetailPage();
    }));

    go(WorkbenchRoute::allNotes());
    page = shown<LibraryRoutePage>();
    ASSERT_NE(page, nullptr);
    // Copied, not referenced, because the list of notes may be replaced while the note opens.
    const QString noteID = notes().at(5).id;
    Q_EMIT page->list()->activated(WorkbenchDetail::note(noteID));
    ASSERT_TRUE(waitUntil([&] {
        const QList<WorkbenchDetail> &path = window->navigation().navigation().path;
        return !path.isEmpty() && path.last() == WorkbenchDetail::note(noteID)
               && window->currentPage() == window->notePage();
    }));
    EXPECT_EQ(model().notes().state().selectedNoteID.get(), noteID);
}

TEST_F(SeededLibraryWindow, CoursesAndNotebooksAreCreatedAndRenamedWithinTheNamesLimits)
{
    // A course is made with its name trimmed, filed in name order and opened.
    const std::optional<RemoteCourseSpace> course = runCoro(model().library().createCourseSpace(s("  Neuroscience \n")));
    ASSERT_TRUE(course.has_value());
    EXPECT_EQ(course->name, s("Neuroscience"));
    EXPECT_EQ(nameHeldByStandIn(course->id), s("Neuroscience"));
    const std::vector<RemoteCourseSpace> &courses = model().library().state().courseSpaces.get();
    ASSERT_EQ(courses.size(), size_t(courseCount + 1));
    // Compared in lower case and by the locale's rules, so the new course has to be filed among
    // the seeded ones and not just appended.
    EXPECT_TRUE(std::is_sorted(courses.begin(), courses.end(), [](const RemoteCourseSpace &a, const RemoteCourseSpace &b) {
        return QString::localeAwareCompare(a.name.toLower(), b.name.toLower()) < 0;
    }));
    EXPECT_EQ(model().notes().state().courseSpaceID.get(), course->id);

    // A notebook goes into the course that is open, and new notes go to it.
    const std::optional<RemoteNotebook> notebook = runCoro(model().library().createNotebook(s("Week 1")));
    ASSERT_TRUE(notebook.has_value());
    EXPECT_EQ(notebook->courseSpaceId, course->id);
    EXPECT_EQ(model().notes().state().notebookID.get(), notebook->id);

    // Only spaces: nothing is made and nothing is said.
    EXPECT_FALSE(runCoro(model().library().createCourseSpace(s("   "))).has_value());
    EXPECT_EQ(model().library().state().courseSpaces.get().size(), size_t(courseCount + 1));
    EXPECT_FALSE(model().account().banner().bannerError.get().has_value());

    // Renames: 201 characters are refused with the text, 200 are kept; the course's page
    // follows the new name.
    go(WorkbenchRoute::course(course->id));
    // Refers to the course by id, so the same reference still works after the name has changed.
    const LibraryContainerReference target{LibraryContainerKind::courseSpace, course->id};
    runCoro(model().library().renameContainer(target, QString(201, u'n')));
    EXPECT_EQ(model().account().banner().bannerError.get(), s("Use a name of 200 characters or fewer."));
    EXPECT_EQ(nameHeldByStandIn(course->id), s("Neuroscience"));
    // Clears the refusal's message; otherwise the check after the next rename would find the old
    // error and fail.
    ModelTestAccess::banner(model().account()).bannerError.set(std::nullopt);

    // "Neuroscience " has 13 characters with its space, and 187 more make exactly 200, the longest
    // name allowed.
    const QString longest = s("Neuroscience ") + QString(187, u'x');
    ASSERT_EQ(longest.size(), 200);
    runCoro(model().library().renameContainer(target, longest));
    EXPECT_FALSE(model().account().banner().bannerError.get().has_value());
    EXPECT_EQ(nameHeldByStandIn(course->id), longest);
    EXPECT_EQ(model().notes().state().courseSpaceName.get(), longest);
    // No `go` comes before this: the page opened ahead of the renames must take on the new title
    // by itself.
    auto *page = shown<LibraryRoutePage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), longest);

    // Renaming trims the name just as creating does, and the notes' state follows because this
    // notebook is the one new notes go to.
    runCoro(model().library().renameContainer({LibraryContainerKind::notebook, notebook->id}, s(" 第一周 ")));
    EXPECT_EQ(nameHeldByStandIn(notebook->id), s("第一周"));
    EXPECT_EQ(model().notes().state().notebookName.get(), s("第一周"));
    go(WorkbenchRoute::course(course->id, notebook->id));
    page = shown<LibraryRoutePage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), s("第一周"));
    EXPECT_EQ(page->subtitle(), longest);
}

} // namespace
