// Creating and renaming courses and notebooks, and a course route's choice, against the
// stand-in: typed names trimmed and limited, signed-out names kept locally, the failure
// texts, and two note-context resolves at once creating each container once.

#include "library/LibraryModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QJsonDocument>

using namespace LibraryModelTest;

namespace {

// Runs the library model's create, rename and select operations to completion against a backend
// that records requests and can be given answers in advance. A test signs in or stays signed out,
// adds the containers it needs, performs the operation and compares the library's lists, the note
// context, the banner and the requests sent. Tests that need filled lists reload them after adding
// containers. Those that expect silence clear the recorded requests right before the step they
// watch, since setting up causes traffic of its own.
class ContainerEditTest : public LibraryModelTest
{
protected:
    // An empty result has several causes: a blank name, being signed out or a refused request.
    // Tests therefore check the banner or the state as well to tell them apart.
    std::optional<RemoteCourseSpace> createCourse(const QString &name)
    {
        return runCoro(model->library().createCourseSpace(name));
    }
    std::optional<RemoteNotebook> createNotebook(const QString &name) { return runCoro(model->library().createNotebook(name)); }
    // Nothing is returned, so the outcome of a rename has to be read from the banner, the lists
    // and the requests.
    void rename(LibraryContainerReference target, const QString &name)
    {
        runCoro(model->library().renameContainer(std::move(target), name));
    }
    [[nodiscard]] std::optional<QString> banner() const { return model->account().banner().bannerError.get(); }

    // Signed in with the container library offered and the lists loaded.
    WorkbenchModel &signedInWithLibrary()
    {
        signedIn();
        // Set by hand because signing in alone does not enable renaming: without this flag a
        // rename returns without a request or a message.
        ModelTestAccess::state(model->library()).supportsContainerTrash.set(true);
        return *model;
    }
};

TEST_F(ContainerEditTest, ABlankNameChangesNothing)
{
    signedInWithLibrary();
    const RemoteCourseSpace physics = course(s("Physics"));
    runCoro(model->library().reloadCourseSpacesWithNotebooks());
    // Drops the requests made by the reload, so that the emptiness check below covers only the
    // three edits.
    backend.clearRequests();
    const qint64 stamp = ModelTestAccess::bookkeeping(model->library()).lastContainerMutation;

    EXPECT_EQ(createCourse(s("  \n ")), std::nullopt);
    EXPECT_EQ(createNotebook(s("\t")), std::nullopt);
    // The course exists and is listed, so only the blank name can be what stops this rename.
    rename({LibraryContainerKind::courseSpace, physics.id}, s("   "));

    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_EQ(ModelTestAccess::bookkeeping(model->library()).lastContainerMutation, stamp);
    EXPECT_EQ(model->notes().state().courseSpaceName.get(), s("Physics"));
}

TEST_F(ContainerEditTest, SignedOutANewCourseOrNotebookIsANameOnly)
{
    makeModel();
    // Gives the context a notebook beforehand, so that creating a course can be seen to clear it.
    ModelTestAccess::state(model->notes()).notebookID.set(s("n-1"));

    EXPECT_EQ(createCourse(s(" Biology ")), std::nullopt);
    EXPECT_EQ(model->notes().state().courseSpaceName.get(), s("Biology"));
    // A course that exists only as a local name has no server id, and the old notebook must not
    // stay attached to it.
    EXPECT_EQ(model->notes().state().courseSpaceID.get(), std::nullopt);
    EXPECT_EQ(model->notes().state().notebookID.get(), std::nullopt);
    EXPECT_EQ(model->notes().state().noteListScope.get(), NoteListScope::courseSpace);

    // Raised by hand so that the check below proves that naming a notebook lowers it.
    ModelTestAccess::state(model->notes()).isNotebookCreationDeferred = true;
    EXPECT_EQ(createNotebook(s("Cells")), std::nullopt);
    EXPECT_EQ(model->notes().state().notebookName.get(), s("Cells"));
    EXPECT_FALSE(model->notes().state().isNotebookCreationDeferred);
    EXPECT_EQ(model->notes().state().resolvedNoteContextNames, std::nullopt);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(ContainerEditTest, ACreatedCourseAndNotebookBecomeTheNoteContext)
{
    signedInWithLibrary();
    const std::optional<RemoteCourseSpace> created = createCourse(s("  Physics \n"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->name, s("Physics"));
    EXPECT_EQ(names(model->library().state().courseSpaces.get()), QStringList{s("Physics")});
    EXPECT_EQ(model->notes().state().courseSpaceID.get(), created->id);
    // A new course has no notebook yet, so its creation is marked as deferred until one is named;
    // the notebook created below lowers the flag again.
    EXPECT_TRUE(model->notes().state().isNotebookCreationDeferred);
    // Kept to show that the second creation moves the stamp strictly forward, not merely that it
    // is set.
    const qint64 afterCourse = ModelTestAccess::bookkeeping(model->library()).lastContainerMutation;
    EXPECT_GT(afterCourse, 0);

    const std::optional<RemoteNotebook> optics = createNotebook(s("Optics"));
    ASSERT_TRUE(optics);
    // createNotebook receives only a name, so the course id must have come from the note context
    // that the course creation just set.
    EXPECT_EQ(optics->courseSpaceId, created->id);
    EXPECT_EQ(model->notes().state().notebookID.get(), optics->id);
    EXPECT_EQ(model->notes().state().noteListScope.get(), NoteListScope::notebook);
    EXPECT_FALSE(model->notes().state().isNotebookCreationDeferred);
    EXPECT_EQ(names(model->library().state().notebooks.get()), QStringList{s("Optics")});
    // The notebook has to appear in two places, the current course's list and the map keyed by
    // course id.
    EXPECT_EQ(names(model->library().state().notebooksByCourse.get().value(created->id)), QStringList{s("Optics")});
    EXPECT_GT(ModelTestAccess::bookkeeping(model->library()).lastContainerMutation, afterCourse);
}

TEST_F(ContainerEditTest, AFailedCreationSaysWhatFailed)
{
    signedInWithLibrary();
    const QByteArray refusal = R"({"error":"quota","message":"Too many courses"})";
    backend.queueAnswer("POST", "/api/v1/course-spaces", StandInAnswer::json(500, refusal));
    EXPECT_EQ(createCourse(s("Physics")), std::nullopt);
    ASSERT_TRUE(banner());
    EXPECT_TRUE(banner()->startsWith(s("Unable to create course: "))) << banner()->toStdString();
    EXPECT_TRUE(model->library().state().courseSpaces.get().empty());

    // Puts an existing course in the note context, so that the notebook request has a course to go
    // to and meets the queued refusal.
    ModelTestAccess::state(model->notes()).courseSpaceID.set(course(s("Chemistry")).id);
    backend.queueAnswer("POST", "/api/v1/notebooks", StandInAnswer::json(500, refusal));
    EXPECT_EQ(createNotebook(s("Acids")), std::nullopt);
    // The banner still held the course message, so the different prefix shows that the second
    // failure replaced it.
    EXPECT_TRUE(banner()->startsWith(s("Unable to create notebook: "))) << banner()->toStdString();
}

TEST_F(ContainerEditTest, ARenameTakesAtMost200CodeUnits)
{
    signedInWithLibrary();
    const RemoteCourseSpace physics = course(s("Physics"));
    runCoro(model->library().reloadCourseSpacesWithNotebooks());
    // requestsTo takes the path without the "/api" that the queueAnswer calls in these tests
    // include.
    const QByteArray path = "/v1/course-spaces/" + physics.id.toUtf8();

    // One code unit over the limit: the name is turned down before anything is sent, so no PATCH
    // is counted.
    rename({LibraryContainerKind::courseSpace, physics.id}, QString(201, QLatin1Char('x')));
    EXPECT_EQ(banner(), s("Use a name of 200 characters or fewer."));
    EXPECT_EQ(requestsTo("PATCH", path), 0);

    // The message from the rejected name would otherwise still stand and fail the check for an
    // empty banner below.
    ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
    // This character is one UTF-16 code unit but two bytes in UTF-8. The name is thus 200 units
    // and 400 bytes, and its acceptance shows that the limit does not count bytes.
    const QString longest(200, QChar(0x00e9));
    // With the three added spaces the text is 203 units long, so it passes only because trimming
    // comes before measuring.
    rename({LibraryContainerKind::courseSpace, physics.id}, s("  ") + longest + s(" "));
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_EQ(requestsTo("PATCH", path), 1);
    // The shown course and the note context follow the new name.
    EXPECT_EQ(names(model->library().state().courseSpaces.get()), QStringList{longest});
    EXPECT_EQ(model->notes().state().courseSpaceName.get(), longest);
}

TEST_F(ContainerEditTest, ARenameNeedsTheContainerLibrary)
{
    signedIn();
    const RemoteCourseSpace physics = course(s("Physics"));
    backend.clearRequests();

    // At 300 units this name would bring up the length message if length were checked first. The
    // empty banner shows that the missing library ends the rename before that.
    rename({LibraryContainerKind::courseSpace, physics.id}, QString(300, QLatin1Char('x')));

    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_EQ(banner(), std::nullopt);
}

TEST_F(ContainerEditTest, AFailedRenameSaysWhy)
{
    struct Case
    {
        const char *why;
        LibraryContainerKind kind;
        int status;
        QByteArray body;
        QString text;       // the whole text, or the prefix of one
        bool reloadsTrash;
    };
    // The deleted text is expected for a 409 whose "container_trashed" stands under either "code"
    // or "error", and for a notebook's 404. The 500 falls through to the general prefix.
    const Case cases[] = {
        {"course in Recently Deleted", LibraryContainerKind::courseSpace, 409, R"({"code":"container_trashed"})",
         s("That course was deleted."), true},
        {"code read from error", LibraryContainerKind::notebook, 409, R"({"error":"container_trashed"})",
         s("That notebook was deleted."), true},
        {"notebook unknown", LibraryContainerKind::notebook, 404, R"({"error":"not_found"})",
         s("That notebook was deleted."), true},
        {"anything else", LibraryContainerKind::courseSpace, 500, R"({"error":"internal"})", s("Unable to rename: "),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        signedInWithLibrary();
        const QByteArray path = c.kind == LibraryContainerKind::courseSpace ? "/api/v1/course-spaces/x-1"
                                                                            : "/api/v1/notebooks/x-1";
        backend.queueAnswer("PATCH", path, StandInAnswer::json(c.status, c.body));
        // The answer is already queued at this point, so the case relies on clearing the requests
        // to leave queued answers in place.
        backend.clearRequests();

        rename({c.kind, s("x-1")}, s("New name"));

        ASSERT_TRUE(banner());
        EXPECT_TRUE(banner()->startsWith(c.text)) << banner()->toStdString();
        // When the answer means that the container is gone, the trash listing is fetched again;
        // the general failure must not cause that request.
        EXPECT_EQ(requestsTo("GET", "/v1/course-spaces/trash") > 0, c.reloadsTrash);
    }
}

// A name the server refuses never shows: the lists keep the name the server holds, the
// banner says why, and the note context keeps its names.
TEST_F(ContainerEditTest, ARefusedRenameLeavesTheServersNameShown)
{
    signedInWithLibrary();
    const RemoteCourseSpace physics = course(s("Physics"));
    const RemoteNotebook optics = notebook(s("Optics"), physics.id);
    runCoro(model->library().reloadCourseSpacesWithNotebooks());
    ModelTestAccess::state(model->notes()).courseSpaceID.set(physics.id);
    const QByteArray refusal = R"({"error":"invalid_name","message":"Name not allowed"})";

    const struct
    {
        LibraryContainerKind kind;
        QString id;
        QByteArray path;
    } targets[] = {
        {LibraryContainerKind::courseSpace, physics.id, "/api/v1/course-spaces/" + physics.id.toUtf8()},
        {LibraryContainerKind::notebook, optics.id, "/api/v1/notebooks/" + optics.id.toUtf8()},
    };
    for (const auto &target : targets) {
        // Both targets expect the same prefix, so the first one's message left standing would let
        // the second pass without reporting anything.
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        backend.queueAnswer("PATCH", target.path, StandInAnswer::json(422, refusal));

        rename({target.kind, target.id}, s("Forbidden"));

        ASSERT_TRUE(banner());
        EXPECT_TRUE(banner()->startsWith(s("Unable to rename: "))) << banner()->toStdString();
        // All three lists are checked for both kinds, so a refused notebook rename cannot disturb
        // the course list unnoticed, nor the other way round.
        EXPECT_EQ(names(model->library().state().courseSpaces.get()), QStringList{s("Physics")});
        EXPECT_EQ(names(model->library().state().notebooks.get()), QStringList{s("Optics")});
        EXPECT_EQ(names(model->library().state().notebooksByCourse.get().value(physics.id)), QStringList{s("Optics")});
        EXPECT_NE(model->notes().state().courseSpaceName.get(), s("Forbidden"));
        EXPECT_NE(model->notes().state().notebookName.get(), s("Forbidden"));
    }
    // What the server holds is what a new listing shows.
    runCoro(model->library().reloadCourseSpacesWithNotebooks());
    EXPECT_EQ(names(model->library().state().courseSpaces.get()), QStringList{s("Physics")});
}

TEST_F(ContainerEditTest, ACourseRouteOpensTheCourseAndPicksAListedNotebook)
{
    signedIn();
    const RemoteCourseSpace physics = course(s("Physics"));
    const RemoteCourseSpace art = course(s("Art"));
    const RemoteNotebook optics = notebook(s("Optics"), physics.id);
    const RemoteNotebook waves = notebook(s("Waves"), physics.id);
    runCoro(model->library().reloadContainerListing(client(), model->account().guard(model.get())));
    // Moves the context to Art, so that choosing Physics below is a real change of course.
    ModelTestAccess::state(model->notes()).courseSpaceID.set(art.id);

    // Not listed in the course: the course opens, the notebook is left to its resolution.
    runCoro(model->library().selectCourseForNewNotes(physics.id, s("elsewhere")));
    EXPECT_EQ(model->notes().state().courseSpaceID.get(), physics.id);
    // Some notebook must have been chosen, but which one is not fixed here; the next step works
    // with either.
    ASSERT_TRUE(model->notes().state().notebookID.get());

    // Takes the notebook that is not current: if the course opened with Optics, this is Waves.
    // Choosing the current one would be a call that changes nothing and would prove nothing.
    const RemoteNotebook &other = *model->notes().state().notebookID.get() == optics.id ? waves : optics;
    runCoro(model->library().selectCourseForNewNotes(physics.id, other.id));
    EXPECT_EQ(model->notes().state().notebookID.get(), other.id);
    EXPECT_EQ(model->notes().state().noteListScope.get(), NoteListScope::notebook);

    // Already current: nothing is asked.
    backend.clearRequests();
    runCoro(model->library().selectCourseForNewNotes(physics.id, other.id));
    // A course missing from the lists is ignored: no request goes out and the current notebook
    // stays.
    runCoro(model->library().selectCourseForNewNotes(s("unlisted"), std::nullopt));
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_EQ(model->notes().state().notebookID.get(), other.id);
}

// Two resolves of the note context at once (a sync and the workspace refresh, say) each
// list first and create what they did not find: run side by side, they would both create.
TEST_F(ContainerEditTest, TwoResolvesAtOnceCreateTheCourseAndNotebookOnce)
{
    signedIn();
    std::optional<bool> first;
    std::optional<bool> second;
    // Both calls are started before the test waits on either, so the second resolve begins without
    // the first having been awaited.
    QCoro::Task<void> a = awaitInto(model->notes().reconcileNoteContainers(), first);
    QCoro::Task<void> b = awaitInto(model->notes().reconcileNoteContainers(), second);
    // An optional that holds false still counts as set here, so this waits for both to finish, not
    // to succeed. The results themselves are checked next.
    ASSERT_TRUE(waitUntil([&] { return first && second; }, 20s));

    EXPECT_EQ(first, true);
    EXPECT_EQ(second, true);
    // Counts what the backend stores: two resolves that each created their own would leave two
    // courses, even if the model showed only one.
    EXPECT_EQ(storedContainers(LibraryContainerKind::courseSpace), 1);
    EXPECT_EQ(storedContainers(LibraryContainerKind::notebook), 1);
}

} // namespace
