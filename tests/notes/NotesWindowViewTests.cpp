// The note page in a main window signed in at the stand-in back end: New Note makes a note and
// opens it, typing in its editor is written to the store and synced, and the toolbar's badge
// says where the notes stand; the inspector's history of the note, its conflict notice and the
// conflict review. With screenshots of the page, the badge, the history and the review.
#include "RichNoteTestDocuments.h"
#include "captions/LiveCaptionsTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "kit/BorderlessButton.h"
#include "kit/KeyboardFocus.h"
#include "kit/LineLimitedText.h"
#include "kit/WorkbenchButton.h"
#include "insights/WorkbenchInspector.h"
#include "foundation/ManualDelayedCalls.h"
#include "notes/NoteConflictNotice.h"
#include "notes/NoteConflictReviewSheet.h"
#include "notes/NoteHistoryPanel.h"
#include "notes/NotePage.h"
#include "notes/NotesPanel.h"
#include "notes/NoteSyncBadge.h"
#include "notes/RichNoteEditor.h"
#include "notes/RichNoteFormattingToolbar.h"
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteSyncCoordinator.h"
#include "notestore/NoteSyncTestSupport.h"
#include "shell/AppCommandsMenuBar.h"
#include "shell/NotesSyncBadge.h"
#include "shell/WorkbenchPrimaryItems.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "workbench/WorkbenchNavigator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QLineEdit>
#include <QMenuBar>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using WorkbenchWindowTest::s;

class NotesWindow : public LiveCaptionsTest::LiveCaptionsWindowTest
{
protected:
    QUrl apiBaseURL() const override { return backend.apiBaseURL(); }

    void SetUp() override
    {
        LiveCaptionsWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        AppCommandsEnvironment environment;
        environment.focusedActions = [this]() -> std::optional<WorkbenchCommandActions> {
            return window->macCommandActions();
        };
        environment.isCaptionsWindowVisible = [] { return false; };
        environment.quit = [] {};
        environment.showMainWindow = [] {};
        environment.toggleCaptionsWindow = [] {};
        environment.contactSupport = [] {};
        menuBar = new AppCommandsMenuBar(*window->menuBar(), std::move(environment));
        ASSERT_TRUE(waitUntil([&] { return window->hasCompletedInitialLoad(); }));
    }

    // The New Note item of the menus, as Ctrl+N chooses it.
    void chooseNewNote()
    {
        menuBar->refresh();
        QAction *action = menuBar->action(s("new-note"));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        action->trigger();
    }

    [[nodiscard]] NotesPanel &panel() { return *window->notePage()->panel(); }
    [[nodiscard]] NotesSyncBadge &badge()
    {
        return *window->findChild<WorkbenchPrimaryItems *>()->notesSyncBadge();
    }

    // The note as the stand-in holds it for the account, if it does.
    std::optional<Note> heldByStandIn(const QString &noteID)
    {
        std::optional<Note> held;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            const auto account = state.noteSync.accounts.constFind(s("user-1"));
            if (account != state.noteSync.accounts.cend() && account->notes.contains(noteID))
                held = account->notes.value(noteID);
        });
        return held;
    }

    // Records every text the badge shows from now on, once each time it changes.
    void followBadge()
    {
        auto shown = std::make_shared<QStringList>();
        QObject::connect(&model().notes().state(), &WorkbenchStateArea::changed, window.get(), [this, shown] {
            const QString label = NoteSyncBadge::of(model().notes().state()).shortLabel;
            if (shown->isEmpty() || shown->last() != label)
                shown->append(label);
        });
        m_badgeTexts = shown;
    }
    [[nodiscard]] const QStringList &badgeTexts() const { return *m_badgeTexts; }

    AppCommandsMenuBar *menuBar = nullptr;
    // Times what a test hands it; it outlives the window, which goes in TearDown.
    ManualDelayedCalls calls;

private:
    std::shared_ptr<QStringList> m_badgeTexts = std::make_shared<QStringList>();
};

TEST_F(NotesWindow, NewNoteOpensItsPageAndTypedWordsReachTheStoreAndTheStandIn)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    followBadge();

    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().state().selectedNoteID.get().has_value(); }));
    const QString noteID = *model().notes().state().selectedNoteID.get();
    ASSERT_TRUE(waitUntil([&] {
        const QList<WorkbenchDetail> &path = window->navigation().navigation().path;
        return !path.isEmpty() && path.last() == WorkbenchDetail::note(noteID) && window->currentPage() == window->notePage();
    }));
    const Note created = *model().notes().selectedNote();
    EXPECT_EQ(created.title, s("Untitled note"));
    // The sign-in's refresh confirmed the note context on the server: the note goes there.
    ASSERT_TRUE(model().notes().state().courseSpaceID.get().has_value());
    EXPECT_EQ(created.courseSpaceId, *model().notes().state().courseSpaceID.get());
    EXPECT_EQ(created.notebookId, model().notes().state().notebookID.get());
    EXPECT_TRUE(panel().showsEditor());
    // Every control of the page has a name a screen reader can say.
    for (QWidget *control : panel().findChildren<QWidget *>()) {
        const bool operable = control->inherits("QAbstractButton") || control->inherits("QLineEdit")
                              || control->inherits("QTextEdit");
        if (control->isVisible() && operable) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className() << " "
                                                             << control->objectName().toStdString();
        }
    }

    // The editor asked for the focus for the new note, and took it.
    RichNoteEditor &editor = *panel().editor();
    ASSERT_TRUE(waitUntil([&] { return editor.hasFocus() || QApplication::focusWidget() == &editor; }));
    EXPECT_FALSE(window->noteEditorFocusID().has_value());

    QTest::keyClicks(&editor, s("Mitosis has four phases"));
    // The edit is in memory at once; the store's copy follows after the pause.
    EXPECT_EQ(model().notes().selectedNote()->plainText, s("Mitosis has four phases"));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Note> held = heldByStandIn(noteID);
        return held && held->plainText == s("Mitosis has four phases");
    }));
    ASSERT_TRUE(waitUntil([&] { return model().notes().state().pendingNoteMutationCount.get() == 0 && !model().notes().state().isSyncingNotes.get(); }));

    // The stored note: the typed text, a revision past the first write, nothing queued.
    const std::vector<Note> stored = runCoro(noteStore->notes());
    const auto it = std::ranges::find(stored, noteID, &Note::id);
    ASSERT_NE(it, stored.end());
    EXPECT_EQ(it->plainText, s("Mitosis has four phases"));
    EXPECT_GT(it->revision, created.revision);
    // Synced, the note sits in the account's own course and notebook.
    const std::optional<Note> held = heldByStandIn(noteID);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->courseSpaceId, created.courseSpaceId);

    // The badge went through the run and ends on "Saved".
    EXPECT_TRUE(badgeTexts().contains(s("Saving"))) << badgeTexts().join(u',').toStdString();
    EXPECT_EQ(badgeTexts().last(), s("Saved")) << badgeTexts().join(u',').toStdString();
    badge().refresh();
    EXPECT_EQ(badge().shortLabel(), s("Saved"));
    EXPECT_EQ(badge().accessibleName(), s("Notes saved"));
    EXPECT_TRUE(badge().toolTip().isEmpty());
}

TEST_F(NotesWindow, OpenNoteTrashShowsRecentlyDeletedRightAfterTheNewNoteButton)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return window->currentPage() == window->notePage(); }));
    BorderlessButton *trash = panel().openTrashButton();
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->accessibleName(), s("Open note trash"));
    // As the header orders them: New note, then the trash.
    QWidget *header = trash->parentWidget();
    auto *row = qobject_cast<QHBoxLayout *>(header->layout());
    ASSERT_NE(row, nullptr);
    const int newNote = row->indexOf(header->findChild<QWidget *>(s("new-note-detail")));
    EXPECT_EQ(row->indexOf(trash), newNote + 1);
    trash->click();
    ASSERT_TRUE(waitUntil([&] { return window->navigation().navigation().route == WorkbenchRoute::recentlyDeleted(); }));
    EXPECT_TRUE(window->navigation().navigation().path.isEmpty());
    EXPECT_FALSE(window->navigation().navigation().librarySelection.has_value());
}

TEST_F(NotesWindow, ARefusedSyncPausesTheBadgeWithTheReasonAndKeepsTheWordsQueued)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return !model().notes().state().isSyncingNotes.get() && model().notes().state().pendingNoteMutationCount.get() == 0; }));

    StandInAnswer refusal = StandInAnswer::json(503, R"({"error":"maintenance"})");
    for (int i = 0; i < 20; ++i)
        backend.queueAnswer("POST", "/api/v1/sync/push", refusal);
    QTest::keyClicks(panel().editor(), s("Prophase"));
    // Typing may take longer than the pause before a write: the words are all written once no
    // edit waits for its write any more.
    ASSERT_TRUE(waitUntil([&] {
        const WorkbenchNotesState &state = model().notes().state();
        return state.noteSyncError.get().has_value() && !state.isSyncingNotes.get() && !state.hasUnsavedNoteEdits.get();
    }));
    badge().refresh();
    // Queued changes outrank the error: the words are kept on this computer.
    EXPECT_EQ(badge().shortLabel(), s("Saved offline"));
    EXPECT_EQ(badge().accessibleName(), s("Notes saved offline"));
    EXPECT_EQ(badge().toolTip(), *model().notes().state().noteSyncError.get());
    EXPECT_EQ(model().notes().selectedNote()->plainText, s("Prophase"));
}

TEST_F(NotesWindow, ShowingAnotherNoteWritesTheEditedOneFirstAndLoadsTheOthersDocument)
{
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value(); }));
    const QString first = model().notes().selectedNote()->id;
    QTest::keyClicks(panel().editor(), s("First note"));
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote() && model().notes().selectedNote()->id != first; }));
    const QString second = model().notes().selectedNote()->id;
    QTest::keyClicks(panel().editor(), s("Second"));

    // Back to the first note's page: the second note's words are written before the switch.
    window->navigation().push(WorkbenchDetail::note(first));
    ASSERT_TRUE(waitUntil([&] { return model().notes().state().selectedNoteID.get() == first; }));
    EXPECT_EQ(model().notes().state().noteDraft.get().plainText(), s("First note"));
    EXPECT_FALSE(model().notes().state().noteDraftDirtyIDs.contains(second));
    const std::vector<Note> stored = runCoro(noteStore->notes());
    const auto it = std::ranges::find(stored, second, &Note::id);
    ASSERT_NE(it, stored.end());
    EXPECT_EQ(it->plainText, s("Second"));
    EXPECT_EQ(panel().titleField()->text(), s("Untitled note"));
}

TEST_F(NotesWindow, TheTitleFieldRenamesTheNoteAndTheHeaderFollows)
{
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value(); }));
    panel().titleField()->selectAll();
    QTest::keyClicks(panel().titleField(), s("Cell division"));
    EXPECT_EQ(model().notes().selectedNote()->title, s("Cell division"));
    panel().refresh();
    EXPECT_EQ(panel().findChild<QLabel *>(s("notes-panel-subtitle"))->text(), s("Cell division"));
}

// The text of every run of the document's top-level blocks, nothing trimmed.
QString runsText(const RichTextDocument &document)
{
    QString text;
    for (const RichBlock &block : document.blocks) {
        for (const RichInline &run : block.children)
            text += run.text;
    }
    return text;
}

// Whether any run of the document's top-level blocks carries the mark.
bool anyRunCarries(const RichTextDocument &document, RichMark mark)
{
    for (const RichBlock &block : document.blocks) {
        for (const RichInline &run : block.children) {
            if (run.marks && std::ranges::find(*run.marks, mark) != run.marks->end())
                return true;
        }
    }
    return false;
}

TEST_F(NotesWindow, AClickOnAFormattingButtonLeavesTheKeyboardInTheTextAndTabStillReachesTheButtons)
{
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value() && panel().showsEditor(); }));
    RichNoteEditor &editor = *panel().editor();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &editor; }));
    QAbstractButton *bold = panel().formattingToolbar()->button(s("Bold"));
    QAbstractButton *italic = panel().formattingToolbar()->button(s("Italic"));
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(italic, nullptr);

    // Typing, a click on Bold, typing on, Return and a new line: every key reaches the note.
    QTest::keyClicks(&editor, s("Mitosis"));
    QTest::mouseClick(bold, Qt::LeftButton);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), &editor);
    EXPECT_TRUE(anyRunCarries(model().notes().state().noteDraft.get(), RichMark::bold));
    QTest::keyClicks(QApplication::focusWidget(), s(" has four phases"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), s("Prophase"));
    settle();
    EXPECT_EQ(model().notes().selectedNote()->plainText, s("Mitosis has four phases\nProphase"));

    // A click while another control has the keyboard hands it to the text as well.
    panel().titleField()->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(italic, Qt::LeftButton);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), &editor);

    // From the title field Tab goes straight to the first button and on along the row; a
    // button pressed from the keyboard keeps the focus.
    panel().titleField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bold);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), italic);
    QTest::keyClick(italic, Qt::Key_Space);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), italic);
}

TEST_F(NotesWindow, AnExistingNoteOpensWithTheKeyboardInItsText)
{
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value(); }));
    const QString first = model().notes().selectedNote()->id;
    QTest::keyClicks(panel().editor(), s("Cell cycle"));
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote() && model().notes().selectedNote()->id != first; }));
    const QString second = model().notes().selectedNote()->id;
    // The new note's editor has taken the focus it asked for, and asks no more.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == panel().editor() && !window->noteEditorFocusID(); }));
    settle();
    RichNoteEditor &editor = *panel().editor();

    struct OpeningCase
    {
        const char *from;
        std::function<void()> leave;
        QString noteID;
    };
    const OpeningCase cases[] = {
        // The keyboard left on a formatting button of the page the note opens in.
        {"a formatting button", [&] { panel().formattingToolbar()->button(s("Bold"))->setFocus(Qt::TabFocusReason); }, first},
        // Another page in front, the focus on one of its controls.
        {"the live page",
         [&] {
             window->navigation().setNavigation(WorkbenchNavigation());
             settle();
             QWidget *control = firstTabControlIn(*window->currentPage());
             ASSERT_NE(control, nullptr);
             control->setFocus(Qt::TabFocusReason);
         },
         second},
    };
    for (const OpeningCase &c : cases) {
        SCOPED_TRACE(c.from);
        c.leave();
        settle();
        ASSERT_NE(QApplication::focusWidget(), &editor);
        window->navigation().push(WorkbenchDetail::note(c.noteID));
        ASSERT_TRUE(waitUntil([&] { return model().notes().state().selectedNoteID.get() == c.noteID && panel().showsEditor(); }));
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == &editor; }));
        // The first key is text: a space goes into the note and formats nothing.
        const qsizetype before = runsText(model().notes().state().noteDraft.get()).size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        settle();
        EXPECT_EQ(runsText(model().notes().state().noteDraft.get()).size(), before + 1);
        EXPECT_FALSE(anyRunCarries(model().notes().state().noteDraft.get(), RichMark::bold));
    }
}

// A note that holds every kind of block and mark the editor shows, in English and Chinese.
RichTextDocument everyFormat()
{
    const auto block = [](const char *id, RichBlock::BlockType type, std::vector<RichInline> children) {
        RichBlock made;
        made.id = s(id);
        made.type = type;
        made.children = std::move(children);
        return made;
    };
    const auto text = [](const char *t, std::optional<std::vector<RichMark>> marks = std::nullopt) {
        return RichInline::textRun(s(t), std::move(marks));
    };
    using T = RichBlock::BlockType;
    RichBlock heading = block("h1", T::heading, {text("Cell division")});
    heading.level = 1;
    RichBlock subheading = block("h2", T::heading, {text("Mitosis 有丝分裂")});
    subheading.level = 2;
    RichBlock paragraph = block("p1", T::paragraph,
                                {text("Chromosomes "), text("condense", std::vector{RichMark::bold}), text(" and "),
                                 text("align", std::vector{RichMark::italic}), text(" at the "),
                                 text("metaphase plate", std::vector{RichMark::code}), text("; see "),
                                 RichInline::link(s("the lecture page"), s("https://example.edu/bio101"))});
    RichBlock cjk = block("p2", T::paragraph, {text("染色体在中期排列在赤道板上，随后姐妹染色单体分离。")});
    RichBlock bullets = block("l1", T::bulletList, {text("")});
    bullets.items = {block("l1a", T::paragraph, {text("Prophase")}), block("l1b", T::paragraph, {text("Metaphase")})};
    RichBlock ordered = block("l2", T::orderedList, {text("")});
    ordered.items = {block("l2a", T::paragraph, {text("Anaphase")}), block("l2b", T::paragraph, {text("Telophase")})};
    bullets.items.push_back(ordered);
    RichBlock done = block("c1", T::checklist, {text("Read chapter 12")});
    done.checked = true;
    RichBlock todo = block("c2", T::checklist, {text("Draw the spindle")});
    todo.checked = false;
    RichBlock quote = block("q1", T::quote, {text("Omnis cellula e cellula.")});
    RichBlock code = block("k1", T::code, {});
    code.text = s("phases = [\"pro\", \"meta\", \"ana\", \"telo\"]");
    code.language = s("python");
    return RichTextDocument::withBlocks({heading, subheading, paragraph, cjk, bullets, done, todo, quote, code});
}

TEST_F(NotesWindow, ScreenshotsOfTheNotePageEmptyAndWithEveryFormat)
{
    window->resize(WorkbenchView::defaultSize);
    window->navigation().push(WorkbenchDetail::note(s("no-such-note")));
    settle();
    ASSERT_EQ(window->currentPage(), window->notePage());
    EXPECT_FALSE(panel().showsEditor());
    for (const Appearance appearance : appearances)
        (void)shoot(s("notes-page-empty"), appearance);
    EXPECT_TRUE(panel().findChild<WorkbenchButton *>(s("new-note-empty"))->isEnabled());

    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value() && panel().showsEditor(); }));
    panel().titleField()->setText(s("Biology 101 · 细胞分裂"));
    model().notes().renameSelectedNote(s("Biology 101 · 细胞分裂"));
    ModelTestAccess::state(model().notes()).noteDraft.set(everyFormat());
    settle();
    panel().refresh();
    EXPECT_EQ(panel().editor()->noteDocument(), everyFormat());
    panel().editor()->setFocus(Qt::OtherFocusReason);
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image = shoot(s("notes-page-every-format"), appearance);
        // The title field's outline is the idle border grey on the page: white at 24 % on
        // black, black at 22 % on white.
        const QLineEdit &title = *panel().titleField();
        const QPointF edge = QPointF(title.mapTo(window.get(), QPoint(0, title.height() / 2))) + QPointF(0.25, 0);
        const QColor border = ScreenshotStage::colorAt(image, edge);
        EXPECT_NEAR(border.red(), appearance == Appearance::dark ? 61 : 199, 2) << border.name().toStdString();
    }
}

TEST_F(NotesWindow, ScreenshotsOfTheSyncBadgeInEachState)
{
    struct BadgeCase
    {
        const char *name;
        bool syncing;
        qint64 pending;
        std::optional<QString> error;
        const char *shortLabel;
        const char *longLabel;
    };
    const BadgeCase cases[] = {
        {"saving", true, 0, std::nullopt, "Saving", "Saving notes"},
        {"saved-offline", false, 3, std::nullopt, "Saved offline", "Notes saved offline"},
        {"sync-paused", false, 0, s("The server refused the notes (503)."), "Sync paused", "Notes sync paused"},
        {"saved", false, 0, std::nullopt, "Saved", "Notes saved"},
    };
    for (const BadgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchNotesState &notes = ModelTestAccess::state(model().notes());
        notes.isSyncingNotes.set(c.syncing);
        notes.pendingNoteMutationCount.set(c.pending);
        notes.noteSyncError.set(c.error);
        badge().refresh();
        EXPECT_EQ(badge().shortLabel(), s(c.shortLabel));
        EXPECT_EQ(badge().accessibleName(), s(c.longLabel));
        EXPECT_EQ(badge().toolTip(), c.error.value_or(QString()));
        ScreenshotStage stage(QSize(160, 36));
        auto *shown = new NotesSyncBadge(model().notes().state());
        stage.setContent(shown);
        for (const Appearance appearance : appearances)
            (void)stage.shoot(s("notes-sync-badge-") + s(c.name), appearance);
    }
}

// Keys typed into the editor at random places of a note, while its saves and syncs run and
// a second device of the account writes and syncs notes of its own: every typed word reaches
// the stand-in, and both devices end with the same notes.
TEST_F(NotesWindow, TypingWhileSyncsRunAndASecondDeviceWritesLosesNoWord)
{
    const quint32 seed = qEnvironmentVariableIsSet("VOXTIDE_SOAK_SEED")
                             ? qEnvironmentVariable("VOXTIDE_SOAK_SEED").toUInt()
                             : QRandomGenerator::global()->generate();
    std::printf("editor soak seed: %u (set VOXTIDE_SOAK_SEED to repeat)\n", seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    signIn();
    ASSERT_FALSE(HasFatalFailure());
    NoteStoreTest::Device other(backend, token, s("user-1"));
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value() && panel().showsEditor(); }));
    const QString noteID = model().notes().selectedNote()->id;
    RichNoteEditor &editor = *panel().editor();

    QStringList typed;
    QStringList written;
    for (int step = 0; step < 120; ++step) {
        const quint32 roll = random.bounded(100);
        if (roll < 60) {
            // A word at the end of a random line, now and then on a line of its own.
            QTextCursor cursor(editor.QTextEdit::document());
            cursor.setPosition(int(random.bounded(quint32(editor.toPlainText().size() + 1))));
            cursor.movePosition(QTextCursor::EndOfBlock);
            editor.setTextCursor(cursor);
            if (random.bounded(5) == 0)
                QTest::keyClick(&editor, Qt::Key_Return);
            const QString word = s("w%1").arg(step);
            QTest::keyClicks(&editor, u' ' + word);
            typed.append(word);
        } else if (roll < 80) {
            const QString text = s("there%1").arg(step);
            (void)other.create(text);
            written.append(text);
            (void)runCoro(other.sync->sync());
        } else {
            // A pause long enough for the save and the sync after it.
            ASSERT_TRUE(waitUntil([&] {
                return ModelTestAccess::noteSaveTasks(model().notes()).isEmpty() && !model().notes().state().isSyncingNotes.get();
            }));
        }
    }

    ASSERT_TRUE(waitUntil([&] {
        const WorkbenchNotesState &notes = model().notes().state();
        return ModelTestAccess::noteSaveTasks(model().notes()).isEmpty() && notes.noteDraftDirtyIDs.isEmpty() && !notes.isSyncingNotes.get()
               && notes.pendingNoteMutationCount.get() == 0;
    }, std::chrono::seconds(30))) << "saves " << ModelTestAccess::noteSaveTasks(model().notes()).size() << ", unsaved "
                                   << model().notes().state().noteDraftDirtyIDs.size() << ", syncing "
                                   << model().notes().state().isSyncingNotes.get() << ", queued "
                                   << model().notes().state().pendingNoteMutationCount.get() << ", sync error "
                                   << model().notes().state().noteSyncError.get().value_or(QString()).toStdString() << ", conflicts " << model().notes().state().noteConflicts.get().size();
    runCoro(model().notes().syncNotes());
    (void)runCoro(other.sync->sync());

    const std::optional<Note> held = heldByStandIn(noteID);
    ASSERT_TRUE(held);
    for (const QString &word : typed)
        EXPECT_TRUE(held->plainText.contains(word)) << word.toStdString() << " never reached the stand-in";
    std::map<QString, QString> here;
    for (const Note &note : runCoro(noteStore->notes()))
        here[note.id] = note.plainText;
    std::map<QString, QString> there;
    for (const Note &note : runCoro(other.store->notes()))
        there[note.id] = note.plainText;
    EXPECT_EQ(here, there);
    for (const QString &text : written)
        EXPECT_TRUE(std::ranges::any_of(here, [&](const auto &entry) { return entry.second == text; }))
            << text.toStdString() << " of the second device is missing here";
}

// --- the history column and the conflict review -------------------------------------------------

// A note's text as one paragraph.
RichTextDocument paragraphOf(const QString &text)
{
    return RichTextDocument::withBlocks({RichNoteTestDocuments::paragraph(s("p-1"), {RichNoteTestDocuments::plain(text)})});
}

const QString longText = s("Mitosis has four phases. In prophase the chromatin condenses into chromosomes and the "
                           "spindle begins to form; in metaphase the chromosomes line up along the plate; in anaphase "
                           "the sister chromatids are pulled apart to opposite poles; and in telophase two nuclei form "
                           "again while the cell itself divides by cytokinesis. Remember the checkpoints before each "
                           "step, and the role of cyclins and CDKs, which the lecturer said would be on the exam.");

TEST_F(NotesWindow, TheHistoryColumnListsTheOpenNotesRevisionsAndRestoresOneFromTheKeyboard)
{
    signIn();
    ASSERT_FALSE(HasFatalFailure());
    window->resize(WorkbenchView::defaultSize);
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value() && panel().showsEditor(); }));
    const QString id = *model().notes().state().selectedNoteID.get();
    for (const QString &text : {s("Cell cycle: G1, S, G2, M"), longText}) {
        model().notes().updateSelectedNoteDocument(paragraphOf(text));
        runCoro(model().notes().flushNoteSaves());
        ASSERT_TRUE(waitUntil([&] { return !model().notes().state().isSyncingNotes.get(); }));
        runCoro(model().notes().syncNotes());
    }
    ASSERT_TRUE(waitUntil([&] { return runCoro(noteStore->pendingMutationCount()) == 0; }));
    // The column loaded as the note came up; what was written since shows on the next load.
    NoteHistoryPanel &history = window->findChild<WorkbenchInspector *>()->noteHistory();
    ASSERT_TRUE(history.isVisibleTo(window.get()));
    runCoro(model().notes().loadNoteHistory(*model().notes().selectedNote()));
    history.refresh();
    ASSERT_EQ(history.body(), NoteHistoryPanel::Body::list);
    NoteHistoryRowsView &rows = *history.rows();
    ASSERT_GE(rows.model()->rowCount(), 3);
    EXPECT_EQ(rows.historyModel().entry(0).note.plainText, longText);

    // Each revision reads as an item with its number, time, text and origin, and offers Restore.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&rows);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), rows.model()->rowCount());
    QAccessibleInterface *newest = list->child(0);
    EXPECT_EQ(newest->role(), QAccessible::ListItem);
    EXPECT_TRUE(newest->text(QAccessible::Name).startsWith(s("Revision "))) << newest->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(newest->text(QAccessible::Description).startsWith(longText.left(20)));
    ASSERT_NE(newest->actionInterface(), nullptr);
    EXPECT_EQ(newest->actionInterface()->actionNames(), QStringList{s("Restore")});

    for (const Appearance appearance : appearances)
        (void)shoot(s("note-history"), appearance);

    // The earlier words come back from the keyboard: the arrow keys, then Return.
    int earlier = -1;
    for (int row = 0; row < rows.model()->rowCount() && earlier < 0; ++row)
        if (rows.historyModel().entry(row).note.plainText == s("Cell cycle: G1, S, G2, M"))
            earlier = row;
    ASSERT_GE(earlier, 1);
    rows.setFocus(Qt::TabFocusReason);
    for (int step = 0; step < earlier; ++step)
        QTest::keyClick(&rows, Qt::Key_Down);
    ASSERT_EQ(rows.currentIndex().row(), earlier);
    QTest::keyClick(&rows, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote()->plainText == s("Cell cycle: G1, S, G2, M"); }));
    EXPECT_TRUE(waitUntil([&] { return heldByStandIn(id) && heldByStandIn(id)->plainText == s("Cell cycle: G1, S, G2, M"); }));
    EXPECT_FALSE(window->notePresentations().isNoteHistoryPresented);
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
}

TEST_F(NotesWindow, ScreenshotsOfTheHistoryWhileItLoadsAndWhenItIsEmpty)
{
    window->resize(WorkbenchView::defaultSize);
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value() && panel().showsEditor(); }));
    NoteHistoryPanel &history = window->findChild<WorkbenchInspector *>()->noteHistory();
    WorkbenchNotesState &notes = ModelTestAccess::state(model().notes());
    notes.noteHistory.set({});
    notes.isLoadingNoteHistory.set(true);
    history.refresh();
    EXPECT_EQ(history.body(), NoteHistoryPanel::Body::loading);
    notes.isLoadingNoteHistory.set(false);
    history.refresh();
    ASSERT_EQ(history.body(), NoteHistoryPanel::Body::empty);
    EXPECT_EQ(history.findChild<QLabel *>(s("noteHistoryEmpty"))->text(), s("No saved revisions yet."));
    for (const Appearance appearance : appearances)
        (void)shoot(s("note-history-empty"), appearance);
}

// A conflict of the open note as a sync would record it: this computer's words and the cloud's.
NoteConflictSnapshot conflictOf(const Note &note, const QString &here, const QString &cloud,
                                NoteConflictReason reason = NoteConflictReason::revisionMismatch)
{
    Note local = note;
    local.document = paragraphOf(here);
    local.plainText = here;
    Note remote = note;
    remote.title = s("Lecture 4 · Cell division");
    remote.document = paragraphOf(cloud);
    remote.plainText = cloud;
    remote.revision = note.revision + 1;
    remote.updatedAt = note.updatedAt.addSecs(95);
    return NoteConflictSnapshot{s("conflict-1"), s("operation-1"), note.id, local, remote, reason,
                                QDateTime::currentDateTimeUtc()};
}

TEST_F(NotesWindow, TheHistoryColumnReadsTheNoteAgainASecondAfterItChangesWhileItIsShown)
{
    using namespace std::chrono_literals;
    window->resize(WorkbenchView::defaultSize);
    NoteHistoryPanel &history = window->findChild<WorkbenchInspector *>()->noteHistory();
    history.setDelayedCalls(calls);
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value() && panel().showsEditor(); }));
    const auto loading = [&] { return model().notes().state().isLoadingNoteHistory.get(); };
    const auto newest = [&] {
        history.refresh();
        const NoteHistoryListModel &rows = history.rows()->historyModel();
        return rows.rowCount() > 0 ? rows.entry(0).note.plainText : QString();
    };
    const auto write = [&](const QString &text) {
        model().notes().updateSelectedNoteDocument(paragraphOf(text));
        runCoro(model().notes().flushNoteSaves());
        ASSERT_TRUE(waitUntil([&] { return !model().notes().state().isSyncingNotes.get(); }));
        processPendingEvents();
        history.refresh();
    };
    ASSERT_TRUE(waitUntil([&] { return !loading() && history.isVisible(); }));
    history.refresh();
    ASSERT_EQ(history.body(), NoteHistoryPanel::Body::list) << "the new note's first revision";
    // A screen reader reads the newest revision as the column shows it, each time it is read.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(history.rows());
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->childCount(), 0);
    const auto newestRead = [&] { return list->child(0)->text(QAccessible::Description); };
    (void)newestRead();

    // An edit shows in the column once the note has stood still for a second.
    write(s("Cell cycle: G1, S, G2, M"));
    ASSERT_FALSE(HasFatalFailure());
    calls.advance(900ms);
    EXPECT_FALSE(loading());
    EXPECT_NE(newest(), s("Cell cycle: G1, S, G2, M"));
    calls.advance(200ms);
    EXPECT_TRUE(loading());
    // The list stays where the reader and the keyboard are while it is read again.
    history.refresh();
    EXPECT_EQ(history.body(), NoteHistoryPanel::Body::list);
    EXPECT_TRUE(waitUntil([&] { return !loading() && newest() == s("Cell cycle: G1, S, G2, M"); }));
    EXPECT_TRUE(newestRead().startsWith(s("Cell cycle: G1, S, G2, M"))) << newestRead().toStdString();

    // Hidden, the column reads nothing; shown again, it catches up at once.
    window->toggleInspector();
    ASSERT_TRUE(waitUntil([&] { return !history.isVisible(); }));
    write(s("Mitosis: prophase comes first"));
    ASSERT_FALSE(HasFatalFailure());
    calls.advance(5s);
    EXPECT_FALSE(loading());
    EXPECT_EQ(newest(), s("Cell cycle: G1, S, G2, M"));
    window->toggleInspector();
    EXPECT_TRUE(waitUntil([&] { return !loading() && newest() == s("Mitosis: prophase comes first"); }));

    // A conflict of the note recorded, or settled, is a change of the note too.
    WorkbenchNotesState &notes = ModelTestAccess::state(model().notes());
    notes.noteConflicts.set({conflictOf(*model().notes().selectedNote(), s("here"), s("there"))});
    history.refresh();
    calls.advance(1s);
    EXPECT_TRUE(loading());
    EXPECT_TRUE(waitUntil([&] { return !loading(); }));
}

// The widget of `root` that shows `text`: a label's text, or a painted text's name.
QWidget *widgetShowing(QWidget &root, const QString &text)
{
    for (QWidget *child : root.findChildren<QWidget *>()) {
        const auto *label = qobject_cast<QLabel *>(child);
        if ((label ? label->text() : child->accessibleName()) == text)
            return child;
    }
    return nullptr;
}

// The heights of the bands of rows that hold ink in `image` (one band per line of text),
// top to bottom; ink is what stands out from the image's most common colour.
std::vector<int> inkBandHeights(const QImage &image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    const QColor paper(std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
                           return a.second < b.second;
                       })->first);
    std::vector<int> bands;
    int run = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = std::abs(QColor(image.pixel(x, y)).lightness() - paper.lightness()) > 60;
        if (ink) {
            ++run;
        } else if (run > 0) {
            bands.push_back(run);
            run = 0;
        }
    }
    if (run > 0)
        bands.push_back(run);
    return bands;
}

TEST_F(NotesWindow, TheNotePageShowsItsConflictWhoseReviewClosesOnceASyncSettlesIt)
{
    window->resize(WorkbenchView::defaultSize);
    chooseNewNote();
    ASSERT_TRUE(waitUntil([&] { return model().notes().selectedNote().has_value() && panel().showsEditor(); }));
    const Note note = *model().notes().selectedNote();
    WorkbenchNotesState &notes = ModelTestAccess::state(model().notes());
    NoteConflictNotice &notice = *panel().conflictNotice();
    EXPECT_FALSE(notice.isVisibleTo(window.get()));

    struct ReviewCase
    {
        const char *name;
        QString here;
        QString cloud;
        NoteConflictReason reason;
        QString why;
    };
    const ReviewCase cases[] = {
        {"short", s("Mitosis: 4 phases"), s("Mitosis: four phases, then cytokinesis"),
         NoteConflictReason::revisionMismatch, s("This note changed on another device.")},
        {"long", longText + s(" ") + longText, longText, NoteConflictReason::validationError,
         s("The latest note could not be merged automatically.")},
    };
    for (const ReviewCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The new note's save and the model's own reloads read the conflicts from the store,
        // which holds none: the test's conflict stands once they have run.
        const NoteConflictSnapshot conflict = conflictOf(note, c.here, c.cloud, c.reason);
        ASSERT_TRUE(waitUntil([&] {
            if (notes.noteConflicts.get().empty())
                notes.noteConflicts.set({conflict});
            panel().refresh();
            return notice.isVisibleTo(window.get()) && !model().notes().state().isSyncingNotes.get();
        }));
        EXPECT_EQ(notice.text(), c.why);
        EXPECT_EQ(notice.reviewButton()->accessibleName(), s("Review note conflict"));
        if (std::string(c.name) == "short") {
            for (const Appearance appearance : appearances)
                (void)shoot(s("note-conflict-notice"), appearance);
        }

        notice.reviewButton()->click();
        ASSERT_TRUE(waitUntil([&] { return window->noteConflictReview() != nullptr; }));
        NoteConflictReviewSheet &review = *window->noteConflictReview();
        EXPECT_EQ(review.conflict().local.plainText, c.here);
        // The whole reason reads beside the close button, at the sheet's width and at its
        // narrowest, where it takes two lines.
        const QLabel *why = review.findChild<QLabel *>(s("noteConflictReviewReason"));
        ASSERT_NE(why, nullptr);
        EXPECT_EQ(why->text(), c.why);
        const int openedWidth = review.width();
        for (const int width : {openedWidth, review.minimumWidth()}) {
            SCOPED_TRACE(width);
            review.resize(width, review.height());
            processPendingEvents();
            const QRect shown = why->geometry().translated(why->parentWidget()->mapTo(&review, QPoint()));
            EXPECT_GE(why->height(), why->heightForWidth(why->width()));
            EXPECT_LE(shown.bottom(), why->parentWidget()->mapTo(&review, QPoint(0, why->parentWidget()->height())).y());
            EXPECT_LE(shown.right(), review.closeButton()->mapTo(&review, QPoint()).x());
            EXPECT_GE(why->width(), width / 2);
        }
        review.resize(openedWidth, review.height());
        processPendingEvents();
        // Each card's text ends on a whole line: a long one after eight, the last of them
        // ending in "…", at every size of its font.
        for (const QString &text : {c.here, c.cloud}) {
            QWidget *shownText = widgetShowing(review, text);
            ASSERT_NE(shownText, nullptr);
            // On white, as the card's own background is in the light appearance.
            QImage drawn(shownText->size() * 2, QImage::Format_RGB32);
            drawn.setDevicePixelRatio(2);
            drawn.fill(Qt::white);
            shownText->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            const std::vector<int> bands = inkBandHeights(drawn);
            ASSERT_FALSE(bands.empty());
            const int tallest = *std::max_element(bands.begin(), bands.end());
            EXPECT_GE(bands.back() * 4, tallest * 3) << "the last line is cut: " << bands.back() << " of " << tallest;
            if (std::string(c.name) == "long") {
                EXPECT_EQ(bands.size(), 8U);
                auto *lines = qobject_cast<LineLimitedLabel *>(shownText);
                ASSERT_NE(lines, nullptr);
                const QFont shownFont = lines->font();
                for (const qreal points : {8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 15.0, 17.0, 20.0}) {
                    SCOPED_TRACE(points);
                    QFont font = shownFont;
                    font.setPointSizeF(points);
                    lines->setFont(font);
                    processPendingEvents();
                    const QStringList shown = lines->shownLines();
                    EXPECT_EQ(shown.size(), 8);
                    EXPECT_TRUE(shown.last().endsWith(QChar(0x2026))) << shown.last().toStdString();
                    EXPECT_EQ(lines->height(), static_cast<int>(std::ceil(8 * QFontMetricsF(font).lineSpacing())));
                }
                lines->setFont(shownFont);
                processPendingEvents();
            }
        }
        for (const Appearance appearance : appearances)
            (void)shoot(s("note-conflict-review-") + s(c.name), appearance, &review);

        // A sync found it settled (another device took these words): the review closes by
        // itself, and so does the notice.
        notes.noteConflicts.set({});
        EXPECT_TRUE(waitUntil([&] { return window->noteConflictReview() == nullptr; }));
        EXPECT_FALSE(window->notePresentations().noteConflictPresented.has_value());
        panel().refresh();
        EXPECT_FALSE(notice.isVisibleTo(window.get()));
    }
}

TEST(NotesPanelTexts, TheLinkTimeCountsMinutesPastTheHour)
{
    EXPECT_EQ(NotesPanel::offsetText(-500), s("00:00"));
    EXPECT_EQ(NotesPanel::offsetText(0), s("00:00"));
    EXPECT_EQ(NotesPanel::offsetText(61'999), s("01:01"));
    EXPECT_EQ(NotesPanel::offsetText(4'503'000), s("75:03"));
}

} // namespace
