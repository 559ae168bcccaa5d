// The notes model on its own: the account's workspace, a fake of what it asks of the live
// session and the library, a note store in a temporary folder and a manual clock, against the
// stand-in back end where the note context needs the server.

#include "notes/NotesModel.h"
#include "workspace/ModelTestAccess.h"

#include "model/RichTextDocument.h"
#include "notes/NotesHost.h"
#include "notes/NotesModelParts.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

// An anchor that does not match prints as its stored JSON, not as bytes.
static void PrintTo(const NoteAnchor &anchor, std::ostream *os)
{
    *os << QJsonDocument(anchor.toJson()).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

using namespace std::chrono_literals;
using NotesTest::tokenOf;

// What the live session and the library would answer: whether a recording runs and where it
// stands, and the courses and notebooks the library lists.
class FakeNotesHost final : public NotesHost
{
public:
    [[nodiscard]] bool isRecording() const override { return recording; }
    [[nodiscard]] NoteAnchor activeRecordingAnchor() const override { return anchor; }
    [[nodiscard]] LanguageCode selectedOutputLanguage() const override { return LanguageCode::japanese; }
    [[nodiscard]] bool libraryListsLoaded() const override { return listsLoaded; }
    [[nodiscard]] const std::vector<RemoteCourseSpace> &courseSpaces() const override { return courses; }
    [[nodiscard]] bool hasTrashedCourseSpace() const override { return courseInTrash; }
    [[nodiscard]] std::optional<std::vector<RemoteNotebook>> notebooks(const QString &courseID) const override
    {
        const auto found = notebooksByCourse.constFind(courseID);
        return found == notebooksByCourse.constEnd() ? std::nullopt : std::optional(*found);
    }
    void containerCreatedOnServer() override { ++containersCreated; }

    bool recording = false;
    NoteAnchor anchor;
    bool listsLoaded = false;
    std::vector<RemoteCourseSpace> courses;
    bool courseInTrash = false;
    QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse;
    int containersCreated = 0;
};

RichTextDocument paragraph(const QString &text)
{
    RichBlock block;
    block.id = s("p-1");
    block.type = RichBlock::BlockType::paragraph;
    block.children = {RichInline::textRun(text)};
    return RichTextDocument::withBlocks({block});
}

class NotesModelTest : public ::testing::Test,
                       protected NotesTest::NotesModelParts<FakeNotesHost>
{
protected:
    // A note of alice's in the store, shown and selected, with an edit that waits for its save.
    QString editedNoteOfAlice(const QString &text)
    {
        const Note stored = runCoro(store.createNote(s("alice"), s("c-alice"), s("n-alice"), std::nullopt, std::nullopt));
        runCoro(notes.reloadNotes());
        EXPECT_EQ(notes.state().selectedNoteID.get(), stored.id);
        notes.updateSelectedNoteDocument(paragraph(text));
        notes.editNoteDraft(paragraph(text));
        EXPECT_TRUE(ModelTestAccess::noteSaveTasks(notes).contains(stored.id));
        return stored.id;
    }

    [[nodiscard]] Note storedNote(const QString &id)
    {
        const std::optional<Note> note = runCoro(store.note(id));
        EXPECT_TRUE(note);
        return note.value_or(Note());
    }

    [[nodiscard]] int libraryRequests() const
    {
        int count = 0;
        for (const RecordedRequest &request : backend.requests())
            count += request.path().startsWith("/api/v1/course-spaces") || request.path().startsWith("/api/v1/notebooks")
                         ? 1
                         : 0;
        return count;
    }
};

TEST_F(NotesModelTest, ANewOwnerSeesNothingOfThePreviousOnesNotesAndTheirWaitingEditIsNeverWritten)
{
    ASSERT_TRUE(folder.isValid());
    const QString id = editedNoteOfAlice(s("alice's unsaved words"));
    const RemoteCourseSpace course{s("c-alice"), s("alice"), s("Physics"), std::nullopt, {}, {}};
    notes.settleOnCourse(course);
    notes.settleOnNotebook(course, RemoteNotebook{s("n-alice"), s("alice"), s("c-alice"), s("Week 1"), std::nullopt, {}, {}});
    ASSERT_EQ(notes.newNoteContainerIDs(), std::pair(s("c-alice"), s("n-alice")));
    const Note before = storedNote(id);

    // What the workspace does when another account signs in; nothing is settled first.
    workspace.setAccessToken(tokenOf(s("bob")));
    workspace.clearAccountDetails();
    workspace.beginNewOwner();

    const WorkbenchNotesState &state = notes.state();
    EXPECT_TRUE(state.notes.get().empty());
    EXPECT_FALSE(state.selectedNoteID.get());
    EXPECT_TRUE(state.noteDraft.get().plainText().isEmpty()) << "alice's words stay in the editor";
    EXPECT_FALSE(state.courseSpaceID.get());
    EXPECT_FALSE(state.notebookID.get());
    EXPECT_EQ(notes.newNoteContainerIDs(),
              std::pair(NotesModel::localContainerID(s("Physics")), NotesModel::localContainerID(s("Week 1"))))
        << "bob's new notes would go into alice's notebook";
    EXPECT_TRUE(ModelTestAccess::noteSaveTasks(notes).isEmpty());
    EXPECT_EQ(clock.pendingSleeps(), 0) << "alice's save still waits to run under bob";

    // Past the moment the save was due: a save that ran would reach the store before this read.
    clock.advance(WorkbenchNotesState::noteSaveDelay);
    processPendingEvents();
    const Note after = storedNote(id);
    EXPECT_EQ(after.plainText, before.plainText);
    EXPECT_EQ(after.revision, before.revision);
}

TEST_F(NotesModelTest, SettlingBeforeAnOwnerChangeWritesTheWaitingEditAndLeavesNothingToRunLater)
{
    ASSERT_TRUE(folder.isValid());
    const QString id = editedNoteOfAlice(s("written before bob comes"));
    notes.scheduleNoteSync();
    ASSERT_EQ(clock.pendingSleeps(), 2) << "the save and the sync wait for the clock";

    runCoro(notes.settleBeforeOwnerChange());
    // Read before the store is asked anything: a write still under way when the settling
    // returned would bring its revision back only on a later turn of the event loop.
    const qint64 shownRevision = notes.selectedNote().value_or(Note()).revision;

    const Note stored = storedNote(id);
    EXPECT_EQ(stored.plainText, s("written before bob comes"));
    EXPECT_EQ(stored.ownerId, s("alice"));
    EXPECT_EQ(shownRevision, stored.revision) << "the settling returned before the write did";
    EXPECT_TRUE(ModelTestAccess::noteSaveTasks(notes).isEmpty());
    EXPECT_EQ(clock.pendingSleeps(), 0) << "a save or sync left to run under the next token";
}

// A note database that cannot be read says so when the notes load, instead of showing an
// empty list; the file stays exactly as it was, for whoever mends it.
TEST_F(NotesModelTest, ANoteDatabaseThatCannotBeReadIsReportedWhenTheNotesLoadAndLeftAsItWas)
{
    const struct
    {
        const char *name;
        bool fromAStore;
    } cases[] = {
        {"not a database at all", false},
        {"a database whose pages were overwritten", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseFolder;
        ASSERT_TRUE(caseFolder.isValid());
        const QString path = caseFolder.filePath(s("notes.sqlite"));
        QByteArray damaged = QByteArray("These are not the notes you are looking for.\n").repeated(200);
        if (c.fromAStore) {
            {
                LocalNoteStore written{caseFolder.path()};
                (void)runCoro(written.createNote(s("alice"), s("c-alice"), s("n-alice"), std::nullopt, std::nullopt));
            }
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray whole = file.readAll();
            ASSERT_GT(whole.size(), 200);
            // The header stays; everything after it is overwritten.
            damaged = whole.left(100) + QByteArray(whole.size() - 100, '\x5a');
        }
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(damaged), damaged.size());
        }
        workspace.dismissBanner();
        LocalNoteStore damagedStore{caseFolder.path()};
        NotesModel fresh{workspace, host, damagedStore, insights, clock};

        runCoro(fresh.refresh());

        const std::optional<QString> banner = workspace.banner().bannerError.get();
        ASSERT_TRUE(banner.has_value()) << "the notes look empty without a word";
        EXPECT_TRUE(banner->startsWith(s("The notes on this computer could not be read: "))) << banner->toStdString();
        EXPECT_TRUE(fresh.state().notes.get().empty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == damaged) << "the damaged file was changed";
    }
}

TEST_F(NotesModelTest, ACourseWaitingInTheTrashIsChosenBeforeTheServerCreatesAnother)
{
    const struct
    {
        const char *name;
        bool listsLoaded;
        bool courseInTrash;
        bool needsCourseChoice;
    } cases[] = {
        {"the lists show no course and one waits in the trash", true, true, true},
        {"the lists show no course and the trash is empty", true, false, false},
        {"the lists are not loaded yet", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.listsLoaded = c.listsLoaded;
        host.courseInTrash = c.courseInTrash;
        backend.clearRequests();
        NotesModel fresh{workspace, host, store, insights, clock};

        EXPECT_EQ(runCoro(fresh.reconcileNoteContainers()), !c.needsCourseChoice);
        EXPECT_EQ(fresh.state().needsCourseChoice.get(), c.needsCourseChoice);
        if (c.needsCourseChoice)
            EXPECT_EQ(libraryRequests(), 0) << "the server was asked for a course while one waits in the trash";
        else
            EXPECT_GT(libraryRequests(), 0);
    }
}

TEST_F(NotesModelTest, ANotebookTheServerMadeThatTheLibraryDoesNotListIsReportedOnce)
{
    host.listsLoaded = true;
    ASSERT_TRUE(runCoro(notes.reconcileNoteContainers()));
    const std::optional<QString> courseID = notes.state().courseSpaceID.get();
    const std::optional<QString> notebookID = notes.state().notebookID.get();
    ASSERT_TRUE(courseID && notebookID);
    EXPECT_EQ(notes.newNoteContainerIDs(), std::pair(*courseID, *notebookID));
    EXPECT_EQ(host.containersCreated, 1);

    // Settled: asking again neither resolves nor reports.
    EXPECT_TRUE(runCoro(notes.reconcileNoteContainers()));
    EXPECT_EQ(host.containersCreated, 1);

    // Once the library lists the notebook, finding it on the server is no news.
    host.courses = {RemoteCourseSpace{*courseID, s("alice"), s("My courses"), std::nullopt, {}, {}}};
    host.notebooksByCourse.insert(
        *courseID, {RemoteNotebook{*notebookID, s("alice"), *courseID, s("Lecture notes"), std::nullopt, {}, {}}});
    NotesModel listed{workspace, host, store, insights, clock};
    ASSERT_TRUE(runCoro(listed.reconcileNoteContainers()));
    EXPECT_EQ(listed.state().notebookID.get(), notebookID);
    EXPECT_EQ(host.containersCreated, 1);
}

TEST_F(NotesModelTest, ANewNoteIsAnchoredAtTheRunningRecordingOnlyWhenOneRunsAndNotesAreLinked)
{
    host.anchor.recordingId = s("rec-7");
    host.anchor.recordingOffsetMs = 42'000;
    host.anchor.sourceSegmentId = s("seg-3");
    host.anchor.sourceTextSnapshot = s("Entropy never decreases");
    host.anchor.targetLanguage = LanguageCode::japanese;
    const struct
    {
        const char *name;
        bool recording;
        bool linkNewNotes;
        bool anchored;
    } cases[] = {
        {"a recording runs and new notes are linked", true, true, true},
        {"no recording runs", false, true, false},
        {"new notes are not linked", true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.recording = c.recording;
        notes.setLinkNewNotesToRecording(c.linkNewNotes);

        runCoro(notes.createNoteForActiveRecording());

        const std::optional<Note> created = notes.selectedNote();
        ASSERT_TRUE(created);
        const Note stored = storedNote(created->id);
        EXPECT_EQ(stored.anchor, c.anchored ? std::optional(host.anchor) : std::nullopt);
        EXPECT_EQ(stored.recordingId, c.anchored ? std::optional(s("rec-7")) : std::nullopt);
        EXPECT_EQ(created->anchor, stored.anchor);
    }
}

} // namespace
