// Course space and notebook endpoints against the stand-in.
#include "LibraryEndpointsFixture.h"

#include <QJsonArray>

namespace {

using ContainerKind = LibraryContainerKind;

// Stops the library's clock at one instant, so the times the server writes can be compared
// exactly, and adds helpers that reduce a refusal to its code and the request log to a list of
// strings.
class ContainerEndpoints : public LibraryEndpoints
{
protected:
    void SetUp() override
    {
        // The base registers the tokens; without this call the clients below would not be signed
        // in.
        LibraryEndpoints::SetUp();
        onLibrary([this](LibraryState &library) { library.frozenNow = now; });
    }

    // Gives nullopt when the error carries no library code, so a comparison with an expected code
    // then fails. The task may come from a temporary client, since that lives until the end of the
    // full expression, after runCoro has returned.
    template <typename T> std::optional<LibraryErrorCode> refusalCode(QCoro::Task<T> task)
    {
        return failure([&] { (void)runCoro(std::move(task)); }).libraryErrorCode();
    }

    // Lists the requests oldest first, each as method and target, such as "GET
    // /api/v1/course-spaces", so one comparison checks both what was sent and in which order.
    std::vector<QByteArray> targets() const
    {
        std::vector<QByteArray> out;
        for (const RecordedRequest &request : backend.requests())
            out.push_back(request.method + ' ' + request.target);
        return out;
    }

    const QDateTime now = at("2025-03-10T12:00:00Z");
};

TEST_F(ContainerEndpoints, CreatingAndListingSendTrimmedNamesAndKeepTheServersOrder)
{
    const RemoteCourseSpace biology = runCoro(client().createCourseSpace(QStringLiteral("  Biology \n")));
    RecordedRequest request = lastRequest();
    EXPECT_EQ(request.method + ' ' + request.target, "POST /api/v1/course-spaces");
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    // Compares the whole object, so this also shows that no "description" key is sent when no
    // description was given.
    EXPECT_EQ(request.jsonObject(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("Biology")}}));
    EXPECT_EQ(biology.name, QStringLiteral("Biology"));
    EXPECT_EQ(biology.ownerId, QStringLiteral("user-1"));
    // Exact equality holds only because the server's clock is frozen at this value.
    EXPECT_EQ(biology.createdAt, now);

    // The description travels as given.
    const RemoteCourseSpace art = runCoro(client().createCourseSpace(QStringLiteral("Art"), QStringLiteral(" d ")));
    EXPECT_EQ(lastRequest().jsonObject(),
              (QJsonObject{{QStringLiteral("name"), QStringLiteral("Art")},
                           {QStringLiteral("description"), QStringLiteral(" d ")}}));
    EXPECT_EQ(art.description, QStringLiteral(" d "));

    const RemoteNotebook week1 = runCoro(client().createNotebook(QStringLiteral(" Week 1 "), biology.id));
    request = lastRequest();
    EXPECT_EQ(request.method + ' ' + request.target, "POST /api/v1/notebooks");
    EXPECT_EQ(request.jsonObject(),
              (QJsonObject{{QStringLiteral("courseSpaceId"), biology.id},
                           {QStringLiteral("name"), QStringLiteral("Week 1")}}));
    EXPECT_EQ(week1.courseSpaceId, biology.id);
    const RemoteNotebook week2 = runCoro(client().createNotebook(QStringLiteral("Week 2"), biology.id));

    // Sorting by name would put Art before Biology, and both carry the same createdAt, so this
    // order shows that the client leaves the listing as it came.
    EXPECT_EQ(runCoro(client().listCourseSpaces()), (std::vector<RemoteCourseSpace>{biology, art}));
    EXPECT_EQ(lastRequest().target, "/api/v1/course-spaces");
    EXPECT_EQ(runCoro(client().listNotebooks(biology.id)), (std::vector<RemoteNotebook>{week1, week2}));
    EXPECT_EQ(lastRequest().target, "/api/v1/course-spaces/" + biology.id.toUtf8() + "/notebooks");

    // Another account sees none of it; an id of blanks is sent unchanged.
    const SessionAPIClient other = client(QStringLiteral("tok-2"), QStringLiteral("user-2"));
    EXPECT_TRUE(runCoro(other.listCourseSpaces()).empty());
    // Someone else's course space gets the same code as an id that does not exist, as the next
    // check shows, so the answer does not reveal that the space is there.
    EXPECT_EQ(refusalCode(other.listNotebooks(biology.id)), LibraryErrorCode::containerUnknown);
    EXPECT_EQ(refusalCode(client().listNotebooks(QStringLiteral("  "))), LibraryErrorCode::containerUnknown);
    // Only an empty id is refused before sending, as the next test shows. Two spaces are neither
    // trimmed nor refused: each becomes %20 in the path.
    EXPECT_EQ(lastRequest().target, "/api/v1/course-spaces/%20%20/notebooks");
}

TEST_F(ContainerEndpoints, ArgumentsRefusedLocallySendNothing)
{
    using Run = std::function<void(const SessionAPIClient &)>;
    // One unit over the limit of 200 that the rename test below reaches. It is only 200
    // characters, so a limit counted in characters would let it through.
    const QString tooLong = QString(199, u'a') + QString::fromUcs4(U"\U0001F600"); // 201 UTF-16 units
    // Each entry spoils one argument: a name that is blank or too long, or an empty id. U+2003 is
    // a wide space and counts as blank too. The ids "cs" and "nb" need not exist, because the call
    // must stop before the server sees them. Each lambda awaits its task, so the refusal is thrown
    // inside failure().
    const Run cases[] = {
        [](const auto &c) { (void)runCoro(c.createCourseSpace(QStringLiteral(" \t\n "))); },
        [](const auto &c) { (void)runCoro(c.createNotebook(QStringLiteral("Week 1"), QString())); },
        [](const auto &c) { (void)runCoro(c.createNotebook(QStringLiteral("\u2003"), QStringLiteral("cs"))); },
        [](const auto &c) { (void)runCoro(c.listNotebooks(QString())); },
        [](const auto &c) { (void)runCoro(c.renameCourseSpace(QStringLiteral("cs"), QStringLiteral("   "))); },
        [&](const auto &c) { (void)runCoro(c.renameNotebook(QStringLiteral("nb"), tooLong)); },
        [](const auto &c) { (void)runCoro(c.renameCourseSpace(QString(), QStringLiteral("Biology"))); },
        [](const auto &c) { (void)runCoro(c.trashContainer(ContainerKind::notebook, QString())); },
        [](const auto &c) { (void)runCoro(c.restoreContainer(ContainerKind::courseSpace, QString())); },
        [](const auto &c) { (void)runCoro(c.purgeContainer(ContainerKind::notebook, QString())); },
        [](const auto &c) { (void)runCoro(c.resolveNoteContext(QStringLiteral("  "), QStringLiteral("Week 1"))); },
        [](const auto &c) { (void)runCoro(c.resolveNoteContext(QStringLiteral("Biology"), QStringLiteral("\n"))); },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // All cases share the expectation below, so the index is what tells a failing one apart.
        SCOPED_TRACE(i);
        EXPECT_EQ(failure([&] { cases[i](client()); }).kind(), APIClientError::Kind::invalidResponse);
    }
    // The request log is not cleared between cases, so this one check after the loop covers them
    // all.
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(ContainerEndpoints, RenamesCountUTF16UnitsAfterTrimming)
{
    const RemoteCourseSpace biology = runCoro(client().createCourseSpace(QStringLiteral("Bio")));
    const RemoteCourseSpace renamed = runCoro(client().renameCourseSpace(biology.id, QStringLiteral("  Biology  ")));
    RecordedRequest request = lastRequest();
    EXPECT_EQ(request.method + ' ' + request.target, "PATCH /api/v1/course-spaces/" + biology.id.toUtf8());
    EXPECT_EQ(request.jsonObject(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("Biology")}}));
    EXPECT_EQ(renamed.name, QStringLiteral("Biology"));

    // 198 letters and one emoji: 199 characters, 200 UTF-16 units, the most there may be.
    const QString longest = QString(198, u'a') + QString::fromUcs4(U"\U0001F600");
    const RemoteNotebook notebook = runCoro(client().createNotebook(QStringLiteral("Week"), biology.id));
    // With the leading space the argument is 1 + 198 + 2 = 201 units. It is accepted only because
    // the space is trimmed before counting, and the name comes back without it.
    EXPECT_EQ(runCoro(client().renameNotebook(notebook.id, QStringLiteral(" ") + longest)).name, longest);
    EXPECT_EQ(lastRequest().target, "/api/v1/notebooks/" + notebook.id.toUtf8());

    // A notebook id is not a course space id.
    EXPECT_EQ(refusalCode(client().renameCourseSpace(notebook.id, QStringLiteral("x"))),
              LibraryErrorCode::containerUnknown);
}

// One story in a fixed order: trash a notebook, trash its course space, meet the refusals, then
// restore from the top down. Each step relies on the state the earlier ones left, so moving one
// changes the counts and codes expected after it.
TEST_F(ContainerEndpoints, TrashingMovesAContainerWithWhatItHoldsAndRestoringBringsItBack)
{
    const RemoteCourseSpace biology = runCoro(client().createCourseSpace(QStringLiteral("Biology")));
    const RemoteNotebook week1 = runCoro(client().createNotebook(QStringLiteral("Week 1"), biology.id));
    const RemoteNotebook week2 = runCoro(client().createNotebook(QStringLiteral("Week 2"), biology.id));
    // recording() sets no course space or notebook, so the two moves below are what put r1 in Week
    // 1 and r2 in Week 2.
    seed(QStringLiteral("user-1"), recording(QStringLiteral("r1"), at("2025-03-01T09:00:00Z")));
    seed(QStringLiteral("user-1"), recording(QStringLiteral("r2"), at("2025-03-01T10:00:00Z")));
    (void)runCoro(client().moveRecording(QStringLiteral("r1"), biology.id, week1.id));
    (void)runCoro(client().moveRecording(QStringLiteral("r2"), biology.id, week2.id));

    // Week 2 goes first, on its own, with r2.
    const RemoteTrashGroupResult week2Group = runCoro(client().trashContainer(ContainerKind::notebook, week2.id));
    RecordedRequest request = lastRequest();
    EXPECT_EQ(request.method + ' ' + request.target, "DELETE /api/v1/notebooks/" + week2.id.toUtf8());
    // Trashing sends neither body nor content type, whereas restoring and purging send an empty
    // JSON object, as checked further down.
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_FALSE(request.header("Content-Type"));
    EXPECT_EQ(week2Group.counts.recordings, 1);

    const RemoteTrashGroupResult group = runCoro(client().trashContainer(ContainerKind::courseSpace, biology.id));
    EXPECT_EQ(group.rootKind, ContainerKind::courseSpace);
    EXPECT_EQ(group.rootId, biology.id);
    EXPECT_EQ(group.state, TrashGroupState::trashed);
    EXPECT_EQ(group.trashedAt, now);
    // A trashed group is kept for 30 days: trashed on 10 March 2025 at noon UTC, it may be purged
    // from 9 April at noon.
    EXPECT_EQ(group.purgeAfter, now.addDays(30));
    // Biology holds two notebooks and two recordings, but Week 2 and r2 already sit in a group of
    // their own. They are therefore left out of these two counts, which cover Week 1 and r1, and
    // reported under alreadyTrashed instead.
    EXPECT_EQ(group.counts.notebooks, 1);
    EXPECT_EQ(group.counts.recordings, 1);
    EXPECT_EQ(group.counts.alreadyTrashed, (LibraryCounts::AlreadyTrashed{1, 0, 1}));

    EXPECT_TRUE(runCoro(client().listCourseSpaces()).empty());
    EXPECT_TRUE(runCoro(client().listRecordings()).empty());
    const std::vector<RemoteTrashedContainer> trashed = runCoro(client().listTrashedContainers());
    // Two entries and not three: Week 1 went along with Biology, and a group is listed by its root
    // alone. ASSERT stops the test here, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(trashed.size(), 2u);
    EXPECT_EQ(trashed[0].id, biology.id); // newest first; both at the same instant, then by id
    EXPECT_EQ(trashed[1].id, week2.id);
    // The holder is still named although it is in the trash itself.
    EXPECT_EQ(trashed[1].parentId, biology.id);
    EXPECT_EQ(trashed[1].parentName, QStringLiteral("Biology"));
    EXPECT_EQ(lastRequest().target, "/api/v1/course-spaces/trash?limit=100");

    // What is in Recently Deleted cannot be used or trashed again, and a notebook cannot
    // come back before its course space.
    EXPECT_EQ(refusalCode(client().renameCourseSpace(biology.id, QStringLiteral("Bio"))),
              LibraryErrorCode::containerTrashed);
    EXPECT_EQ(refusalCode(client().trashContainer(ContainerKind::courseSpace, biology.id)), LibraryErrorCode::containerTrashed);
    EXPECT_EQ(refusalCode(client().createNotebook(QStringLiteral("Week 3"), biology.id)),
              LibraryErrorCode::containerTrashed);
    // Keeps the whole error instead of using refusalCode, because the body is needed as well: it
    // says which group has to be restored first.
    const APIClientError early = failure([&] { (void)runCoro(client().restoreContainer(ContainerKind::notebook, week2.id)); });
    EXPECT_EQ(early.libraryErrorCode(), LibraryErrorCode::parentTrashed);
    EXPECT_EQ(early.errorBody()->parentGroupId, group.trashGroupId);
    // r1 was trashed along with its holders, so it cannot come back alone while they are in the
    // trash.
    EXPECT_EQ(refusalCode(client().restoreRecording(QStringLiteral("r1"), std::nullopt)),
              LibraryErrorCode::parentTrashed);

    // The flag says whether the group had already been restored: false for the call that does the
    // work, true for the repeat below. Restoring twice is therefore no error, and a request sent
    // again does no harm.
    EXPECT_EQ(runCoro(client().restoreContainer(ContainerKind::courseSpace, biology.id)), RemoteGroupRestoreResult{false});
    request = lastRequest();
    EXPECT_EQ(request.method + ' ' + request.target, "POST /api/v1/course-spaces/" + biology.id.toUtf8() + "/restore");
    EXPECT_EQ(request.body, QByteArray("{}"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(runCoro(client().restoreContainer(ContainerKind::courseSpace, biology.id)), RemoteGroupRestoreResult{true});

    // The group comes back; what was deleted before it stays deleted.
    EXPECT_EQ(runCoro(client().listNotebooks(biology.id)), std::vector<RemoteNotebook>{week1});
    const std::vector<RemoteRecording> listed = runCoro(client().listRecordings());
    // r2 is missing because it belongs to Week 2's group, which restoring Biology does not touch.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().id, QStringLiteral("r1"));
    EXPECT_EQ(listed.front().notebookId, week1.id);
    // The same call failed with parentTrashed above; it passes now that Biology is back.
    EXPECT_EQ(runCoro(client().restoreContainer(ContainerKind::notebook, week2.id)), RemoteGroupRestoreResult{false});
    // Week 1 was never trashed by itself, but it came back with Biology's group, so this counts as
    // already restored. Week 3 below has never been in the trash at all, and for it the same call
    // is refused with notTrashed.
    EXPECT_EQ(runCoro(client().restoreContainer(ContainerKind::notebook, week1.id)), RemoteGroupRestoreResult{true});
    const RemoteNotebook week3 = runCoro(client().createNotebook(QStringLiteral("Week 3"), biology.id));
    EXPECT_EQ(refusalCode(client().restoreContainer(ContainerKind::notebook, week3.id)), LibraryErrorCode::notTrashed);
}

TEST_F(ContainerEndpoints, PurgingEndsAGroupForGood)
{
    const RemoteCourseSpace biology = runCoro(client().createCourseSpace(QStringLiteral("Biology")));
    seed(QStringLiteral("user-1"), recording(QStringLiteral("r1"), at("2025-03-01T09:00:00Z")));
    (void)runCoro(client().moveRecording(QStringLiteral("r1"), biology.id, std::nullopt));

    // A live container cannot be purged; it has to be trashed first, as the next step does.
    EXPECT_EQ(refusalCode(client().purgeContainer(ContainerKind::courseSpace, biology.id)), LibraryErrorCode::notTrashed);
    (void)runCoro(client().trashContainer(ContainerKind::courseSpace, biology.id));
    // As with restoring, the flag marks a repeat: false for the purge that takes effect, true when
    // the same purge is asked for again below.
    EXPECT_EQ(runCoro(client().purgeContainer(ContainerKind::courseSpace, biology.id)), LibraryPurgeOutcome::purged(false));
    const RecordedRequest request = lastRequest();
    EXPECT_EQ(request.method + ' ' + request.target,
              "DELETE /api/v1/course-spaces/" + biology.id.toUtf8() + "/permanent");
    EXPECT_EQ(request.body, QByteArray("{}"));
    EXPECT_EQ(runCoro(client().purgeContainer(ContainerKind::courseSpace, biology.id)), LibraryPurgeOutcome::purged(true));

    // After a purge the code depends on what is asked: restoring reports the purged group,
    // renaming reports the dead container, and the recording that was inside reports its own
    // purge.
    EXPECT_EQ(refusalCode(client().restoreContainer(ContainerKind::courseSpace, biology.id)), LibraryErrorCode::groupPurged);
    EXPECT_EQ(refusalCode(client().renameCourseSpace(biology.id, QStringLiteral("x"))),
              LibraryErrorCode::containerTombstoned);
    EXPECT_EQ(refusalCode(client().fetchRecording(QStringLiteral("r1"))), LibraryErrorCode::recordingPurged);
    EXPECT_TRUE(runCoro(client().listTrashedContainers()).empty());

    // A purge the server finishes later.
    onLibrary([](LibraryState &library) { library.purgeDelay = std::chrono::minutes(1); });
    const RemoteCourseSpace art = runCoro(client().createCourseSpace(QStringLiteral("Art")));
    (void)runCoro(client().trashContainer(ContainerKind::courseSpace, art.id));
    // The clock is frozen, so the one-minute delay cannot run out however slowly the test runs,
    // and the purge stays in progress until the clock is moved below.
    EXPECT_EQ(runCoro(client().purgeContainer(ContainerKind::courseSpace, art.id)), LibraryPurgeOutcome::inProgress());
    // Unlike a finished purge, which may be repeated, one still running refuses both a second
    // purge and a restore with the same code.
    EXPECT_EQ(refusalCode(client().purgeContainer(ContainerKind::courseSpace, art.id)), LibraryErrorCode::purgeInProgress);
    EXPECT_EQ(refusalCode(client().restoreContainer(ContainerKind::courseSpace, art.id)), LibraryErrorCode::purgeInProgress);
    const std::vector<RemoteTrashedContainer> purging = runCoro(client().listTrashedContainers());
    // The container stays in the listing while its purge runs, marked as purging, and leaves it
    // once the purge is done.
    ASSERT_EQ(purging.size(), 1u);
    EXPECT_EQ(purging.front().state, TrashGroupState::purging);
    // Moves the clock by exactly the delay of 60 seconds: a purge counts as finished at that
    // instant, not just after it.
    onLibrary([this](LibraryState &library) { library.frozenNow = now.addSecs(60); });
    EXPECT_TRUE(runCoro(client().listTrashedContainers()).empty());
}

// The queued answers stand in for the server's own logic, so the notebook "nb" need not exist.
// Each operation is given bodies it may or may not tolerate, which shows how strictly its answer
// is read.
TEST_F(ContainerEndpoints, EachAnswerShapeIsReadAsItsOperationSays)
{
    const QByteArray restore = "/api/v1/notebooks/nb/restore";
    backend.queueAnswer("POST", restore, StandInAnswer::empty(200));
    // A restore is read leniently: with no body, or with a flag of the wrong type such as "yes"
    // below, it counts as done now and not as a repeat.
    EXPECT_EQ(runCoro(client().restoreContainer(ContainerKind::notebook, QStringLiteral("nb"))),
              RemoteGroupRestoreResult{false});
    backend.queueAnswer("POST", restore, StandInAnswer::json(200, R"({"alreadyRestored":"yes"})"));
    EXPECT_EQ(runCoro(client().restoreContainer(ContainerKind::notebook, QStringLiteral("nb"))),
              RemoteGroupRestoreResult{false});

    // A rename has to return the renamed notebook, so success without a body is an error here,
    // where a restore accepts it.
    backend.queueAnswer("PATCH", "/api/v1/notebooks/nb", StandInAnswer::empty(200));
    EXPECT_EQ(
        failure([&] { (void)runCoro(client().renameNotebook(QStringLiteral("nb"), QStringLiteral("x"))); }).kind(),
        APIClientError::Kind::invalidResponse);
    // A group id alone is not enough: the result of trashing also needs its other fields, and
    // their absence is not filled with defaults.
    backend.queueAnswer("DELETE", "/api/v1/notebooks/nb", StandInAnswer::json(200, R"({"trashGroupId":"g"})"));
    EXPECT_EQ(failure([&] { (void)runCoro(client().trashContainer(ContainerKind::notebook, QStringLiteral("nb"))); }).kind(),
              APIClientError::Kind::invalidResponse);
    // The listing must be a bare array; one wrapped in an object is refused even when it is empty.
    backend.queueAnswer("GET", "/api/v1/course-spaces", StandInAnswer::json(200, R"({"items":[]})"));
    EXPECT_EQ(failure([&] { (void)runCoro(client().listCourseSpaces()); }).kind(),
              APIClientError::Kind::invalidResponse);

    // Status 202 alone means that the purge goes on; the body, here an array of numbers, does not
    // affect the result.
    backend.queueAnswer("DELETE", "/api/v1/notebooks/nb/permanent", StandInAnswer::json(202, "[1,2]"));
    EXPECT_EQ(runCoro(client().purgeContainer(ContainerKind::notebook, QStringLiteral("nb"))),
              LibraryPurgeOutcome::inProgress());

    StandInAnswer garbled = StandInAnswer::empty(500);
    // These two bytes never occur in valid UTF-8, so the body cannot become the message and a
    // fixed text takes its place. The length is given because the literal is raw bytes, not text.
    garbled.body = QByteArray("\xff\xfe", 2);
    backend.queueAnswer("POST", restore, garbled);
    EXPECT_EQ(failure([&] { (void)runCoro(client().restoreContainer(ContainerKind::notebook, QStringLiteral("nb"))); }),
              APIClientError::httpStatus(500, QStringLiteral("Request failed")));

    // Trashed containers: a holder in either form, and a listing that fails as a whole on
    // a kind it does not know.
    const auto entry = [](const char *kind, QJsonValue parent) {
        // The state is a value the client does not know, on purpose: it must be read as unknown
        // without failing the entry.
        QJsonObject object{{QStringLiteral("id"), QStringLiteral("nb")},
                           {QStringLiteral("kind"), QString::fromLatin1(kind)},
                           {QStringLiteral("name"), QStringLiteral("Week 1")},
                           {QStringLiteral("state"), QStringLiteral("archived")},
                           {QStringLiteral("trashedAt"), QStringLiteral("2025-03-01T09:00:00Z")},
                           {QStringLiteral("purgeAfter"), QStringLiteral("2025-03-31T09:00:00Z")},
                           {QStringLiteral("trashGroupId"), QStringLiteral("g")},
                           {QStringLiteral("counts"), QJsonObject{}}};
        object.insert(QStringLiteral("parent"), parent);
        return object;
    };
    // The first entry gives its holder as a bare id and the second as an object with id and name,
    // so only the second can yield a parentName.
    const QJsonArray page{entry("notebook", QStringLiteral("cs")),
                          entry("notebook",
                                QJsonObject{{QStringLiteral("id"), QStringLiteral("cs")},
                                            {QStringLiteral("name"), QStringLiteral("Biology")}})};
    // Queued without a query although the client asks for "?limit=100": answers are matched on the
    // path alone.
    backend.queueAnswer("GET", "/api/v1/course-spaces/trash", StandInAnswer::json(200, QJsonDocument(page).toJson()));
    const std::vector<RemoteTrashedContainer> listed = runCoro(client().listTrashedContainers());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].state, TrashGroupState::unknown);
    EXPECT_EQ(listed[0].parentName, std::nullopt);
    EXPECT_EQ(listed[1].parentName, QStringLiteral("Biology"));
    // Unlike an unknown state, an unknown kind is not tolerated: this single entry fails the whole
    // call instead of being skipped.
    backend.queueAnswer("GET", "/api/v1/course-spaces/trash",
                        StandInAnswer::json(200, QJsonDocument(QJsonArray{entry("folder", QJsonValue())}).toJson()));
    EXPECT_EQ(failure([&] { (void)runCoro(client().listTrashedContainers()); }).kind(),
              APIClientError::Kind::invalidResponse);
}

// Creates more entries than one page of 100 can hold, so a client that stopped after the first
// page would lose the oldest five.
TEST_F(ContainerEndpoints, TheTrashListingIsWalkedToItsEnd)
{
    std::vector<QString> created;
    for (int i = 0; i < 105; ++i) {
        // Each course space is trashed one second after the one before, so no two share a
        // trashedAt and the newest-first order does not depend on ids.
        onLibrary([this, i](LibraryState &library) { library.frozenNow = now.addSecs(i); });
        const RemoteCourseSpace c = runCoro(client().createCourseSpace(QStringLiteral("Course %1").arg(i)));
        (void)runCoro(client().trashContainer(ContainerKind::courseSpace, c.id));
        // Inserting at the front builds the expected order, newest first, while the spaces are
        // created oldest first.
        created.insert(created.begin(), c.id);
    }
    // Drops the 210 requests of the loop, 105 creations and 105 trashings, so the count below
    // covers the listing alone.
    backend.clearRequests();
    const std::vector<RemoteTrashedContainer> listed = runCoro(client().listTrashedContainers());
    std::vector<QString> ids;
    for (const RemoteTrashedContainer &c : listed)
        ids.push_back(c.id);
    EXPECT_EQ(ids, created);
    // 105 entries at 100 a page make one page of 100 and one of 5. The short page ends the walk,
    // with no further request to find an empty one.
    EXPECT_EQ(backend.requests().size(), 2);
}

TEST_F(ContainerEndpoints, ResolvingFindsByFoldedNamesAndCreatesWhatIsMissing)
{
    // Created first, so it is the match that must win over "CAFÉ" below. Both equal the "Café  "
    // asked for once case, accents and outer spaces are ignored.
    const RemoteCourseSpace cafe = runCoro(client().createCourseSpace(QStringLiteral("cafe")));
    (void)runCoro(client().createCourseSpace(QStringLiteral("CAFÉ"))); // a second match, later in the listing
    const RemoteNotebook existing = runCoro(client().createNotebook(QStringLiteral("Week One"), cafe.id));
    backend.clearRequests();

    const ResolvedNoteContext found
        = runCoro(client().resolveNoteContext(QStringLiteral("Café  "), QStringLiteral(" wEEK one")));
    // The names are those stored on the server, not the spelling the caller typed.
    EXPECT_EQ(found, (ResolvedNoteContext{cafe.id, QStringLiteral("cafe"), existing.id, QStringLiteral("Week One")}));
    // Two reads and no POST: when both names match, nothing is created.
    EXPECT_EQ(targets(),
              (std::vector<QByteArray>{"GET /api/v1/course-spaces",
                                       "GET /api/v1/course-spaces/" + cafe.id.toUtf8() + "/notebooks"}));

    backend.clearRequests();
    // The course space is found and only the notebook is missing, so a single POST follows the two
    // listings, carrying the trimmed name.
    const ResolvedNoteContext created
        = runCoro(client().resolveNoteContext(QStringLiteral("cafe"), QStringLiteral("Week Two ")));
    EXPECT_EQ(created.courseSpaceID, cafe.id);
    EXPECT_EQ(created.notebookName, QStringLiteral("Week Two"));
    EXPECT_EQ(targets().back(), "POST /api/v1/notebooks");
    EXPECT_EQ(lastRequest().jsonObject(),
              (QJsonObject{{QStringLiteral("courseSpaceId"), cafe.id},
                           {QStringLiteral("name"), QStringLiteral("Week Two")}}));

    // A failure part way leaves what was created before it.
    backend.clearRequests();
    // Only the creation of the notebook is answered with 503; the course space before it is really
    // created and stays.
    backend.queueAnswer("POST", "/api/v1/notebooks", StandInAnswer::json(503, R"({"error":"busy"})"));
    EXPECT_EQ(failure([&] {
                  (void)runCoro(client().resolveNoteContext(QStringLiteral("Physics"), QStringLiteral("Week 1")));
              }),
              APIClientError::httpStatus(503, QStringLiteral(R"({"error":"busy"})")));
    // The fourth request is the refused one, and it appears once: the client does not send it
    // again after a 503.
    EXPECT_EQ(targets().size(), 4u); // list, create the course space, list its notebooks, create one
    // Resolving again picks up the Physics left by the failed attempt, although the case differs,
    // so a retry makes no second one. The total below is therefore three: cafe, CAFÉ and Physics.
    const ResolvedNoteContext retried
        = runCoro(client().resolveNoteContext(QStringLiteral("physics"), QStringLiteral("Week 1")));
    EXPECT_EQ(retried.courseSpaceName, QStringLiteral("Physics"));
    EXPECT_EQ(runCoro(client().listCourseSpaces()).size(), 3u);
}

} // namespace
