// The quick note of a recording on the real note store, signed out: the stamp position of
// the running recording, edits from the panel reaching the quick note (after the note that
// was being edited is written), its lazy creation and where it is anchored, and the
// window's one pending draft, which never reaches another recording's note.

#include "NoteModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "notes/QuickNote.h"
#include "workbench/QuickNoteDrafts.h"

using namespace std::chrono_literals;
using namespace WorkbenchTest;
using namespace NoteModelTest;

namespace {

// The creation time is a fixed number of seconds, so two calls with one id describe the same
// recording. The transcript and file name are not set here; tests that need them fill them in
// afterwards.
Recording storedRecording(const QString &id)
{
    Recording recording;
    recording.id = id;
    recording.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    recording.sourceLanguage = LanguageCode::english;
    recording.targetLanguages = {LanguageCode::german};
    return recording;
}

// Looks in the notes the model currently holds, not in the store. The recording id is first
// resolved to its quick note, and that note's id to the entry the model shows. The result is null
// when the recording has no quick note.
const Note *quickNoteShown(const WorkbenchModel &m, const QString &recordingID)
{
    const std::optional<Note> quick = quickNote(recordingID, m.notes().state().notes.get());
    return quick ? shownNote(m, quick->id) : nullptr;
}

class QuickNoteModelTest : public ModelTest
{
protected:
    WorkbenchModel &build()
    {
        // Manual time has to be on before the model is made, so that nothing the model does while
        // being built runs on the real clock.
        platform.manualTime = true;
        return makeModel();
    }

    // A recording that runs under `id`, `positionMs` into it.
    static void startRecording(WorkbenchModel &m, const QString &id, qint64 positionMs)
    {
        // The position goes in through finishingDurationMs, which is where the stamp position and
        // the anchor of a live quick note get it from in these tests. The recording flag is set
        // last, so whatever reacts to it already finds the id and the position.
        ModelTestAccess::bookkeeping(m.live()).activeRecordingID = id;
        ModelTestAccess::bookkeeping(m.live()).finishingDurationMs = positionMs;
        ModelTestAccess::session(m.live()).isRecording.set(true);
    }

    // The quick note of `recording` as the model creates it, selected.
    Note createQuickNoteOf(WorkbenchModel &m, const Recording &recording, const QString &text)
    {
        // The callback holds its own copy of the text, so it does not depend on the caller's
        // string when the model asks for the document. Offset 0 anchors the note at the
        // recording's start.
        const std::optional<Note> created = runCoro(
            m.notes().createQuickNote(recording, 0, [text]() -> std::optional<RichTextDocument> { return paragraphDocument(text); }));
        // An ASSERT cannot be used in a function that returns a value, so a failed creation is
        // recorded here and the test goes on with a blank note.
        EXPECT_TRUE(created);
        return created.value_or(Note());
    }

    // Creating a note also selects it, which is how its id is found. Tests call this after making
    // a quick note to move the selection away from it; the id is empty if nothing got selected.
    QString createPlainNote(WorkbenchModel &m)
    {
        runCoro(m.notes().createNote(std::nullopt));
        return m.notes().state().selectedNoteID.get().value_or(QString());
    }
};

TEST_F(QuickNoteModelTest, AStampPointsIntoTheRunningRecordingOnly)
{
    struct Case
    {
        const char *name;
        bool recording;
        std::optional<QString> activeID;
        qint64 positionMs;
        std::optional<qint64> expected;
    };
    // The position is always asked for rec-1. Only a running recording with that very id gives
    // one, and a negative position is raised to the start: -20 becomes 0, while 75'000 comes back
    // unchanged.
    const Case cases[] = {
        {"nothing records", false, s("rec-1"), 75'000, std::nullopt},
        {"another recording runs", true, s("rec-2"), 75'000, std::nullopt},
        {"the running one has no id yet", true, std::nullopt, 75'000, std::nullopt},
        {"the running one", true, s("rec-1"), 75'000, 75'000},
        {"a position before the start", true, s("rec-1"), -20, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchModel &m = build();
        ModelTestAccess::bookkeeping(m.live()).activeRecordingID = c.activeID;
        ModelTestAccess::bookkeeping(m.live()).finishingDurationMs = c.positionMs;
        ModelTestAccess::session(m.live()).isRecording.set(c.recording);
        EXPECT_EQ(m.live().quickNoteStampPositionMs(s("rec-1")), c.expected);
        // The model is destroyed before the next case builds its own, so no recording state
        // carries over. The reference m is dead from here on; settling lets work that is still
        // queued finish first.
        model.reset();
        settle();
    }
}

TEST_F(QuickNoteModelTest, TheWindowsStampLinksToThePositionThroughItsHook)
{
    WorkbenchModel &m = build();
    QuickNoteDrafts drafts(m);
    startRecording(m, s("rec-1"), 75'000);
    EXPECT_FALSE(drafts.stamp(s("rec-1"))) << "a stamp offered before the window can make one";
    drafts.setRecordingStamp([](const QString &id, qint64 ms) {
        return RichNoteStamp{QString::number(ms), id};
    });
    EXPECT_EQ(drafts.stamp(s("rec-1")), (RichNoteStamp{s("75000"), s("rec-1")}));
    // Having a hook is not enough: rec-2 is not the running recording, so it has no position to
    // link to.
    EXPECT_FALSE(drafts.stamp(s("rec-2")));
}

TEST_F(QuickNoteModelTest, EditingTheQuickNoteWritesTheNoteBeingEditedThenSwitches)
{
    WorkbenchModel &m = build();
    const Note quick = createQuickNoteOf(m, storedRecording(s("rec-1")), s("quick"));
    const QString other = createPlainNote(m);
    // This changes only the draft. The check that follows proves the note is still unwritten,
    // without which finding the words in the store later would say nothing about the switch.
    m.notes().updateSelectedNoteDocument(paragraphDocument(s("unsaved words")));
    ASSERT_TRUE(m.notes().state().noteDraftDirtyIDs.contains(other));

    int calls = 0;
    std::optional<QString> selectedWhenAsked;
    // The callback notes which note is selected at the moment it is asked. That fixes the order:
    // write the other note, select the quick note, then take the panel's text.
    runCoro(m.notes().applyQuickNoteEdit(quick, [&]() -> std::optional<RichTextDocument> {
        ++calls;
        selectedWhenAsked = m.notes().state().selectedNoteID.get();
        return paragraphDocument(s("quick and more"));
    }));

    // Read from the store itself, because the model's own list could show the words without their
    // having been written.
    EXPECT_EQ(storedNote(*noteStore, other)->plainText, s("unsaved words")) << "the other note's edit was not written first";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(selectedWhenAsked, quick.id) << "the panel's text was taken before the switch";
    EXPECT_EQ(m.notes().state().selectedNoteID.get(), quick.id);
    EXPECT_EQ(shownNote(m, quick.id)->plainText, s("quick and more"));
    // The text has to be in the draft as well as in the listed note; an editor showing an older
    // draft would put the old text back with its next edit.
    EXPECT_EQ(m.notes().state().noteDraft.get(), paragraphDocument(s("quick and more")));
    EXPECT_EQ(shownNote(m, other)->plainText, s("unsaved words"));
}

TEST_F(QuickNoteModelTest, APanelWithNothingToGiveLeavesTheQuickNoteAsItWas)
{
    WorkbenchModel &m = build();
    const Note quick = createQuickNoteOf(m, storedRecording(s("rec-1")), s("kept"));
    createPlainNote(m);
    // Read after both notes exist, so only the call below could advance it. That call still
    // selects the quick note, but an empty answer is not an edit and must leave the generation
    // alone.
    const qint64 generation = ModelTestAccess::noteDraftGeneration(m.notes());

    runCoro(m.notes().applyQuickNoteEdit(quick, [] { return std::optional<RichTextDocument>(); }));

    EXPECT_EQ(m.notes().state().selectedNoteID.get(), quick.id);
    EXPECT_EQ(shownNote(m, quick.id)->plainText, s("kept"));
    EXPECT_EQ(ModelTestAccess::noteDraftGeneration(m.notes()), generation);
}

TEST_F(QuickNoteModelTest, ARestrictedAccountGetsNoQuickNoteAndKeepsItsSelection)
{
    WorkbenchModel &m = build();
    // A plain note is made before the restriction is recorded, so there is a selection to keep and
    // exactly one note to count afterwards.
    const QString selected = createPlainNote(m);
    const AccountRestriction restriction(AccountRestriction::Kind::suspended, s("Too many requests"));
    ModelTestAccess::state(m.account()).accountRestrictions.modify([&](AccountRestrictionState &state) { return state.record(restriction); });

    // Taking the panel's text hands it over, so a refusal must come before the callback is asked;
    // otherwise the words would belong to no note.
    bool asked = false;
    const std::optional<Note> created = runCoro(m.notes().createQuickNote(storedRecording(s("rec-1")), 0, [&] {
        asked = true;
        return std::optional(paragraphDocument(s("lost?")));
    }));

    EXPECT_FALSE(created);
    EXPECT_FALSE(asked) << "the panel's draft was taken although no note was made";
    EXPECT_EQ(m.notes().state().selectedNoteID.get(), selected);
    EXPECT_EQ(m.notes().state().notes.get().size(), 1u);
    EXPECT_EQ(m.account().banner().bannerError.get(), restriction.titleAndReason());
}

TEST_F(QuickNoteModelTest, ACreatedQuickNoteIsAnchoredAtItsPositionWithThePanelsText)
{
    WorkbenchModel &m = build();
    Recording recording = storedRecording(s("rec-1"));
    // One segment from 1000 to 2000 ms. The position 1500 used below falls inside it, so the
    // anchor must name s1 besides the recording and the offset.
    recording.transcriptSegments = {
        TranscriptSegment{s("s1"), LanguageCode::english, s("Hello"), 1000, 2000, true, {}},
    };
    const std::optional<Note> created = runCoro(m.notes().createQuickNote(
        recording, 1500, [] { return std::optional(paragraphDocument(s("first thought"))); }));

    ASSERT_TRUE(created);
    EXPECT_EQ(m.notes().state().selectedNoteID.get(), created->id);
    ASSERT_TRUE(created->anchor);
    EXPECT_EQ(created->anchor->recordingId, s("rec-1"));
    EXPECT_EQ(created->anchor->recordingOffsetMs, 1500);
    EXPECT_EQ(created->anchor->sourceSegmentId, s("s1"));
    EXPECT_EQ(created->plainText, s("first thought"));
    // Finds the note again by recording id alone, which shows that the anchor is enough for later
    // lookups.
    EXPECT_EQ(quickNoteShown(m, s("rec-1"))->id, created->id);
    EXPECT_EQ(m.notes().state().noteDraft.get(), paragraphDocument(s("first thought")));
}

TEST_F(QuickNoteModelTest, TheLiveSnapshotWithoutARecordComesFromTheCaptureSettings)
{
    WorkbenchModel &m = build();
    EXPECT_FALSE(m.live().liveRecordingSnapshot()) << "a snapshot while nothing records";
    // These languages differ from the English and German of storedRecording, so the snapshot's
    // values can only have come from the capture settings.
    ModelTestAccess::capture(m.live()).sourceLanguage.set(LanguageCode::french);
    ModelTestAccess::capture(m.live()).selectedOutput.set(LanguageCode::japanese);
    const std::vector<TranscriptSegment> live = {
        TranscriptSegment{s("s1"), LanguageCode::french, s("Bonjour"), 0, 900, true, {}},
    };
    ModelTestAccess::captions(m.live()).transcriptSegments.set(CaptionTranscript(live));
    startRecording(m, s("rec-live"), 3000);
    // With the record gone but the id and the recording flag still set, the snapshot has to be put
    // together from the settings and the live captions.
    ModelTestAccess::bookkeeping(m.live()).activeRecording.reset();

    const std::optional<Recording> snapshot = m.live().liveRecordingSnapshot();

    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->id, s("rec-live"));
    // The 3000 ms position is not taken over as a duration.
    EXPECT_EQ(snapshot->durationMs, 0);
    EXPECT_EQ(snapshot->sourceLanguage, LanguageCode::french);
    EXPECT_EQ(snapshot->targetLanguages, std::vector<LanguageCode>{LanguageCode::japanese});
    ASSERT_EQ(snapshot->transcriptSegments.size(), 1);
    EXPECT_EQ(snapshot->transcriptSegments.front().text, s("Bonjour"));
    EXPECT_FALSE(snapshot->localFileName);

    // This record has a file name but an empty transcript. The second snapshot must take the file
    // name from it and still carry the one live segment.
    Recording record = storedRecording(s("rec-live"));
    record.localFileName = s("rec-live.m4a");
    ModelTestAccess::bookkeeping(m.live()).activeRecording = record;
    const std::optional<Recording> fromRecord = m.live().liveRecordingSnapshot();
    ASSERT_TRUE(fromRecord);
    EXPECT_EQ(fromRecord->localFileName, s("rec-live.m4a"));
    EXPECT_EQ(fromRecord->transcriptSegments.size(), 1) << "the record's transcript replaced the live one";
}

// --- the window's drafts ---------------------------------------------------------------------

class QuickNoteDraftsTest : public QuickNoteModelTest
{
protected:
    // Two paragraphs, one of spaces and one holding only a line break: the text is not empty, yet
    // nothing in it is visible. The ids are fixed, so two calls compare equal.
    static RichTextDocument blankDocument()
    {
        RichBlock first;
        first.id = s("p-1");
        first.type = RichBlock::BlockType::paragraph;
        first.children = {RichInline::textRun(s("   "))};
        RichBlock second = first;
        second.id = s("p-2");
        second.children = {RichInline::textRun(s("\n"))};
        return RichTextDocument::withBlocks({first, second});
    }
};

TEST_F(QuickNoteDraftsTest, BlankTextMakesNoNoteAndStaysShown)
{
    WorkbenchModel &m = build();
    QuickNoteDrafts drafts(m);
    // The model knows the recording, so blank text is the only reason left for no note being made.
    ModelTestAccess::state(m.recordings()).recordings.set({storedRecording(s("rec-1"))});

    drafts.setDocument(blankDocument(), s("rec-1"), false);
    settle();

    EXPECT_TRUE(m.notes().state().notes.get().empty());
    EXPECT_FALSE(drafts.creatingRecordingID());
    EXPECT_EQ(drafts.document(s("rec-1")), blankDocument());
    EXPECT_TRUE(runCoro(noteStore->notes()).empty());
}

TEST_F(QuickNoteDraftsTest, TheFirstVisibleCharacterMakesOneQuickNoteThatEndsWithTheNewestText)
{
    WorkbenchModel &m = build();
    QuickNoteDrafts drafts(m);
    startRecording(m, s("rec-live"), 42'000);

    // The closed gate holds up the store, so the creation started by the first letter is still
    // under way when the next two edits arrive.
    StoreGate gate(*noteStore);
    gate.close();
    drafts.setDocument(paragraphDocument(s("M")), s("rec-live"), true);
    EXPECT_EQ(drafts.creatingRecordingID(), s("rec-live"));
    // An edit during a creation must replace the pending text and start no second creation. The
    // sequence M, Mi, Mit therefore ends as one note that reads Mit.
    drafts.setDocument(paragraphDocument(s("Mi")), s("rec-live"), true);
    drafts.setDocument(paragraphDocument(s("Mit")), s("rec-live"), true);
    EXPECT_EQ(drafts.document(s("rec-live")), paragraphDocument(s("Mit")));
    gate.open();
    // The creating id is cleared once the creation is over; settling then lets the newest text
    // reach the note before it is checked.
    ASSERT_TRUE(waitUntil([&] { return !drafts.creatingRecordingID(); }));
    settle();

    ASSERT_EQ(m.notes().state().notes.get().size(), 1u) << "more than one quick note was made";
    const Note *quick = quickNoteShown(m, s("rec-live"));
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->plainText, s("Mit"));
    EXPECT_EQ(quick->anchor->recordingOffsetMs, 42'000);
    EXPECT_EQ(m.notes().state().selectedNoteID.get(), quick->id);
    // Nothing is pending any more, so the document read next comes from the note and must match
    // what was typed.
    EXPECT_FALSE(drafts.pending());
    EXPECT_EQ(drafts.document(s("rec-live")), paragraphDocument(s("Mit")));
}

TEST_F(QuickNoteDraftsTest, ACreationWithoutARecordingToAnchorToKeepsTheDraftForTheNextTry)
{
    WorkbenchModel &m = build();
    QuickNoteDrafts drafts(m);
    struct Case
    {
        const char *name;
        bool isLive;
    };
    // Live: the running recording has another id. A recording's page: the model does not
    // know the recording.
    startRecording(m, s("rec-other"), 1000);
    // Both rounds use rec-1 and the same words. The first is refused because rec-other is running,
    // the second because no recording list was set, and each must leave the draft pending under
    // rec-1.
    for (const Case c : {Case{"live", true}, Case{"recording page", false}}) {
        SCOPED_TRACE(c.name);
        drafts.setDocument(paragraphDocument(s("words")), s("rec-1"), c.isLive);
        settle();
        EXPECT_FALSE(drafts.creatingRecordingID());
        EXPECT_EQ(drafts.pending(), (QuickNotePending{s("rec-1"), paragraphDocument(s("words"))}));
        EXPECT_TRUE(m.notes().state().notes.get().empty());
    }
}

TEST_F(QuickNoteDraftsTest, ACreationFromARecordingsPageAnchorsAtPlaybackOnlyWhileThatRecordingIsLoaded)
{
    enum class Loaded { same, other, none };
    struct Case
    {
        const char *name;
        Loaded loaded;
        qint64 expected;
    };
    const Case cases[] = {
        {"the recording is loaded", Loaded::same, 4000},
        {"another recording is loaded", Loaded::other, 0},
        {"nothing is loaded", Loaded::none, 0},
    };
    WorkbenchModel &m = build();
    QuickNoteDrafts drafts(m);
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round gets its own id, rec-1 to rec-3. The model is shared, so a repeated id would
        // find the quick note of an earlier round and create nothing.
        const QString id = QStringLiteral("rec-%1").arg(++index);
        ModelTestAccess::state(m.recordings()).recordings.set({storedRecording(id), storedRecording(s("rec-other"))});
        // Clears what the previous round loaded; the last case depends on it, since it loads
        // nothing itself.
        playback->stop();
        if (c.loaded != Loaded::none) {
            playback->load(c.loaded == Loaded::same ? id : s("rec-other"),
                           QUrl::fromLocalFile(home() + QStringLiteral("/audio.m4a")));
            // The other recording is also moved to 4000, so its expected 0 shows that the position
            // was ignored rather than missing.
            playback->seek(4000);
        }

        drafts.setDocument(paragraphDocument(s("note")), id, false);
        ASSERT_TRUE(waitUntil([&] { return !drafts.creatingRecordingID(); }));

        const Note *quick = quickNoteShown(m, id);
        ASSERT_NE(quick, nullptr);
        EXPECT_EQ(quick->anchor->recordingOffsetMs, c.expected);
    }
}

TEST_F(QuickNoteDraftsTest, TypingWhileAnotherNoteIsSelectedBringsTheQuickNoteBackWithTheText)
{
    WorkbenchModel &m = build();
    QuickNoteDrafts drafts(m);
    const Note quick = createQuickNoteOf(m, storedRecording(s("rec-1")), s("start"));
    const QString other = createPlainNote(m);
    // The plain note is selected here, so the panel's text does not depend on the selection.
    EXPECT_EQ(drafts.document(s("rec-1")), paragraphDocument(s("start"))) << "the panel shows the stored note";

    drafts.setDocument(paragraphDocument(s("start again")), s("rec-1"), false);
    ASSERT_TRUE(waitUntil([&] { return m.notes().state().selectedNoteID.get() == quick.id; }));
    settle();

    EXPECT_EQ(shownNote(m, quick.id)->plainText, s("start again"));
    // The plain note was selected when the text was typed, so an empty text here proves the edit
    // waited for the switch and did not land in it.
    EXPECT_EQ(shownNote(m, other)->plainText, QString());
    EXPECT_FALSE(drafts.pending());

    // Selected now: the next edit goes straight into the draft.
    drafts.setDocument(paragraphDocument(s("start again!")), s("rec-1"), false);
    // Checked without settling: with the quick note selected, the draft has changed by the time
    // setDocument returns.
    EXPECT_EQ(m.notes().state().noteDraft.get(), paragraphDocument(s("start again!")));
    EXPECT_FALSE(drafts.pending());
}

TEST_F(QuickNoteDraftsTest, ADraftNeverReachesAnotherRecordingsNote)
{
    WorkbenchModel &m = build();
    QuickNoteDrafts drafts(m);
    // B's note has to exist before the restriction below, which would refuse it. The plain note
    // then takes the selection, so applying to B has a switch to make.
    const Note quickB = createQuickNoteOf(m, storedRecording(s("rec-B")), s("B's note"));
    createPlainNote(m);
    const AccountRestriction restriction(AccountRestriction::Kind::suspended, s("Too many requests"));
    ModelTestAccess::state(m.account()).accountRestrictions.modify([&](AccountRestrictionState &state) { return state.record(restriction); });
    // Recording A is known to the model, so the refusal comes from the restriction and not from a
    // missing recording.
    ModelTestAccess::state(m.recordings()).recordings.set({storedRecording(s("rec-A"))});
    // Refused: the draft of A stays pending.
    drafts.setDocument(paragraphDocument(s("for A")), s("rec-A"), false);
    ASSERT_TRUE(waitUntil([&] { return !drafts.creatingRecordingID(); }));
    ASSERT_EQ(drafts.pending(), (QuickNotePending{s("rec-A"), paragraphDocument(s("for A"))}));

    // Asking on behalf of B must give nothing and must not use up A's draft, which is checked
    // again after applyPending.
    EXPECT_FALSE(drafts.takePending(s("rec-B")));
    // Selects B's note even though there is no text for it; the pending draft belongs to A and
    // stays where it is.
    runCoro(drafts.applyPending(quickB, s("rec-B")));

    EXPECT_EQ(m.notes().state().selectedNoteID.get(), quickB.id);
    EXPECT_EQ(shownNote(m, quickB.id)->plainText, s("B's note"));
    EXPECT_EQ(drafts.pending(), (QuickNotePending{s("rec-A"), paragraphDocument(s("for A"))}));
    EXPECT_EQ(drafts.document(s("rec-B")), paragraphDocument(s("B's note")));
}

TEST_F(QuickNoteDraftsTest, OpenMakesTheQuickNoteTheSelectedNote)
{
    WorkbenchModel &m = build();
    QuickNoteDrafts drafts(m);
    const Note quick = createQuickNoteOf(m, storedRecording(s("rec-1")), s("open me"));
    // Moves the selection away, so that open has to bring the quick note back.
    createPlainNote(m);
    EXPECT_TRUE(runCoro(drafts.open(quick, s("rec-1"))));
    EXPECT_EQ(m.notes().state().selectedNoteID.get(), quick.id);
}

TEST_F(QuickNoteDraftsTest, LinksAreLeftToTheEditorUntilTheWindowFollowsThem)
{
    WorkbenchModel &m = build();
    QuickNoteDrafts drafts(m);
    const QUrl link(s("voxtide://recording/rec-1?t=75000"));
    // With no hook set, false tells the editor that the link is still its own to handle, and there
    // is no name to show for it.
    EXPECT_FALSE(drafts.followLink(link, s("rec-1"), true));
    EXPECT_FALSE(drafts.linkName(link));

    std::vector<std::tuple<QUrl, QString, bool>> followed;
    drafts.setFollowRecordingLink([&](const QUrl &url, const QString &id, bool isLive) {
        followed.emplace_back(url, id, isLive);
        // This answer becomes the result of followLink, so the window decides whether a link
        // counts as handled.
        return true;
    });
    // The link's 75000 ms are 75 seconds, or 01:15, but this hook returns the same name for every
    // link; the test checks only that the name is passed on.
    drafts.setRecordingLinkName([](const QUrl &) { return std::optional(s("Jump to 01:15")); });
    EXPECT_TRUE(drafts.followLink(link, s("rec-1"), false));
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed.front(), std::make_tuple(link, s("rec-1"), false));
    EXPECT_EQ(drafts.linkName(link), s("Jump to 01:15"));
}

} // namespace

// A recording without a quick note reads one empty document, not a fresh one (with a new
// paragraph id) on each read: its panel would render it again with every refresh.
TEST_F(QuickNoteDraftsTest, ARecordingWithoutAQuickNoteReadsTheSameEmptyDocumentEachTime)
{
    WorkbenchModel &m = build();
    QuickNoteDrafts drafts(m);
    ModelTestAccess::state(m.recordings()).recordings.set({storedRecording(s("rec-1"))});

    // Kept as a copy, so the second read is compared with what the first one returned. Nothing was
    // typed, so neither read comes from a draft.
    const RichTextDocument first = drafts.document(s("rec-1"));
    EXPECT_TRUE(first.plainText().isEmpty());
    EXPECT_EQ(drafts.document(s("rec-1")), first);
}
