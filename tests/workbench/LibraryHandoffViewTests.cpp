/*
 * Routes library requests through a test window and checks what they change there. A table of rows
 * feeds one parameterised test, which starts with the note history up, routes a row's requests in
 * order and compares the resulting window state, so a side effect shows as well as a missing
 * effect. A second fixture looks closer at three requests, putting notes straight into the model
 * once the initial load is over. The last test compares requests as plain values and needs no
 * window; it relies on the builders below giving equal results for equal arguments.
 */
#include "WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/AccountRestrictionState.h"
#include "support/RunCoro.h"
#include "workbench/LibraryHandoff.h"
#include "workbench/WorkbenchNavigator.h"

#include <QLabel>

#include <functional>
#include <vector>

using namespace WorkbenchWindowTest;

namespace {

// Builds a note of one paragraph with a single run of text. The paragraph's id comes from the
// note's, so "n1" gives "n1-p", and the rest is constant: two calls with the same arguments give
// equal notes.
Note noteWithText(const QString &id, const QString &text)
{
    RichBlock paragraph;
    paragraph.id = id + s("-p");
    RichInline run;
    run.text = text;
    paragraph.children.push_back(run);
    // A fixed time in UTC, since the current time would make two otherwise equal notes differ.
    const QDateTime at(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    return Note::make(id, s("guest:abc"), s("cs1"), s("nb1"), std::nullopt, std::nullopt, s("Title"),
                      RichTextDocument::withBlocks({paragraph}), 1, at, at);
}

// The ids follow from the note's: "n1" gives "c-n1" and "op-n1". A row can therefore build its
// request and its expected snapshot in separate calls and still have them compare equal. The
// detection time keeps its default, which the equality test changes to get a different conflict.
NoteConflictSnapshot conflictOn(const QString &noteID)
{
    NoteConflictSnapshot snapshot;
    snapshot.id = s("c-") + noteID;
    snapshot.operationId = s("op-") + noteID;
    snapshot.noteId = noteID;
    snapshot.local = noteWithText(noteID, s("mine"));
    snapshot.remote = noteWithText(noteID, s("theirs"));
    return snapshot;
}

// One row: the requests routed in turn, and everything of the window they may change,
// compared whole so that a request setting a flag of another shows.
struct RoutingCase
{
    const char *name = "";
    std::vector<LibraryHandoff> requests;
    WorkbenchPresentations presentations;
    WorkbenchNotePresentations notePresentations;
    SignInReason signInReason = SignInReason::account;
    QList<QUrl> openedURLs;
    QStringList openedWindows;
    WorkbenchRoute::Kind route = WorkbenchRoute::Kind::live;
};

// Leaves the expectations at their defaults, which stand for a window the requests did not touch.
// A row then states just what its requests change.
RoutingCase row(const char *name, std::vector<LibraryHandoff> requests)
{
    RoutingCase c;
    c.name = name;
    c.requests = std::move(requests);
    return c;
}

std::vector<RoutingCase> routingCases()
{
    const QUrl privacy(s("https://voxtide.example/privacy"));
    std::vector<RoutingCase> cases;
    {
        // The second reason has to differ from the default, account. If the window kept the first
        // reason, the row would expect startTranslation and find account.
        RoutingCase c = row("SignInOpensTheSheetForTheLastReason",
                      {LibraryHandoff::signIn(SignInReason::account),
                       LibraryHandoff::signIn(SignInReason::startTranslation)});
        c.presentations.isLoginPresented = true;
        c.signInReason = SignInReason::startTranslation;
        cases.push_back(c);
    }
    {
        // Two members share this name: a flag among the window's presentations and the snapshot
        // itself among the note presentations. The request has to set both.
        RoutingCase c = row("ReviewConflictHoldsTheSnapshot", {LibraryHandoff::reviewConflict(conflictOn(s("n1")))});
        c.presentations.noteConflictPresented = true;
        c.notePresentations.noteConflictPresented = conflictOn(s("n1"));
        cases.push_back(c);
    }
    {
        RoutingCase c = row("OpenNoteShowsTheInspector", {LibraryHandoff::openNote(s("n2"))});
        c.notePresentations.isNotesInspectorPresented = true;
        cases.push_back(c);
    }
    {
        RoutingCase c = row("LegalOpensTheAddress", {LibraryHandoff::legal(privacy)});
        c.openedURLs = {privacy};
        cases.push_back(c);
    }
    {
        RoutingCase c = row("DeleteAccountShowsTheWarning", {LibraryHandoff::deleteAccount()});
        c.presentations.isAccountDeletionWarningPresented = true;
        cases.push_back(c);
    }
    {
        RoutingCase c = row("EmailPreferencesShowTheirSheet", {LibraryHandoff::emailPreferences()});
        c.presentations.isEmailPreferencesPresented = true;
        cases.push_back(c);
    }
    {
        // The route is expected to stay at live: a new note opens the inspector without changing
        // the kind of page.
        RoutingCase c = row("NewNoteShowsTheInspector", {LibraryHandoff::newNote()});
        c.notePresentations.isNotesInspectorPresented = true;
        cases.push_back(c);
    }
    {
        RoutingCase c = row("RecentlyDeletedShowsItsPage", {LibraryHandoff::recentlyDeleted()});
        c.route = WorkbenchRoute::Kind::recentlyDeleted;
        cases.push_back(c);
    }
    {
        RoutingCase c = row("SupportChatOpensItsWindow", {LibraryHandoff::supportChat()});
        c.openedWindows = {s("support")};
        cases.push_back(c);
    }
    return cases;
}

class LibraryHandoffRouting : public WindowTest, public ::testing::WithParamInterface<RoutingCase>
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the lines below would go on with a window that may not exist.
        if (HasFatalFailure())
            return;
        // Both openers record their argument, so the test can compare what was opened without
        // starting a browser or a second window.
        window->setURLOpener([this](const QUrl &url) { openedURLs.append(url); });
        window->setWindowOpener([this](const QString &id) { openedWindows.append(id); });
        // A plain label takes the place of the sign-in card, so the sign-in row can present its
        // sheet without the real card's contents.
        window->setSignInCardFactory(
            [](WorkbenchView &, QWidget *parent) -> QWidget * { return new QLabel(s("sign in"), parent); });
    }

    QList<QUrl> openedURLs;
    QStringList openedWindows;
};

TEST_P(LibraryHandoffRouting, EachRequestSetsOnlyItsOwnState)
{
    const RoutingCase &c = GetParam();
    // The note history is up: the notes inspector takes its place.
    window->setNotePresentations({std::nullopt, false, true});
    WorkbenchNotePresentations expectedNotes = c.notePresentations;
    // Rows leave the history flag alone, as it follows from the inspector: the legal row expects
    // the history still up, while the openNote row expects it gone.
    expectedNotes.isNoteHistoryPresented = !expectedNotes.isNotesInspectorPresented;

    // A review is asked for a conflict the model lists; one it no longer lists closes. The
    // model's first refresh ends by reading the conflicts from the store, which holds none:
    // the test's conflict goes in after a refresh of the notes has run to its end.
    if (c.notePresentations.noteConflictPresented) {
        runCoro(model().notes().refresh());
        ModelTestAccess::state(model().notes()).noteConflicts.set({*c.notePresentations.noteConflictPresented});
    }
    for (const LibraryHandoff &request : c.requests)
        window->routeLibraryHandoff(request);
    // Some requests finish in a task after the call returns, so the state is waited for. Where it
    // already holds the wait ends at once, and settle() then gives late, unwanted changes time to
    // appear before the comparisons.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->notePresentations() == expectedNotes; }, 5000));
    settle();

    EXPECT_EQ(window->presentations(), c.presentations);
    EXPECT_EQ(window->notePresentations(), expectedNotes);
    EXPECT_EQ(window->signInReason(), c.signInReason);
    EXPECT_EQ(openedURLs, c.openedURLs);
    EXPECT_EQ(openedWindows, c.openedWindows);
    EXPECT_EQ(window->navigation().navigation().route.kind(), c.route);
    // The window counts as modal exactly when a presentation differs from its default. The notes
    // inspector, an opened address and the support window therefore leave it non-modal.
    EXPECT_EQ(window->isModalPresented(), c.presentations != WorkbenchPresentations{});
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(EveryRequest, LibraryHandoffRouting, ::testing::ValuesIn(routingCases()),
                         [](const ::testing::TestParamInfo<RoutingCase> &info) { return info.param.name; });

class LibraryHandoffView : public WindowTest
{
protected:
    // Returns void because the ASSERT macros need that in a function that uses them.
    void selectNote(const Note &note)
    {
        // The window's initial load reloads the notes from the store, which holds none: it
        // must be over before the test puts a note in place, or it takes the note away.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->hasCompletedInitialLoad(); }, 10000));
        // The list is set before the selection, so the selected id already has its note. Settling
        // then lets the selected note's document become the draft, which the restricted case below
        // relies on when it expects "Krebs cycle".
        ModelTestAccess::state(model().notes()).notes.set({note});
        ModelTestAccess::state(model().notes()).selectedNoteID.set(note.id);
        settle();
    }
};

TEST_F(LibraryHandoffView, RecentlyDeletedClearsTheSearchThePathAndTheSelection)
{
    // Changes a copy and sets it whole, so that each of the four values starts out different from
    // what the request should leave.
    WorkbenchNavigation typed = window->navigation().navigation();
    typed.route = WorkbenchRoute::allNotes();
    typed.path = {WorkbenchDetail::note(s("n1"))};
    typed.librarySelection = WorkbenchDetail::note(s("n1"));
    typed.searchText = s("enzyme");
    window->navigation().setNavigation(typed);

    window->routeLibraryHandoff(LibraryHandoff::recentlyDeleted());

    // Read straight after the call, without a wait: this request must have done its work by the
    // time it returns.
    const WorkbenchNavigation &now = window->navigation().navigation();
    EXPECT_EQ(now.route, WorkbenchRoute::recentlyDeleted());
    EXPECT_TRUE(now.searchText.isEmpty());
    EXPECT_TRUE(now.path.isEmpty());
    EXPECT_FALSE(now.librarySelection.has_value());
}

// The model holds no "n2". The request still opens the inspector, and the selection must stay on
// "n1" instead of moving to the requested id.
TEST_F(LibraryHandoffView, OpenNoteKeepsTheSelectedNote)
{
    selectNote(noteWithText(s("n1"), s("Krebs cycle")));
    window->routeLibraryHandoff(LibraryHandoff::openNote(s("n2")));
    EXPECT_TRUE(window->notePresentations().isNotesInspectorPresented);
    EXPECT_EQ(model().notes().state().selectedNoteID.get(), std::optional<QString>(s("n1")));
}

TEST_F(LibraryHandoffView, NewNoteRunsAfterTheRequestAndOpensTheNewNotesDraft)
{
    // The flags build on each other: dirty and restricted cases also select "n1", since the
    // unsaved text belongs to that note and a refusal must leave it in place.
    struct Case
    {
        const char *name;
        bool selected;
        bool dirty;
        bool restricted;
    };
    const Case cases[] = {
        {"nothing selected", false, false, false},
        {"a saved note selected", true, false, false},
        {"unsaved edits of the selected note", true, true, false},
        {"creation refused while the account is restricted", true, false, true},
    };
    // The window's own initial load also sets the draft; it must be over before the cases.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->hasCompletedInitialLoad(); }, 10000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window, and the one before left the inspector open. Closing it here
        // gives the wait below something to wait for, and raising the history shows that the
        // inspector replaces it.
        window->setNotePresentations({std::nullopt, false, true});
        window->navigation().setNavigation(WorkbenchNavigation());
        ModelTestAccess::state(model().account()).accountRestrictions.modify([&](AccountRestrictionState &state) {
            state = AccountRestrictionState();
            if (c.restricted) {
                (void)state.record(AccountRestriction::make(AccountRestriction::Kind::suspended, s("Unpaid")));
                (void)state.takeAlert();
            }
            return true;
        });
        // The model is shared as well: unsaved marks, notes made by an earlier case and the
        // selection are emptied before this case puts its own in place.
        ModelTestAccess::state(model().notes()).noteDraftDirtyIDs.clear();
        ModelTestAccess::state(model().notes()).notes.set({});
        ModelTestAccess::state(model().notes()).selectedNoteID.set(std::nullopt);
        if (c.selected)
            selectNote(noteWithText(s("n1"), s("Krebs cycle")));
        // Must follow selectNote(), whose settling loads the saved document as the draft and would
        // replace the typed text. The listed note still says "Krebs cycle", so the draft is now
        // the one place holding the edit.
        if (c.dirty)
            ModelTestAccess::state(model().notes()).noteDraft.set(noteWithText(s("n1"), s("typed, not saved")).document);
        settle();

        window->routeLibraryHandoff(LibraryHandoff::newNote());
        // The request returns before its task has run.
        EXPECT_FALSE(window->notePresentations().isNotesInspectorPresented);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->notePresentations().isNotesInspectorPresented; }, 5000));
        EXPECT_FALSE(window->notePresentations().isNoteHistoryPresented);

        // Looked up after the wait, when the task has run. The schema and version checks hold for
        // the refused case too, where the draft is still the selected note's document.
        const RichTextDocument &draft = model().notes().state().noteDraft.get();
        EXPECT_EQ(draft.schema, s("voxtide.note"));
        EXPECT_EQ(draft.version, 1);
        const QList<WorkbenchDetail> &path = window->navigation().navigation().path;
        // The inspector has opened even here: a refusal stops the creation, not the presentation.
        if (c.restricted) {
            // Nothing was made: the selected note stays, with its document, and no page opens.
            EXPECT_EQ(model().notes().state().selectedNoteID.get(), s("n1"));
            EXPECT_EQ(draft.plainText(), s("Krebs cycle"));
            EXPECT_TRUE(path.isEmpty());
            continue;
        }
        // The new note is selected, its empty document is the draft and its page is open.
        const std::optional<Note> created = model().notes().selectedNote();
        ASSERT_TRUE(created);
        EXPECT_NE(created->id, s("n1"));
        EXPECT_EQ(created->title, s("Untitled note"));
        // An empty document is one paragraph without text, not a list of no blocks.
        ASSERT_EQ(draft.blocks.size(), 1u);
        EXPECT_EQ(draft.blocks.front().type, RichBlock::BlockType::paragraph);
        EXPECT_TRUE(draft.plainText().isEmpty());
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(path.last(), WorkbenchDetail::note(created->id));
        if (c.dirty) {
            // The edits of the note selected before stay with it, to be written.
            const auto previous = std::ranges::find(model().notes().state().notes.get(), s("n1"), &Note::id);
            ASSERT_NE(previous, model().notes().state().notes.get().end());
            EXPECT_EQ(previous->plainText, s("typed, not saved"));
        }
    }
}

TEST(LibraryHandoffValue, EqualityComparesTheKindAndThePayload)
{
    const QUrl privacy(s("https://voxtide.example/privacy"));
    const QUrl terms(s("https://voxtide.example/terms"));
    NoteConflictSnapshot laterConflict = conflictOn(s("n1"));
    // Same ids and same notes as the other conflict, with just the detection time changed:
    // equality must look at the whole snapshot, not at its id.
    laterConflict.detectedAt = QDateTime(QDate(2026, 3, 3), QTime(8, 0), Qt::UTC);
    struct Pair
    {
        const char *name;
        LibraryHandoff a;
        LibraryHandoff b;
        bool equal;
    };
    const Pair pairs[] = {
        {"two new notes", LibraryHandoff::newNote(), LibraryHandoff::newNote(), true},
        {"new note and recently deleted", LibraryHandoff::newNote(), LibraryHandoff::recentlyDeleted(), false},
        {"the same legal page", LibraryHandoff::legal(privacy), LibraryHandoff::legal(privacy), true},
        {"different legal pages", LibraryHandoff::legal(privacy), LibraryHandoff::legal(terms), false},
        {"sign-in reasons", LibraryHandoff::signIn(SignInReason::account),
         LibraryHandoff::signIn(SignInReason::startTranslation), false},
        {"note ids", LibraryHandoff::openNote(s("n1")), LibraryHandoff::openNote(s("n2")), false},
        {"equal conflicts", LibraryHandoff::reviewConflict(conflictOn(s("n1"))),
         LibraryHandoff::reviewConflict(conflictOn(s("n1"))), true},
        {"conflicts differing in one field", LibraryHandoff::reviewConflict(conflictOn(s("n1"))),
         LibraryHandoff::reviewConflict(laterConflict), false},
        {"account deletion and e-mail preferences", LibraryHandoff::deleteAccount(),
         LibraryHandoff::emailPreferences(), false},
    };
    for (const Pair &p : pairs) {
        SCOPED_TRACE(p.name);
        // Comparing the result with the expected flag checks both outcomes, so an operator that
        // answered true for the same kind alone would fail on the two legal pages.
        EXPECT_EQ(p.a == p.b, p.equal);
    }
}

} // namespace
