// Two devices of one account, each a whole model with its own data folder, against the
// stand-in: both edit one note offline, the second to sync is refused and keeps a conflict,
// and the review's choices settle it so that the devices and the server hold the same notes
// with every word the choice keeps, after which the note syncs again.

#include "NoteModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/AuthManagerTestSupport.h"
#include "library/LibraryModel.h"
#include "notes/NoteSyncBadge.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/StandInBackend.h"

using namespace std::chrono_literals;
using namespace WorkbenchTest;
using namespace NoteModelTest;

namespace {

struct ResolutionCase
{
    const char *name;
    NoteConflictResolution choice;
    bool typedHereSince;    // this computer typed more after the conflict was found
    bool serverMovedOn;     // the other device saved again, and this computer pulled it, after the review opened
};

class NoteConflictResolutionTest : public ModelTest, public testing::WithParamInterface<ResolutionCase>
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        platform.manualTime = true;
        token = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, token, HTTPSession(), *noteStore,
                                                 anonymousOwnerID, playback.get(), *defaults, platform);
        awaitStartUp(*model);
        other = std::make_unique<OtherDevice>(backend.apiBaseURL(), token);
    }
    void TearDown() override
    {
        other.reset();
        ModelTest::TearDown();
    }

    static void sync(WorkbenchModel &m) { syncOnce(m); }
    static void type(WorkbenchModel &m, const QString &noteID, const QString &text) { typeInto(m, noteID, text); }
    static std::optional<Note> noteOf(LocalNoteStore &store, const QString &id) { return runCoro(store.note(id)); }
    std::vector<Note> serverNotes() const
    {
        std::vector<Note> notes;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            for (const Note &note : state.noteSync.accounts.value(s("user-1")).notes)
                notes.push_back(note);
        });
        return notes;
    }
    // Every live note's text by id, as a store holds it.
    static std::map<QString, QString> textsOf(const std::vector<Note> &notes)
    {
        std::map<QString, QString> texts;
        for (const Note &note : notes)
            if (!note.trashedAt && !note.deletedAt)
                texts[note.id] = note.plainText;
        return texts;
    }

    StandInBackend backend;
    QString token;
    std::unique_ptr<OtherDevice> other;
};

TEST_P(NoteConflictResolutionTest, EveryChoiceLeavesBothDevicesAndTheServerEqual)
{
    const ResolutionCase &c = GetParam();
    WorkbenchModel &here = *model;
    WorkbenchModel &there = *other->model;

    runCoro(here.notes().createNote(std::nullopt));
    const QString id = *here.notes().state().selectedNoteID.get();
    type(here, id, s("base"));
    sync(here);
    sync(there);
    ASSERT_TRUE(noteOf(*other->store, id));

    // Both offline; the other computer reaches the server first.
    type(there, id, s("base there1"));
    type(here, id, s("base here1"));
    sync(there);
    sync(here);
    ASSERT_EQ(here.notes().state().noteConflicts.get().size(), 1u);
    const NoteConflictSnapshot reviewed = here.notes().state().noteConflicts.get().front();
    // Held back, and said so: not only "Saved offline".
    EXPECT_EQ(NoteSyncBadge::of(here.notes().state()).shortLabel, s("Needs review"));

    if (c.typedHereSince)
        type(here, id, s("base here1 here2"));
    if (c.serverMovedOn) {
        sync(there);
        type(there, id, s("base there1 there2"));
        sync(there);
        sync(here);
        ASSERT_EQ(here.notes().state().noteConflicts.get().size(), 1u);
    }

    // The review shows the conflict as it opened, however the store moved on since.
    runCoro(here.library().resolveNoteConflict(reviewed, c.choice));
    EXPECT_EQ(here.notes().state().noteSyncError.get(), std::nullopt);
    EXPECT_TRUE(here.notes().state().noteConflicts.get().empty());
    for (int round = 0; round < 2; ++round) {
        sync(here);
        sync(there);
    }

    const std::map<QString, QString> hereTexts = textsOf(runCoro(noteStore->notes()));
    EXPECT_EQ(hereTexts, textsOf(runCoro(other->store->notes())));
    EXPECT_EQ(hereTexts, textsOf(serverNotes()));
    EXPECT_TRUE(runCoro(noteStore->conflicts(std::nullopt)).empty());
    EXPECT_TRUE(runCoro(other->store->conflicts(std::nullopt)).empty());
    EXPECT_EQ(runCoro(noteStore->pendingMutationCount()), 0);

    const QString mine = c.typedHereSince ? s("base here1 here2") : s("base here1");
    const QString theirs = c.serverMovedOn ? s("base there1 there2") : s("base there1");
    switch (c.choice) {
    case NoteConflictResolution::keepLocal:
        EXPECT_EQ(hereTexts.at(id), mine);
        EXPECT_EQ(hereTexts.size(), 1u);
        break;
    case NoteConflictResolution::keepRemote:
        EXPECT_EQ(hereTexts.at(id), theirs);
        EXPECT_EQ(hereTexts.size(), 1u);
        break;
    case NoteConflictResolution::saveCopy: {
        EXPECT_EQ(hereTexts.at(id), theirs);
        ASSERT_EQ(hereTexts.size(), 2u);
        for (const auto &[noteID, text] : hereTexts) {
            if (noteID != id) {
                EXPECT_EQ(text, mine);
            }
        }
        break;
    }
    }

    // And it syncs again.
    type(here, id, s("afterwards"));
    sync(here);
    sync(there);
    EXPECT_EQ(noteOf(*other->store, id)->plainText, s("afterwards"));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, NoteConflictResolutionTest,
    testing::Values(ResolutionCase{"keepLocal", NoteConflictResolution::keepLocal, false, false},
                    ResolutionCase{"keepLocalTypedSince", NoteConflictResolution::keepLocal, true, false},
                    ResolutionCase{"keepLocalServerMovedOn", NoteConflictResolution::keepLocal, false, true},
                    ResolutionCase{"keepLocalBoth", NoteConflictResolution::keepLocal, true, true},
                    ResolutionCase{"keepRemote", NoteConflictResolution::keepRemote, false, false},
                    ResolutionCase{"keepRemoteTypedSince", NoteConflictResolution::keepRemote, true, false},
                    ResolutionCase{"keepRemoteServerMovedOn", NoteConflictResolution::keepRemote, false, true},
                    ResolutionCase{"keepRemoteBoth", NoteConflictResolution::keepRemote, true, true},
                    ResolutionCase{"saveCopy", NoteConflictResolution::saveCopy, false, false},
                    ResolutionCase{"saveCopyTypedSince", NoteConflictResolution::saveCopy, true, false},
                    ResolutionCase{"saveCopyServerMovedOn", NoteConflictResolution::saveCopy, false, true},
                    ResolutionCase{"saveCopyBoth", NoteConflictResolution::saveCopy, true, true}),
    [](const testing::TestParamInfo<ResolutionCase> &info) { return std::string(info.param.name); });

// The conflicted note waits; the device's other notes go on syncing.
TEST_F(NoteConflictResolutionTest, AConflictHoldsBackOnlyItsOwnNote)
{
    WorkbenchModel &here = *model;
    WorkbenchModel &there = *other->model;
    runCoro(here.notes().createNote(std::nullopt));
    const QString conflicted = *here.notes().state().selectedNoteID.get();
    type(here, conflicted, s("base"));
    runCoro(here.notes().createNote(std::nullopt));
    const QString free = *here.notes().state().selectedNoteID.get();
    type(here, free, s("free"));
    sync(here);
    sync(there);

    type(there, conflicted, s("there"));
    sync(there);
    type(here, conflicted, s("here"));
    sync(here);
    ASSERT_EQ(here.notes().state().noteConflicts.get().size(), 1u);
    type(here, free, s("free and more"));
    type(here, conflicted, s("here again"));
    sync(here);
    sync(there);
    EXPECT_EQ(noteOf(*other->store, free)->plainText, s("free and more"));
    EXPECT_EQ(noteOf(*other->store, conflicted)->plainText, s("there"));
    EXPECT_EQ(runCoro(noteStore->pendingMutations(free)).size(), 0u);
}


// The user settled it on the other computer, typing this computer's words there: the next
// pull closes the conflict here without asking, and nothing is left to push.
TEST_F(NoteConflictResolutionTest, AConflictThatAnotherDeviceSettledClosesWithoutAsking)
{
    WorkbenchModel &here = *model;
    WorkbenchModel &there = *other->model;
    runCoro(here.notes().createNote(std::nullopt));
    const QString id = *here.notes().state().selectedNoteID.get();
    type(here, id, s("base"));
    sync(here);
    sync(there);
    type(there, id, s("base there1"));
    type(here, id, s("base here1"));
    sync(there);
    sync(here);
    ASSERT_EQ(here.notes().state().noteConflicts.get().size(), 1u);

    type(there, id, s("base here1"));
    sync(there);
    sync(here);

    EXPECT_TRUE(here.notes().state().noteConflicts.get().empty());
    EXPECT_TRUE(runCoro(noteStore->conflicts(std::nullopt)).empty());
    EXPECT_EQ(runCoro(noteStore->pendingMutationCount()), 0);
    EXPECT_EQ(noteOf(*noteStore, id)->plainText, s("base here1"));
    EXPECT_NE(NoteSyncBadge::of(here.notes().state()).shortLabel, s("Needs review"));

    // And it syncs again.
    type(here, id, s("afterwards"));
    sync(here);
    sync(there);
    EXPECT_EQ(noteOf(*other->store, id)->plainText, s("afterwards"));
}

} // namespace
