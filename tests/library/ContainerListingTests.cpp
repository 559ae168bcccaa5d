// The full listing of courses with every course's notebooks, the numbers that drop a
// listing overtaken by a local change or a newer listing, the account check, the cap on
// notebook requests in flight, and the repair of the note context afterwards.

#include "library/LibraryModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

using namespace LibraryModelTest;

namespace {

// The date is fixed at 1 March 2025 UTC, so two values built from the same arguments compare
// equal, and updatedHour alone makes one course later than another. With the default hour two
// courses tie.
RemoteCourseSpace courseNamed(const QString &id, const QString &name, int updatedHour = 9)
{
    return RemoteCourseSpace{id, {}, name, {}, {}, QDateTime(QDate(2025, 3, 1), QTime(updatedHour, 0), Qt::UTC)};
}

// The courseID is stored in the notebook itself. The tests that fill notebooksByCourse by hand
// repeat it as the map key, and the two must agree for the data to look like a real listing.
RemoteNotebook notebookNamed(const QString &id, const QString &courseID, const QString &name, int updatedHour = 9)
{
    return RemoteNotebook{id, {}, courseID, name, {}, {}, QDateTime(QDate(2025, 3, 1), QTime(updatedHour, 0), Qt::UTC)};
}

class ContainerListingTest : public LibraryModelTest
{
protected:
    // Blocks until the listing is done. The result has three values: true when everything was
    // applied, false when the listing was overtaken or a notebook request failed, and nullopt when
    // the account changed. The guard is taken at the call, so it stands for the account current at
    // that moment.
    std::optional<bool> list() { return runCoro(model->library().reloadContainerListing(client(), model->account().guard(model.get()))); }

    // The session is handed the bare pointer, so the fixture owns the object and keeps it alive
    // beyond the test body. It stays null in tests that do not count requests.
    std::unique_ptr<CountingNetworkAccess> network;
};

TEST_F(ContainerListingTest, ListsEveryCourseWithItsNotebooks)
{
    signedIn();
    const RemoteCourseSpace physics = course(s("Physics"));
    // The lower case matters: the expected order art, Physics is neither the order of creation nor
    // code point order, in which P (80) would come before a (97).
    const RemoteCourseSpace art = course(s("art"));
    const RemoteNotebook optics = notebook(s("Optics"), physics.id);
    const RemoteNotebook mechanics = notebook(s("Mechanics"), physics.id);
    // The notebooks list checked below shows the notebooks of the course in the note context, so
    // that course has to be set before the listing runs.
    ModelTestAccess::state(model->notes()).courseSpaceID.set(physics.id);
    // A leftover entry for a course the server does not have. The listing must replace the whole
    // map rather than merge into it.
    ModelTestAccess::state(model->library()).notebooksByCourse.set({{s("gone"), {}}});

    EXPECT_EQ(list(), true);

    const WorkbenchLibraryState &library = model->library().state();
    EXPECT_EQ(names(library.courseSpaces.get()), (QStringList{s("art"), s("Physics")}));
    // Two keys mean that "gone" went and that art has an entry of its own. The check on art's
    // value cannot show this, because value() also returns an empty list for a missing key.
    EXPECT_EQ(library.notebooksByCourse.get().keys().size(), 2);
    EXPECT_TRUE(library.notebooksByCourse.get().value(art.id).empty());
    EXPECT_EQ(names(library.notebooks.get()), (QStringList{s("Mechanics"), s("Optics")}));
    EXPECT_TRUE(ModelTestAccess::bookkeeping(model->library()).activeLibraryListsLoaded);
    // Courses and notebooks share one set of ids: two courses and two notebooks give four entries.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).knownServerContainerIDs, (QSet<QString>{physics.id, art.id, optics.id, mechanics.id}));
}

// However many courses, no more than four notebook requests wait at once; all are sent.
TEST_F(ContainerListingTest, NotebookRequestsInFlightAreCapped)
{
    // Has to exist before the sign-in below, which builds the session on it.
    network = std::make_unique<CountingNetworkAccess>(s("/notebooks"));
    signedIn(s("user-1"), HTTPSession(network.get()));
    // Twelve courses are three times the cap, so requests have to wait for a free place and the
    // later ones must still be sent once earlier ones finish.
    for (int i = 0; i < 12; ++i)
        notebook(s("Notes"), course(s("Course %1").arg(i)).id);

    EXPECT_EQ(list(), true);

    EXPECT_EQ(network->started, 12);
    // Equality and not just an upper bound: a listing that sent its notebook requests one after
    // another would fail here too.
    EXPECT_EQ(network->mostInFlight, int(LibraryModel::maxConcurrentNotebookListings));
    EXPECT_EQ(model->library().state().notebooksByCourse.get().size(), 12);
}

TEST_F(ContainerListingTest, AListingOvertakenByALocalChangeIsDropped)
{
    signedIn();
    course(s("Server course"));
    const std::vector<RemoteCourseSpace> local{courseNamed(s("c-local"), s("Made here"))};
    ModelTestAccess::state(model->library()).courseSpaces.set(local);
    // Set to a time first, so that the nullopt expected at the end shows that the value was
    // cleared during the test and had not simply been empty all along.
    ModelTestAccess::bookkeeping(model->library()).lastLibraryReloadAt = QDateTime::currentDateTimeUtc();

    // A QCoro::Task starts at the call and runs to its first suspension. The listing is therefore
    // already under way when the change is stamped, and its answer is applied or dropped later,
    // inside runCoro.
    QCoro::Task<std::optional<bool>> listing = model->library().reloadContainerListing(client(), model->account().guard(model.get()));
    // A course was created while the listing was on its way.
    model->library().stampContainerChange();
    EXPECT_EQ(runCoro(std::move(listing)), false);

    EXPECT_EQ(model->library().state().courseSpaces.get(), local);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).lastLibraryReloadAt, std::nullopt);
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->library()).activeLibraryListsLoaded);
}

TEST_F(ContainerListingTest, AnOlderListingAnsweredLastIsDropped)
{
    signedIn();
    course(s("Physics"));
    // The first listing's answer is held back and lists nothing.
    backend.queueAnswer("GET", "/api/v1/course-spaces", [] {
        // An empty list is a valid answer, so nothing but the order of the two listings can be the
        // reason to drop it.
        StandInAnswer late = StandInAnswer::json(200, "[]");
        late.delay = 300ms;
        return late;
    }());
    // The outer optional is empty until the first listing finishes; the inner one is that
    // listing's own result. Both are needed, since nullopt is itself a possible result.
    std::optional<std::optional<bool>> older;
    QCoro::Task<void> first = awaitInto(model->library().reloadContainerListing(client(), model->account().guard(model.get())), older);
    EXPECT_EQ(list(), true);
    ASSERT_TRUE(waitUntil([&] { return older.has_value(); }));

    // False and not nullopt: the account is still the same, the listing was just too old. Had it
    // been applied, the empty answer would have removed Physics.
    EXPECT_EQ(*older, false);
    EXPECT_EQ(names(model->library().state().courseSpaces.get()), QStringList{s("Physics")});
}

TEST_F(ContainerListingTest, AnAccountChangeDuringTheListingDropsIt)
{
    signedIn();
    course(s("Physics"));
    // The guard is taken while the first account is current, so it no longer holds once
    // beginNewOwner has run.
    QCoro::Task<std::optional<bool>> listing = model->library().reloadContainerListing(client(), model->account().guard(model.get()));
    SessionAPIClient other = client();
    other.accessToken = backend.acceptToken(s("user-2"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-2")}}));
    model->account().setAPIClient(other);
    // As a sign-in switches accounts: the new owner's token, then a new account epoch.
    model->account().beginNewOwner();

    EXPECT_EQ(runCoro(std::move(listing)), std::nullopt);
    EXPECT_TRUE(model->library().state().courseSpaces.get().empty());
    // Zero means that no listing number was recorded as applied, so the dropped listing cannot
    // make a later one of the new account look old.
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).appliedContainerListing, 0);
}

TEST_F(ContainerListingTest, AFailedNotebookRequestKeepsThatCoursesPreviousList)
{
    signedIn();
    const RemoteCourseSpace a = course(s("A"));
    const RemoteCourseSpace b = course(s("B"));
    notebook(s("Fresh"), a.id);
    notebook(s("Fresh"), b.id);
    const std::vector<RemoteNotebook> previous{notebookNamed(s("n-old"), b.id, s("Old"))};
    ModelTestAccess::state(model->library()).notebooksByCourse.set({{b.id, previous}});
    // Fails the request for B alone; the course list and the request for A are answered as usual.
    backend.queueAnswer("GET", "/api/v1/course-spaces/" + b.id.toUtf8() + "/notebooks",
                        StandInAnswer::json(500, R"({"error":"internal"})"));

    // A partly failed listing reports false although the part for A is applied. The lists also do
    // not count as loaded, which the last check shows.
    EXPECT_EQ(list(), false);

    EXPECT_EQ(names(model->library().state().notebooksByCourse.get().value(a.id)), QStringList{s("Fresh")});
    EXPECT_EQ(model->library().state().notebooksByCourse.get().value(b.id), previous);
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->library()).activeLibraryListsLoaded);
}

// The repair after a listing, on the lists as they stand: what the note context becomes.
TEST_F(ContainerListingTest, TheRepairReplacesWhatLeftTheListing)
{
    // One row holds the lists and note context before the repair and what the context must be
    // afterwards. An empty expectedNotebookID with expectedDeferred set means that a notebook is
    // still to be created.
    struct Case
    {
        const char *why;
        std::optional<QString> courseID, notebookID;
        std::vector<RemoteCourseSpace> courses;
        QHash<QString, std::vector<RemoteNotebook>> notebooks;
        std::vector<RemoteTrashedContainer> trashed;
        std::optional<QString> expectedCourseID, expectedNotebookID;
        QString expectedCourseName, expectedNotebookName;
        bool expectedDeferred;
        bool expectedCourseChoice;
    };
    RemoteTrashedContainer trashedCourse;
    // The id alone is filled in. The row using this entry differs from the one after it in nothing
    // else, so a non-empty trash is what turns "no course" into a choice the user must make.
    trashedCourse.id = s("c-trashed");
    // The latest update wins, not the place in the list. In the first row c2 (10:00) beats c1
    // (8:00), then n1 (11:00) beats n2 (9:00); in the third row n2 (9:00) beats n1 (8:00).
    const Case cases[] = {
        {"course gone: the latest course and its latest notebook",
         s("c-gone"), s("n-gone"),
         {courseNamed(s("c1"), s("Older"), 8), courseNamed(s("c2"), s("Newer"), 10)},
         {{s("c2"), {notebookNamed(s("n1"), s("c2"), s("A"), 11), notebookNamed(s("n2"), s("c2"), s("B"), 9)}}},
         {}, s("c2"), s("n1"), s("Newer"), s("A"), false, false},
        {"course gone, the latest has no notebook: the default one waits",
         s("c-gone"), s("n-gone"),
         {courseNamed(s("c2"), s("Newer"), 10)}, {{s("c2"), {}}},
         {}, s("c2"), std::nullopt, s("Newer"), s("Lecture notes"), true, false},
        {"notebook gone: the course stays with its latest notebook",
         s("c1"), s("n-gone"),
         {courseNamed(s("c1"), s("Physics"))},
         {{s("c1"), {notebookNamed(s("n1"), s("c1"), s("Optics"), 8), notebookNamed(s("n2"), s("c1"), s("Waves"), 9)}}},
         {}, s("c1"), s("n2"), s("Physics"), s("Waves"), false, false},
        {"no course left: a course must be chosen, the context still names the old one",
         s("c-gone"), s("n-gone"), {}, {}, {}, s("c-gone"), s("n-gone"), s("Shown course"), s("Shown notebook"),
         false, true},
        {"no course at all and one in Recently Deleted", std::nullopt, std::nullopt, {}, {}, {trashedCourse},
         std::nullopt, std::nullopt, s("Shown course"), s("Shown notebook"), false, true},
        {"no course at all and nothing deleted", std::nullopt, std::nullopt, {}, {}, {}, std::nullopt, std::nullopt,
         s("Shown course"), s("Shown notebook"), false, false},
        {"renamed on the server: the shown names follow",
         s("c1"), s("n1"), {courseNamed(s("c1"), s("Physics II"))},
         {{s("c1"), {notebookNamed(s("n1"), s("c1"), s("Optics II"))}}},
         {}, s("c1"), s("n1"), s("Physics II"), s("Optics II"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new model for the row, so that nothing the previous repair left behind can satisfy
        // this one.
        makeModel();
        WorkbenchNotesState &notes = ModelTestAccess::state(model->notes());
        notes.courseSpaceID.set(c.courseID);
        notes.notebookID.set(c.notebookID);
        // Neither name occurs in the rows' lists, so a name that the repair left alone can be told
        // from one it set.
        notes.courseSpaceName.set(s("Shown course"));
        notes.notebookName.set(s("Shown notebook"));
        notes.resolvedNoteContextNames = NoteContextNames{s("shown course"), s("shown notebook")};
        // Starts as the opposite of what is expected, so the repair has to write the value in both
        // directions and cannot pass by leaving it.
        notes.needsCourseChoice.set(!c.expectedCourseChoice);
        ModelTestAccess::state(model->library()).courseSpaces.set(c.courses);
        ModelTestAccess::state(model->library()).notebooksByCourse.set(c.notebooks);
        ModelTestAccess::state(model->library()).trashedContainers.set(c.trashed);

        model->library().applyNoteContextRepair();

        EXPECT_EQ(notes.courseSpaceID.get(), c.expectedCourseID);
        EXPECT_EQ(notes.notebookID.get(), c.expectedNotebookID);
        EXPECT_EQ(notes.courseSpaceName.get(), c.expectedCourseName);
        EXPECT_EQ(notes.notebookName.get(), c.expectedNotebookName);
        EXPECT_EQ(notes.isNotebookCreationDeferred, c.expectedDeferred);
        EXPECT_EQ(notes.needsCourseChoice.get(), c.expectedCourseChoice);
        // The resolved names are checked where the repair picked another notebook. They are the
        // lower-cased shown names: "Newer" and "A" give "newer" and "a". The deferred row has no
        // notebook id and is left out.
        if (c.expectedNotebookID && c.expectedNotebookID != c.notebookID) {
            EXPECT_EQ(notes.resolvedNoteContextNames,
                      (NoteContextNames{c.expectedCourseName.toLower(), c.expectedNotebookName.toLower()}));
        }
        // In the renamed row both ids stay the same, so the check above does not run, yet the
        // resolved names must follow the new names as well.
        if (c.expectedCourseName == s("Physics II")) {
            EXPECT_EQ(notes.resolvedNoteContextNames, (NoteContextNames{s("physics ii"), s("optics ii")}));
        }
    }
}

} // namespace
