// The model's state areas: their defaults, the observers of the capture configuration,
// the recording flag's waiters, the notes and library rules, and the dismissal record.

#include "audio/AudioCaptureCoordinator.h"
#include "foundation/JsonCoding.h"
#include "live/CaptureSettings.h"
#include "realtime/RealtimeSessionController.h"
#include "support/RunCoro.h"
#include "WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QSignalSpy>

#include <vector>

using namespace WorkbenchTest;
using namespace std::chrono_literals;

namespace {

using L = LanguageCode;

// The tests pair the two helpers: drop the stored settings, make one write, then look for an
// entry. Whatever stored() finds then must come from that write.
class WorkbenchStateTest : public ModelTest
{
protected:
    // The capture settings stored for the signed-out workspace, if any.
    std::optional<CaptureSettings> stored() const
    {
        // An invalid QVariant means that nothing is stored under the key, which the tests read as
        // "nothing was saved".
        const QVariant value = defaults->object(CaptureSettings::key(anonymousOwnerID));
        if (!value.isValid())
            return std::nullopt;
        return CaptureSettings::decode(value.toByteArray());
    }
    void forgetStored() { defaults->remove(CaptureSettings::key(anonymousOwnerID)); }
};

// The tests that use this compare notes by id alone, so the other fields keep their defaults.
Note noteWithID(const char *id)
{
    Note note;
    note.id = s(id);
    return note;
}

// The id is recorded after the await, so the vector shows who resumed and in what order. The
// coroutine keeps both pointers across its suspension, so the session and the vector must still
// exist when it resumes.
QCoro::Task<void> waitForSettlement(WorkbenchSessionState *session, std::vector<int> *resumed, int id)
{
    co_await session->addStopSettlementWaiter();
    resumed->push_back(id);
}

TEST_F(WorkbenchStateTest, ConstructionGivesEveryAreaItsDefaults)
{
    WorkbenchModel &m = makeModel();

    EXPECT_EQ(m.live().capture().sourceLanguage.get(), L::english);
    EXPECT_EQ(m.live().capture().targetLanguages.get(), QList<L>{L::mandarin});
    EXPECT_EQ(m.live().capture().selectedOutput.get(), L::mandarin);
    EXPECT_EQ(m.live().capture().subject.get(), AcademicSubject::general);
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::microphone);
    EXPECT_EQ(m.live().capture().microphoneName.get(), s("Default microphone"));
    // A default is not a pick: both flags start false, which lets the model go on following the
    // preferences until the user chooses something.
    EXPECT_FALSE(m.live().capture().hasInputKindOverride());
    EXPECT_FALSE(m.live().capture().hasMicrophoneOverride());

    EXPECT_FALSE(m.live().session().isRecording.get());
    EXPECT_EQ(m.live().clock().elapsedMs.get(), 0);
    EXPECT_FALSE(m.live().clock().clockTask.isValid());
    EXPECT_FALSE(m.live().lifecycle().hasStopSettling());
    EXPECT_EQ(m.timings().reconnectBackoff.back(), 30s);
    EXPECT_EQ(m.timings().reconnectGiveUpInterval, 7200s);
    EXPECT_EQ(m.timings().sessionConflictRetryWindow, 75s);
    EXPECT_EQ(m.timings().liveTranscriptSaveInterval, 5s);
    EXPECT_FALSE(ModelTestAccess::bookkeeping(m.live()).reconnectWait.isValid());

    EXPECT_TRUE(m.notes().state().linkNewNotesToRecording.get());
    EXPECT_EQ(m.notes().state().courseSpaceName.get(), s("My courses"));
    EXPECT_EQ(m.notes().state().notebookName.get(), s("Lecture notes"));
    const RichTextDocument &draft = m.notes().state().noteDraft.get();
    EXPECT_EQ(draft.schema, s("voxtide.note"));
    EXPECT_EQ(draft.version, 1);
    // An ASSERT, because the next line calls front(), which is undefined on an empty vector.
    ASSERT_EQ(draft.blocks.size(), 1u);
    EXPECT_EQ(draft.blocks.front().type, RichBlock::BlockType::paragraph);
    EXPECT_EQ(m.notes().state().noteListSort.get(), NoteListSort::updated);

    EXPECT_EQ(m.timings().periodicLibraryReloadInterval, 60s);
    EXPECT_EQ(m.library().state().libraryNoticeSerial.get(), 0);
    EXPECT_EQ(m.timings().recordingTitlePollInterval, 10s);
    EXPECT_EQ(m.insights().recordingInsightPollInterval(), 2s);
    EXPECT_FALSE(m.account().isAnonymousWorkspace());
    EXPECT_FALSE(m.account().state().accountRestrictions.get().current());
    EXPECT_FALSE(m.account().banner().bannerError.get());
    EXPECT_FALSE(m.account().lastNetworkAvailable());
    EXPECT_TRUE(m.live().liveCaptionRows().rows().empty());
}

// The new source is dropped from the targets, the first of what remains is kept, and English steps
// in when nothing remains. With targets {german, french} and the new source german, german goes
// and {french} is left; with {mandarin} and the new source mandarin nothing is left, so the result
// is {english}.
TEST_F(WorkbenchStateTest, ANewSourceLanguageLeavesOneTargetThatTheOutputFollows)
{
    struct Case
    {
        const char *name;
        QList<L> targets;
        L output;
        L newSource;
        QList<L> expectedTargets;
    };
    const std::vector<Case> cases{
        {"the only target becomes the source", {L::mandarin}, L::mandarin, L::mandarin, {L::english}},
        {"several targets shrink to the first", {L::spanish, L::french}, L::french, L::german, {L::spanish}},
        {"the first target clashes", {L::german, L::french}, L::german, L::german, {L::french}},
        {"no targets at all", {}, L::mandarin, L::japanese, {L::english}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old model goes before the stored settings do, so that the next model is built with
        // nothing left over from the previous row.
        model.reset();
        forgetStored();
        WorkbenchModel &m = makeModel();
        ModelTestAccess::capture(m.live()).targetLanguages.set(c.targets);
        ModelTestAccess::capture(m.live()).selectedOutput.set(c.output);
        // The two set-up writes may have saved settings of their own. Dropping them here means
        // that the entry read back below was saved by the change of source.
        forgetStored();

        ModelTestAccess::capture(m.live()).sourceLanguage.set(c.newSource);

        EXPECT_EQ(m.live().capture().targetLanguages.get(), c.expectedTargets);
        // first() needs a list that is not empty; each row expects exactly one target.
        EXPECT_EQ(m.live().capture().selectedOutput.get(), c.expectedTargets.first());
        // The output really changes in each row, for example from french to spanish in the second.
        // That matters because an unchanged output is not sent on to the realtime controller, and
        // this value would then stay unset.
        EXPECT_EQ(m.live().realtime().selectedTargetLanguage(), c.expectedTargets.first());
        const std::optional<CaptureSettings> saved = stored();
        // Stops the row here when nothing was saved, since the lines below dereference the
        // optional.
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->sourceLanguage, c.newSource);
        EXPECT_EQ(saved->targetLanguages, c.expectedTargets);
    }
}

TEST_F(WorkbenchStateTest, WritesThatChangeNothingSaveNothing)
{
    WorkbenchModel &m = makeModel();
    // Two targets that differ from the default {mandarin}, so this write is a real change and may
    // save; the entry is dropped before the repeated writes begin.
    ModelTestAccess::capture(m.live()).targetLanguages.set({L::spanish, L::french});
    forgetStored();

    // English is already the source. Were this taken for a change, the targets would shrink to
    // {spanish}, and the repeated write of both targets on the next line would then be a change as
    // well and save.
    ModelTestAccess::capture(m.live()).sourceLanguage.set(L::english);
    ModelTestAccess::capture(m.live()).targetLanguages.set({L::spanish, L::french});
    ModelTestAccess::capture(m.live()).subject.set(AcademicSubject::general);
    ModelTestAccess::capture(m.live()).selectedOutput.set(m.live().capture().selectedOutput.get());
    EXPECT_FALSE(stored());
    // Still unset after the whole sequence, so the earlier write of new targets did not send an
    // output either.
    EXPECT_FALSE(m.live().realtime().selectedTargetLanguage()) << "an unchanged output is not sent";

    // Order carries meaning: the first target is the one that survives a change of source, so a
    // swap has to be saved like any other edit.
    ModelTestAccess::capture(m.live()).targetLanguages.set({L::french, L::spanish});
    ASSERT_TRUE(stored()) << "the same languages in another order are a change";
    EXPECT_EQ(stored()->targetLanguages, (QList<L>{L::french, L::spanish}));

    // Without this the entry saved for the swapped targets would satisfy the next check even if
    // the subject were not saved.
    forgetStored();
    ModelTestAccess::capture(m.live()).subject.set(AcademicSubject::history);
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->subject, AcademicSubject::history);
}

// The writes go microphone to microphone, microphone to tab under the model's flag, then tab to
// system without it. Just the last is both a change and the user's own, so it alone sets the
// override.
TEST_F(WorkbenchStateTest, OnlyTheUsersOwnChangeOfInputKindIsAnOverride)
{
    WorkbenchModel &m = makeModel();
    ModelTestAccess::capture(m.live()).inputKind.set(AudioInputKind::microphone);
    EXPECT_FALSE(m.live().capture().hasInputKindOverride()) << "the same kind again";

    // The flag must be up at the moment of the write and down again afterwards; left up, it would
    // make the user's next change look like the model's own.
    ModelTestAccess::capture(m.live()).isSettingInputKind = true;
    ModelTestAccess::capture(m.live()).inputKind.set(AudioInputKind::tab);
    ModelTestAccess::capture(m.live()).isSettingInputKind = false;
    EXPECT_FALSE(m.live().capture().hasInputKindOverride()) << "the model's own write";

    // A third kind is needed here: writing tab again would change nothing and so could not count
    // as an override.
    ModelTestAccess::capture(m.live()).inputKind.set(AudioInputKind::system);
    EXPECT_TRUE(m.live().capture().hasInputKindOverride());
    EXPECT_FALSE(stored()) << "the input kind itself is not saved";
}

// Unlike the input kind, where writing the present value again does not count, picking the present
// microphone again is a choice the model has to remember.
TEST_F(WorkbenchStateTest, EveryMicrophonePickIsAppliedAgainAndCountsAsAPick)
{
    // The devices are in place before the model is built, so its name for the default microphone
    // is "Desk" rather than the "Default microphone" shown when no devices are set.
    platform.directory.setSnapshot(deskAndLapel());
    WorkbenchModel &m = makeModel();
    ASSERT_FALSE(m.live().capture().hasMicrophoneOverride());
    EXPECT_EQ(m.live().capture().microphoneName.get(), s("Desk"));

    // No id stands for the default device, which is what the model was using already. The selected
    // value stays the same, yet the override must be set.
    m.live().selectMicrophone(std::nullopt, false); // the device it already had
    EXPECT_TRUE(m.live().capture().hasMicrophoneOverride());

    // This writes the property directly instead of calling selectMicrophone(), so the write itself
    // must pass the id to the audio side and look up the name to show.
    ModelTestAccess::capture(m.live()).selectedMicrophoneID.set(s("lapel"));
    EXPECT_EQ(m.live().audio().preferredMicrophoneID(), s("lapel"));
    EXPECT_EQ(m.live().capture().microphoneName.get(), s("Lapel"));
}

// Waiters are released by the flag going from true to false, not by its merely being false. The
// ids pushed into the vector prove the order and that none resumes twice.
TEST_F(WorkbenchStateTest, WaitersForTheStopsResumeOnceInOrderWhenRecordingEnds)
{
    WorkbenchModel &m = makeModel();
    std::vector<int> resumed;
    // A QCoro task starts running when it is called, so each waiter is registered by the time its
    // call returns, in the order 1, 2, 3. The tasks stay in local variables while they wait.
    auto first = waitForSettlement(&ModelTestAccess::session(m.live()), &resumed, 1);
    auto second = waitForSettlement(&ModelTestAccess::session(m.live()), &resumed, 2);
    auto third = waitForSettlement(&ModelTestAccess::session(m.live()), &resumed, 3);

    ModelTestAccess::session(m.live()).isRecording.set(true);
    settle();
    EXPECT_TRUE(resumed.empty()) << "a write of true resumes nobody";

    ModelTestAccess::session(m.live()).isRecording.set(false);
    // The waiters need not resume inside the write, so the test runs the event loop until three
    // ids have arrived.
    EXPECT_TRUE(waitUntil([&] { return resumed.size() == 3; }));
    EXPECT_EQ(resumed, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(m.live().session().hasStopSettlementWaiters());

    // No recording is on at this point, yet the late waiter must not resume at once: it needs a
    // whole start and end after it was added. The settle() calls give a wrong early resumption the
    // chance to show.
    auto late = waitForSettlement(&ModelTestAccess::session(m.live()), &resumed, 4);
    settle();
    ModelTestAccess::session(m.live()).isRecording.set(true);
    settle();
    EXPECT_EQ(resumed.size(), 3u) << "a waiter added afterwards waits for the next end of a recording";
    ModelTestAccess::session(m.live()).isRecording.set(false);
    EXPECT_TRUE(waitUntil([&] { return resumed.size() == 4; }));
    // One more run of the event loop after the fourth id, so that a second resumption of an
    // earlier waiter would turn up in the comparison below.
    settle();
    EXPECT_EQ(resumed, (std::vector<int>{1, 2, 3, 4}));
}

// The recording's start and end are announced as the flag turns over, at the write itself:
// a start and a stop within one turn of the event loop are both heard, in order, and writes
// that leave the flag as it was announce nothing.
TEST_F(WorkbenchStateTest, EveryTurnOfTheRecordingFlagIsAnnouncedAtItsWrite)
{
    WorkbenchModel &m = makeModel();
    QStringList heard;
    // Connected without a context object, the lambdas run directly as the signal is emitted. That
    // is what lets the test tell an announcement at the write from one that arrives later.
    QObject::connect(&m.live().session(), &WorkbenchSessionState::recordingStarted, [&] { heard.append(s("started")); });
    QObject::connect(&m.live().session(), &WorkbenchSessionState::recordingEnded, [&] { heard.append(s("ended")); });

    struct Case
    {
        const char *name;
        std::vector<bool> writes; // in one turn of the event loop
        const char *heard;
    };
    // The rows share one model and depend on their order, as each starts from the flag the row
    // before left. "A second write of true" is silent because "a start" left the flag true, and
    // the final row hears one end because the row before finished on a start. Moving, adding or
    // removing a row can change what its neighbours should hear.
    const Case cases[] = {
        {"nothing records: a write of false", {false}, ""},
        {"a start", {true}, "started"},
        {"a second write of true", {true}, ""},
        {"a stop", {false}, "ended"},
        {"a start and a stop in one turn", {true, false}, "started,ended"},
        {"a start, a stop and a start again", {true, false, true}, "started,ended,started"},
        {"the stop of that last start, written twice", {false, false}, "ended"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the text heard, not the flag, which carries over into this row.
        heard.clear();
        for (const bool recording : c.writes)
            ModelTestAccess::session(m.live()).isRecording.set(recording);
        EXPECT_EQ(heard.join(u','), s(c.heard)) << "heard at the writes, before any turn of the event loop";
        settle();
        EXPECT_EQ(heard.join(u','), s(c.heard)) << "and nothing more afterwards";
    }
}

// A replacement is followed for a value the user has not picked and ignored for one they have. The
// microphone and the input kind have separate override flags, and both sides of the rule are
// checked for both.
TEST_F(WorkbenchStateTest, AnotherPreferencesObjectIsFollowedUnlessOverridden)
{
    platform.directory.setSnapshot(deskAndLapel());
    WorkbenchModel &m = makeModel();
    UserDefaults otherDefaults(home() + QStringLiteral("/other/Voxtide.json"));
    AppPreferences other(otherDefaults);
    other.setSelectedMicrophoneID(s("lapel"));
    other.setDefaultInputKind(AudioInputKind::tab);

    m.live().setPreferences(m.live().preferences());
    EXPECT_EQ(m.live().capture().selectedMicrophoneID.get(), std::nullopt) << "the same object changes nothing";

    m.live().setPreferences(other);
    // Compares addresses: the model refers to the very object it was given, not to a copy, so that
    // object has to outlive the model.
    EXPECT_EQ(&m.live().preferences(), &other);
    EXPECT_EQ(m.live().capture().selectedMicrophoneID.get(), s("lapel"));
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::tab);
    // Values taken from the preferences must not count as picks; otherwise the model would stop
    // following after the first replacement.
    EXPECT_FALSE(m.live().capture().hasMicrophoneOverride());
    EXPECT_FALSE(m.live().capture().hasInputKindOverride());

    // Picks made in the window survive a further replacement.
    ModelTestAccess::capture(m.live()).selectedMicrophoneID.set(s("desk"));
    // Written without isSettingInputKind, so it counts as the user's pick, as the microphone write
    // above does.
    ModelTestAccess::capture(m.live()).inputKind.set(AudioInputKind::system);
    // Built on the same defaults as the object before it, where lapel and tab were chosen, so desk
    // and system below can only have come from the picks.
    AppPreferences third(otherDefaults);
    m.live().setPreferences(third);
    EXPECT_EQ(m.live().capture().selectedMicrophoneID.get(), s("desk"));
    EXPECT_EQ(m.live().capture().inputKind.get(), AudioInputKind::system);
    model.reset(); // before the preferences it holds
}

// The text is cleared when two things hold together: the choice goes from true to false, and the
// text is the one that asks for a course. The rows break one condition at a time, so an unrelated
// sync error is seen to survive.
TEST_F(WorkbenchStateTest, EndingTheCourseChoiceTakesBackOnlyItsOwnSyncText)
{
    // Taken from the state class rather than spelled out, so the test keeps matching if the
    // wording changes.
    const QString choose = WorkbenchNotesState::chooseCourseToSyncText();
    struct Case
    {
        const char *name;
        bool before;
        bool after;
        std::optional<QString> syncError;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"true to false clears the course text", true, false, choose, std::nullopt},
        {"true to false keeps another text", true, false, s("Sync failed"), s("Sync failed")},
        {"true again changes nothing", true, true, choose, choose},
        {"false to false changes nothing", false, false, choose, choose},
    };
    WorkbenchModel &m = makeModel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The starting flag must be written before the text, because the rows share one model. The
        // third row leaves the flag true, so the fourth row's first write of false is itself an
        // end of the choice; a course text already in place would be cleared there, and the row
        // would fail.
        ModelTestAccess::state(m.notes()).needsCourseChoice.set(c.before);
        ModelTestAccess::state(m.notes()).noteSyncError.set(c.syncError);
        ModelTestAccess::state(m.notes()).needsCourseChoice.set(c.after);
        EXPECT_EQ(m.notes().state().noteSyncError.get(), c.expected);
    }
}

// The serial counts postings, not changes of text, so the same notice posted twice can be told
// from one posting. Here it goes 1, 2, stays at 2 when the notice is cleared, and reaches 3 with
// the new text.
TEST_F(WorkbenchStateTest, EveryPostedLibraryNoticeCountsOnce)
{
    WorkbenchModel &m = makeModel();
    m.library().postLibraryNotice(s("Moved to Recently Deleted"));
    m.library().postLibraryNotice(s("Moved to Recently Deleted"));
    EXPECT_EQ(m.library().state().libraryNoticeSerial.get(), 2);
    ModelTestAccess::state(m.library()).libraryNotice.set(std::nullopt);
    EXPECT_EQ(m.library().state().libraryNoticeSerial.get(), 2);
    // A new text is one change of the notice and one posting, counted once.
    m.library().postLibraryNotice(s("Restored"));
    EXPECT_EQ(m.library().state().libraryNotice.get(), s("Restored"));
    EXPECT_EQ(m.library().state().libraryNoticeSerial.get(), 3);
}

TEST_F(WorkbenchStateTest, ACaptionEventChangesTheCaptionsAreaAlone)
{
    WorkbenchModel &m = makeModel();
    // A QSignalSpy cannot be copied into a vector, so each is held through a pointer.
    std::vector<std::unique_ptr<QSignalSpy>> others;
    // The areas have different types, so they are listed through their common base, whose changed
    // signal each spy watches. An area added to the model must be added here too for this test to
    // cover it.
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &m.live().capture(), &m.live().session(), &m.live().clock(), &m.notes().state(), &m.library().state(), &m.recordings().state(), &m.insights().state(),
             &m.account().state(), &m.account().banner()})
        others.push_back(std::make_unique<QSignalSpy>(area, &WorkbenchStateArea::changed));
    QSignalSpy captions(&m.live().captions(), &WorkbenchStateArea::changed);

    RealtimeEvent event;
    event.type = s("source.transcript.delta");
    event.language = L::english;
    event.segmentId = s("seg-1");
    event.text = s("Good morning");
    event.startMs = 0;
    event.endMs = 900;
    // The event goes straight to the realtime controller, and the counts are read without running
    // the event loop, so the captions area must announce its change before handle() returns.
    m.live().realtime().handle(event);

    // One event may change several caption properties, so the number of signals is left open here,
    // while the other areas are held to exactly zero.
    EXPECT_GE(captions.count(), 1);
    for (const auto &spy : others)
        EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(m.live().captions().sourceText.get(), s("Good morning"));
    ASSERT_EQ(m.live().liveCaptionRows().rows().size(), 1u);
    EXPECT_EQ(m.live().liveCaptionRows().rows().front().source->text, s("Good morning"));
}

// Unknown extra members are ignored, but a reason must match in its letter case as well, so
// "CloudDeleted" fails, and seenInTrash must be a real boolean, so the string "false" fails.
TEST(RecordingDismissalTest, BothMembersAreRequiredAndTheReasonIsOneOfFour)
{
    struct Case
    {
        const char *json;
        std::optional<RecordingDismissal> expected;
    };
    using R = RecordingDismissal::Reason;
    const std::vector<Case> cases{
        {R"({"reason":"cloudDeleted","seenInTrash":false})", RecordingDismissal{R::cloudDeleted, false}},
        {R"({"reason":"cloudTrashed","seenInTrash":true})", RecordingDismissal{R::cloudTrashed, true}},
        {R"({"reason":"deviceOnly","seenInTrash":false,"extra":1})", RecordingDismissal{R::deviceOnly, false}},
        {R"({"reason":"legacy","seenInTrash":true})", RecordingDismissal{R::legacy, true}},
        {R"({"reason":"cloudDeleted"})", std::nullopt},
        {R"({"reason":"archived","seenInTrash":false})", std::nullopt},
        {R"({"reason":"CloudDeleted","seenInTrash":false})", std::nullopt},
        {R"({"reason":"cloudDeleted","seenInTrash":"false"})", std::nullopt},
        {R"({"seenInTrash":false})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        std::optional<RecordingDismissal> decoded;
        // A refused input leaves the optional empty, which is what the failing rows expect. Just
        // DecodingError is caught, so an exception of an unrelated type still fails the test.
        try {
            decoded = RecordingDismissal::fromJson(Json::parse(c.json));
        } catch (const DecodingError &) {
        }
        EXPECT_EQ(decoded, c.expected);
        if (decoded) {
            // What was decoded must survive being written out and read again.
            EXPECT_EQ(RecordingDismissal::fromJson(decoded->toJson()), *decoded);
        }
    }
}

// The notes, recordings and library areas say which ids left them (or, for "Recently
// Deleted", which arrived), so that every window closes those pages without keeping a copy
// of the ids to compare.
TEST(WorkbenchAreaIdChanges, EachAreaNamesTheIdsThatLeftIt)
{
    const auto noteWith = [](const char *id) {
        Note n;
        n.id = s(id);
        return n;
    };
    const auto recordingWith = [](const char *id) {
        Recording r;
        r.id = s(id);
        return r;
    };
    const auto ids = [](std::initializer_list<const char *> list) {
        QSet<QString> out;
        for (const char *id : list)
            out.insert(s(id));
        return out;
    };

    WorkbenchNotesState notes;
    QList<QSet<QString>> removedNotes;
    QObject::connect(&notes, &WorkbenchNotesState::notesRemoved, [&](const QSet<QString> &i) { removedNotes.append(i); });
    // Filling the empty list is not a removal and announces nothing, which is why the expected
    // list below starts with "b".
    notes.notes.set({noteWith("a"), noteWith("b"), noteWith("c")});
    notes.notes.set({noteWith("c"), noteWith("a")}); // "b" goes; the order does not count
    // An addition in place is silent too, but "d" must be known afterwards: clearing the list next
    // reports a, c and d together in one set.
    notes.notes.modify([&](std::vector<Note> &list) { list.push_back(noteWith("d")); });
    notes.notes.set({});
    EXPECT_EQ(removedNotes, (QList<QSet<QString>>{ids({"b"}), ids({"a", "c", "d"})}));

    WorkbenchRecordingsState recordings;
    QList<QSet<QString>> removedDetails;
    QObject::connect(&recordings, &WorkbenchRecordingsState::detailRecordingsRemoved,
                     [&](const QSet<QString> &i) { removedDetails.append(i); });
    // The details are keyed by id, and the keys here equal the recordings' own ids. Removing "x"
    // through modify() must be noticed just as a whole write would be.
    recordings.detailRecordings.set({{s("x"), recordingWith("x")}, {s("y"), recordingWith("y")}});
    recordings.detailRecordings.modify([&](QHash<QString, Recording> &details) { details.remove(s("x")); });
    EXPECT_EQ(removedDetails, (QList<QSet<QString>>{ids({"x"})}));

    WorkbenchLibraryState library;
    QList<QSet<QString>> trashed;
    QObject::connect(&library, &WorkbenchLibraryState::recordingsTrashed,
                     [&](const QSet<QString> &i) { trashed.append(i); });
    library.trashedRecordings.set({recordingWith("p")});
    // The comparison is with the previous list, so "p", still there, is not named again and the
    // second announcement holds "q" alone.
    library.trashedRecordings.set({recordingWith("p"), recordingWith("q")});
    library.trashedRecordings.set({recordingWith("q")}); // a restore is not announced
    EXPECT_EQ(trashed, (QList<QSet<QString>>{ids({"p"}), ids({"q"})}));
}

// A deletion takes its note out where it stands instead of writing the whole list; whoever
// follows the list hears it as they would a whole write: the area's change, then the id.
TEST(WorkbenchAreaIdChanges, ANoteTakenOutWhereItStandsIsAnnouncedOnceAfterTheList)
{
    WorkbenchNotesState notes;
    // Filled before the signals are connected, so the counter starts at zero for the removal
    // itself.
    notes.notes.set({noteWithID("a"), noteWithID("b"), noteWithID("c")});
    int changes = 0;
    QList<QSet<QString>> removed;
    QObject::connect(&notes, &WorkbenchStateArea::changed, [&] { ++changes; });
    // The checks run inside the handler because the order matters at that moment: a listener that
    // reads the list on hearing the id must already find it without the note. Checked after the
    // call, a wrong order would go unseen.
    QObject::connect(&notes, &WorkbenchNotesState::notesRemoved, [&](const QSet<QString> &ids) {
        EXPECT_EQ(changes, 1) << "the area's change comes first";
        QStringList listed;
        for (const Note &note : notes.notes.get())
            listed.append(note.id);
        EXPECT_EQ(listed, (QStringList{s("a"), s("c")})) << "taken out before it is announced";
        removed.append(ids);
    });

    EXPECT_TRUE(notes.removeNote(s("b")));
    // Removing an id that is not listed returns false and emits nothing, so the counts below still
    // show a single change and a single announcement.
    EXPECT_FALSE(notes.removeNote(s("b"))) << "no longer listed";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(removed, (QList<QSet<QString>>{{s("b")}}));
}

} // namespace
