// The main window's commands: the value it offers the menus, what each of its actions does
// to the window, and the columns its navigation moves.

#include "model/AccountRestriction.h"
#include "shell/WorkbenchShellFrame.h"
#include "workbench/WorkbenchNavigator.h"
#include "WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>

using namespace WorkbenchWindowTest;

namespace {

// Adds to the window fixture the few states these tests start from. Each helper settles before it
// returns, so a test can read the window straight afterwards.
class WindowCommands : public WindowTest
{
protected:
    void setRecording(bool recording)
    {
        // Writes the session's flag directly instead of going through the start command, so a test
        // can have a recording state without the steps of starting one.
        ModelTestAccess::session(model().live()).isRecording.set(recording);
        settle();
    }

    // A window somewhere else: another route, two pages deep, a search, the inspector hidden.
    void wanderOff()
    {
        // Each field is set to something the route commands have to undo or must leave alone, so a
        // command that forgets one of them is found out.
        WorkbenchNavigation navigation;
        navigation.route = WorkbenchRoute::course(s("c1"), s("nb1"));
        navigation.path = {WorkbenchDetail::recording(s("r1")), WorkbenchDetail::note(s("n1"))};
        navigation.librarySelection = WorkbenchDetail::recording(s("r1"));
        navigation.searchText = s("entropy");
        navigation.isInspectorPresented = false;
        window->navigation().setNavigation(navigation);
        settle();
    }

    // Starts from the current navigation, so the library selection and the inspector stay as they
    // were. Leaving out the search clears an earlier one.
    void navigate(WorkbenchRoute route, QList<WorkbenchDetail> path, QString search = {})
    {
        WorkbenchNavigation navigation = window->navigation().navigation();
        navigation.route = std::move(route);
        navigation.path = std::move(path);
        navigation.searchText = std::move(search);
        window->navigation().setNavigation(navigation);
        settle();
    }
};

} // namespace

TEST_F(WindowCommands, TheValueDescribesThisWindowAndTheModel)
{
    WorkbenchCommandActions actions = window->macCommandActions();
    EXPECT_EQ(actions.scopeID, window->macCommandScopeID());
    EXPECT_FALSE(actions.scopeID.isNull());
    EXPECT_TRUE(actions.hasWorkbench);
    EXPECT_FALSE(actions.isRecording);
    EXPECT_FALSE(actions.isModalPresented);
    EXPECT_EQ(actions.restrictionHelp, std::nullopt);
    EXPECT_EQ(WorkbenchCommandTable::of(WorkbenchCommand::startStopRecording).face(actions).title,
              s("Start Recording"));

    ModelTestAccess::session(model().live()).isRecording.set(true);
    ModelTestAccess::session(model().live()).isTranslationPaused.set(true);
    ModelTestAccess::session(model().live()).isFinishingRecording.set(true);
    window->setCaptionsPanelOpen(true);
    // The value is a snapshot, so it has to be fetched again after a change. It is built from the
    // model's state at the time of asking, which is why no settling is needed first.
    actions = window->macCommandActions();
    EXPECT_TRUE(actions.isRecording);
    EXPECT_TRUE(actions.isPaused);
    EXPECT_TRUE(actions.isFinishing);
    EXPECT_TRUE(actions.isCaptionsPanelOpen);

    // The one line of the account's restriction is the help of what it blocks.
    const AccountRestriction suspension = AccountRestriction::make(AccountRestriction::Kind::suspended, s("Unpaid"));
    ModelTestAccess::state(model().account()).accountRestrictions.modify([&](AccountRestrictionState &state) { (void)state.record(suspension); });
    actions = window->macCommandActions();
    EXPECT_EQ(actions.restrictionHelp, suspension.titleAndReason());
    EXPECT_TRUE(actions.isModalPresented) << "its alert waits to be shown";

    // Another window on the same model publishes another value.
    WorkbenchView other(*session, desktop, gate);
    // Both windows share the session, the desktop and the gate, so the difference has to come from
    // what belongs to the window, such as its scope ID.
    EXPECT_NE(other.macCommandActions(), window->macCommandActions());
    // Functions held in std::function cannot be compared with each other, so equality has to rest
    // on the plain data. If it did not, each rebuild would look like a change.
    EXPECT_EQ(window->macCommandActions(), window->macCommandActions()) << "rebuilt with new closures";
    // The second window is destroyed at the end of the test; waiting keeps that from falling in
    // the middle of its first load.
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.hasCompletedInitialLoad(); }, 10000));
}

TEST_F(WindowCommands, APendingAlertBlocksTheCommandsWithoutARestrictionText)
{
    // A ban whose standing was cleared meanwhile: nothing is restricted now, but the card
    // still has to be acknowledged.
    ModelTestAccess::state(model().account()).accountRestrictions.modify([&](AccountRestrictionState &state) {
        (void)state.record(AccountRestriction::make(AccountRestriction::Kind::banned, s("Terms of use")));
        // Clearing lifts the restriction but leaves the queued alert in place. Both steps happen
        // within one modify.
        state.clear();
    });
    settle();
    const WorkbenchCommandActions actions = window->macCommandActions();
    EXPECT_EQ(actions.restrictionHelp, std::nullopt);
    EXPECT_TRUE(actions.isModalPresented);
    // The two questions differ: the commands count a waiting alert as modal, the window's own test
    // does not. Code that decides whether a command may run has to ask the value, not the window.
    EXPECT_FALSE(window->isModalPresented()) << "the card itself does not count as modal";
    EXPECT_FALSE(WorkbenchCommandTable::of(WorkbenchCommand::toggleFloatingCaptions).isEnabledIn(actions));

    // Taking the alert out of the queue is enough to free the commands again, and the value shows
    // it at once.
    ModelTestAccess::state(model().account()).accountRestrictions.modify([](AccountRestrictionState &state) { (void)state.takeAlert(); });
    EXPECT_FALSE(window->macCommandActions().isModalPresented);

    // This is a copy, so the changed flag has no effect until it is written back.
    WorkbenchPresentations presentations = window->presentations();
    presentations.isStopConfirmationPresented = true;
    window->setPresentations(presentations);
    EXPECT_TRUE(window->macCommandActions().isModalPresented) << "the window's own modal test";
}

TEST_F(WindowCommands, TheRouteCommandsLeaveSearchPathAndSelectionInOneWriteAndKeepTheInspector)
{
    struct Case
    {
        const char *name;
        std::function<void(const WorkbenchCommandActions &)> run;
        WorkbenchRoute route;
    };
    const Case cases[] = {
        {"Live Translation", [](const WorkbenchCommandActions &a) { a.showLive(); }, WorkbenchRoute::live()},
        {"All Recordings", [](const WorkbenchCommandActions &a) { a.showAllRecordings(); }, WorkbenchRoute::allRecordings()},
        {"All Notes", [](const WorkbenchCommandActions &a) { a.showAllNotes(); }, WorkbenchRoute::allNotes()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Wandering off again before each command keeps the result of one case from passing for
        // that of the next.
        wanderOff();
        // Created after wandering off, so that navigation is not counted. A command that wrote
        // route, path, search and selection one after the other would give more than one signal.
        QSignalSpy changes(&window->navigation(), &WorkbenchNavigator::changed);
        c.run(window->macCommandActions());
        EXPECT_EQ(changes.count(), 1) << "the columns move once";
        const WorkbenchNavigation &navigation = window->navigation().navigation();
        EXPECT_EQ(navigation.route, c.route);
        EXPECT_TRUE(navigation.path.isEmpty());
        EXPECT_EQ(navigation.searchText, QString());
        EXPECT_EQ(navigation.librarySelection, std::nullopt);
        EXPECT_FALSE(navigation.isInspectorPresented) << "the inspector stays as it was";
    }

    // The toolbar's return to the recording is the same operation.
    wanderOff();
    window->showLive();
    EXPECT_TRUE(window->navigation().navigation().isShowingLivePage());
}

TEST_F(WindowCommands, ToggleInspectorFlipsTheColumn)
{
    auto *inspector = new QLabel(s("Inspector"));
    window->setInspector(inspector);
    settle();
    // Makes sure the column starts out shown; otherwise the two flips below would be read the
    // wrong way round.
    ASSERT_TRUE(inspector->isVisible());

    // The first flip goes through the menu's action and the second through the window's method, so
    // both have to act on the same navigation state.
    window->macCommandActions().toggleInspector();
    settle();
    EXPECT_FALSE(window->navigation().navigation().isInspectorPresented);
    EXPECT_FALSE(inspector->isVisible());
    window->toggleInspector();
    settle();
    EXPECT_TRUE(window->navigation().navigation().isInspectorPresented);
    EXPECT_TRUE(inspector->isVisible());
}

TEST_F(WindowCommands, FindAndJumpApplyOnlyToCaptionsOnScreen)
{
    struct Case
    {
        const char *name;
        WorkbenchRoute route;
        QList<WorkbenchDetail> path;
        const char *search;
        bool recording;
        bool liveFollowing;
        // The two following flags belong to different pages, and only that of the captions on
        // screen may count. A recording with its detail following cannot jump, even though the
        // live flag is off.
        bool detailFollowing;
        bool canFind;
        bool canJump;
    };
    const WorkbenchDetail recording = WorkbenchDetail::recording(s("r1"));
    const WorkbenchDetail note = WorkbenchDetail::note(s("n1"));
    // The rows follow one rule: jumping is possible where finding is and the captions shown do not
    // follow. Finding needs the live page with a recording running and no search, or a recording
    // on top of the path. A note on top hides the recording's captions, so both are off.
    const Case cases[] = {
        {"live page, idle", WorkbenchRoute::live(), {}, "", false, false, true, false, false},
        {"live page, recording, following", WorkbenchRoute::live(), {}, "", true, true, true, true, false},
        {"live page, recording, scrolled away", WorkbenchRoute::live(), {}, "", true, false, true, true, true},
        {"live page, searching", WorkbenchRoute::live(), {}, "bio", true, false, true, false, false},
        {"live page, a search of blanks", WorkbenchRoute::live(), {}, " \n\t", true, false, true, true, true},
        {"all notes while recording", WorkbenchRoute::allNotes(), {}, "", true, false, true, false, false},
        {"a recording, following playback", WorkbenchRoute::allRecordings(), {recording}, "", false, false, true, true, false},
        {"a recording, scrolled away", WorkbenchRoute::allRecordings(), {recording}, "", false, true, false, true, true},
        {"a note on a recording", WorkbenchRoute::allRecordings(), {recording, note}, "", true, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All the inputs are set anew for each row, since the window is shared and would otherwise
        // keep those of the row before.
        setRecording(c.recording);
        navigate(c.route, c.path, s(c.search));
        window->setSourceCaptionFollowing(c.liveFollowing);
        window->setDetailFollowing(c.detailFollowing);
        const WorkbenchCommandActions actions = window->macCommandActions();
        EXPECT_EQ(actions.canFind, c.canFind);
        EXPECT_EQ(actions.canJumpToLatest, c.canJump);
    }
}

TEST_F(WindowCommands, JumpToLatestMakesTheCaptionsOnScreenFollowAgain)
{
    // Chosen from the menu (no key press): the page's captions follow.
    struct Case
    {
        const char *name;
        QList<WorkbenchDetail> path;
        bool liveFollows;
        bool detailFollows;
    };
    // The last entry of the path decides. A recording on top gets its own captions following; an
    // empty path or a note on top falls back to the live captions, even with a recording beneath
    // the note.
    const Case cases[] = {
        {"the live page", {}, true, false},
        {"a recording", {WorkbenchDetail::recording(s("r1"))}, false, true},
        {"a note on a recording", {WorkbenchDetail::recording(s("r1")), WorkbenchDetail::note(s("n1"))}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        navigate(WorkbenchRoute::live(), c.path);
        // Both flags start off, so the one that is on afterwards is the one the command set.
        window->setSourceCaptionFollowing(false);
        window->setDetailFollowing(false);
        // Nothing records in this test, so on the live page the value says there is nothing to
        // jump to. The action itself does not look at that flag and still turns following on.
        window->macCommandActions().jumpToLatest();
        EXPECT_EQ(window->sourceCaptionFollowing(), c.liveFollows);
        EXPECT_EQ(window->macDetailFollowing(), c.detailFollows);
    }
}

TEST_F(WindowCommands, JumpToLatestByItsKeyInATextEditorMovesTheCaretToTheEndInstead)
{
    auto *page = new QWidget;
    auto *line = new QLineEdit(s("Entropy"), page);
    auto *rich = new QTextEdit(page);
    rich->setPlainText(s("First line\nSecond line"));
    auto *plain = new QPlainTextEdit(s("Notes\nmore notes"), page);
    auto *layout = new QVBoxLayout(page);
    for (QWidget *editor : std::initializer_list<QWidget *>{line, rich, plain})
        layout->addWidget(editor);
    window->setRoutePage(WorkbenchRoute::Kind::live, page);
    // Qt reports a focus widget only for the active window, so without this the waits for focus
    // below would run out.
    window->activateWindow();
    settle();

    // Pairs each kind of editor with its own test for the caret, as a line edit counts positions
    // while the other two answer through a text cursor.
    const std::pair<QWidget *, std::function<bool()>> editors[] = {
        {line, [&] { return line->cursorPosition() == line->text().size(); }},
        {rich, [&] { return rich->textCursor().atEnd(); }},
        {plain, [&] { return plain->textCursor().atEnd(); }},
    };
    for (const auto &[editor, atEnd] : editors) {
        SCOPED_TRACE(editor->metaObject()->className());
        // Puts all three carets back to the start, so a caret found at the end was moved by the
        // command in this pass.
        line->setCursorPosition(0);
        rich->moveCursor(QTextCursor::Start);
        plain->moveCursor(QTextCursor::Start);
        editor->setFocus();
        // The command goes by the widget that has the focus, and the window system may grant the
        // focus late, so the test waits for it before going on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor; }, 5000));
        window->setSourceCaptionFollowing(false);

        // The argument says that the command came from its key. Left out, as further down, it
        // stands for a choice from the menu, and then the focused editor no longer matters.
        window->jumpToLatestCommand(true);
        EXPECT_TRUE(atEnd());
        EXPECT_FALSE(window->sourceCaptionFollowing()) << "the key keeps its text meaning";

        // The same command from the menu makes the captions follow and leaves the text alone.
        line->setCursorPosition(0);
        rich->moveCursor(QTextCursor::Start);
        plain->moveCursor(QTextCursor::Start);
        window->jumpToLatestCommand();
        EXPECT_FALSE(atEnd());
        EXPECT_TRUE(window->sourceCaptionFollowing());
    }

    // A key press with the focus outside a text editor makes the captions follow.
    auto *button = new QPushButton(s("Other"), page);
    layout->addWidget(button);
    button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == button; }, 5000));
    window->setSourceCaptionFollowing(false);
    window->jumpToLatestCommand(true);
    EXPECT_TRUE(window->sourceCaptionFollowing());
}

TEST_F(WindowCommands, TheRecordingActionsRunTheWindowsRoutes)
{
    // These actions are called while nothing records, so they have to check the state themselves;
    // a caller is not kept from running them.
    WorkbenchCommandActions actions = window->macCommandActions();
    actions.togglePause();
    EXPECT_FALSE(model().live().session().isTranslationPaused.get()) << "nothing records, so nothing pauses";
    actions.requestStop();
    EXPECT_FALSE(window->presentations().isStopConfirmationPresented) << "nothing to stop";

    // The start/stop command asks before stopping when the preference says so.
    session->preferences().setConfirmsBeforeStopping(true);
    setRecording(true);
    actions = window->macCommandActions();
    // With the preference on, the command only raises the question. The confirmation then counts
    // as modal, so the recording cannot be toggled a second time while the question is open.
    actions.toggleRecording();
    EXPECT_TRUE(window->presentations().isStopConfirmationPresented);
    settle();
    EXPECT_TRUE(window->macCommandActions().isModalPresented);
    EXPECT_FALSE(window->macCommandActions().canToggleRecording());
}

TEST_F(WindowCommands, TheCaptionsToggleRunsTheInstalledOpenerAndTheFindCommandOpensTheFindBar)
{
    window->macCommandActions().toggleCaptionsPanel(); // without an opener: nothing

    int toggles = 0;
    // The window only passes itself on. Opening the panel and writing the flag back is the
    // opener's part, so an opener that forgets the flag would leave the commands with the old
    // state.
    window->setCaptionsPanelToggle([&](WorkbenchView &toggled) {
        EXPECT_EQ(&toggled, window.get());
        ++toggles;
        toggled.setCaptionsPanelOpen(!toggled.isCaptionsPanelOpen());
    });
    QSignalSpy toolbar(window.get(), &WorkbenchView::toolbarStateChanged);
    window->macCommandActions().toggleCaptionsPanel();
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(window->isCaptionsPanelOpen());
    EXPECT_TRUE(window->macCommandActions().isCaptionsPanelOpen);
    EXPECT_EQ(toolbar.count(), 1);
    window->setCaptionsPanelOpen(true);
    // Setting the value it already has must stay silent. The count therefore stands at 1, and the
    // language popover below brings it to 2.
    EXPECT_EQ(toolbar.count(), 1) << "no change, no signal";

    window->setLanguagePopoverPresented(true);
    EXPECT_TRUE(window->isLanguagePopoverPresented());
    EXPECT_EQ(toolbar.count(), 2);

    // The live page has captions to search only while recording, so the find command needs this
    // first.
    setRecording(true);
    window->macCommandActions().find();
    EXPECT_TRUE(window->isCaptionFindPresented());
}

TEST_F(WindowCommands, TheActionsOfAClosedWindowDoNothing)
{
    // The window is destroyed below; waiting keeps that from falling in the middle of its first
    // load.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->hasCompletedInitialLoad(); }, 10000));
    int toggles = 0;
    window->setCaptionsPanelToggle([&](WorkbenchView &) { ++toggles; });
    // Fetched while the window lives and kept beyond it, as a menu may do. The closures must
    // therefore notice that their window is gone and not reach into it.
    const WorkbenchCommandActions actions = window->macCommandActions();
    window.reset();
    for (const auto &action : {actions.startRecording, actions.requestStop, actions.togglePause, actions.newNote,
                               actions.find, actions.toggleInspector, actions.jumpToLatest, actions.showLive,
                               actions.showAllRecordings, actions.showAllNotes, actions.toggleCaptionsPanel})
        action();
    actions.toggleRecording();
    // A captions action that still reached the opener would have counted 1 here.
    EXPECT_EQ(toggles, 0);
}

TEST_F(WindowCommands, TheWindowTellsOnlyOfRealChangesOfItsValue)
{
    QSignalSpy changes(window.get(), &WorkbenchView::commandActionsChanged);

    // The clock ticks and an equal navigation is written: the value stays equal.
    ModelTestAccess::clock(model().live()).elapsedMs.set(1000);
    ModelTestAccess::clock(model().live()).elapsedMs.set(2000);
    window->navigation().setNavigation(window->navigation().navigation());
    settle();
    EXPECT_EQ(changes.count(), 0);

    // From here each step changes one thing and settles before the count is read, so the count has
    // to rise by exactly one per step. A higher number would mean that one change was announced
    // twice.
    setRecording(true);
    EXPECT_EQ(changes.count(), 1);
    window->setSourceCaptionFollowing(false); // now there is something to jump to
    settle();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(window->macCommandActions().canJumpToLatest);

    window->setCaptionsPanelOpen(true);
    settle();
    EXPECT_EQ(changes.count(), 3);

    WorkbenchPresentations presentations = window->presentations();
    presentations.isEmailPreferencesPresented = true;
    window->setPresentations(presentations);
    settle();
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(WindowCommands, TheColumnsKeepTheirWidthsWithinBoundsWhenDragged)
{
    auto *sidebar = new QLabel(s("Sidebar"));
    auto *inspector = new QLabel(s("Inspector"));
    window->setSidebar(sidebar);
    window->setInspector(inspector);
    settle();
    // The splitter holds the sidebar, the middle and the inspector. Handle 1 lies to the right of
    // the sidebar and handle 2 to the left of the inspector, as Qt numbers a handle after the
    // widget that follows it.
    auto *splitter = window->findChild<QSplitter *>();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(sidebar->width(), 240);
    EXPECT_EQ(inspector->width(), 300);

    // Drags a handle by `dx` as a person would: press, move with the button held, release.
    const auto drag = [&](int handle, int dx) {
        QSplitterHandle *grip = splitter->handle(handle);
        const QPoint from = grip->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, from, grip->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(grip, &press);
        const QPoint to = from + QPoint(dx, 0);
        // No button changes during a move, but the left one has to be listed as held, or the
        // handle ignores the event.
        QMouseEvent move(QEvent::MouseMove, to, grip->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, grip->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(grip, &release);
        settle();
    };
    // 240 - 200 would leave 40, so the lower bound of 200 holds and the column does not collapse.
    // The next drag asks for 200 + 400 = 600 and stops at 320.
    drag(1, -200);
    EXPECT_EQ(sidebar->width(), 200);
    drag(1, 400);
    EXPECT_EQ(sidebar->width(), 320);
    drag(1, -30);
    EXPECT_NEAR(sidebar->width(), 290, 3) << "free between the bounds";
    // Dragging this handle to the right makes the inspector narrower: 300 - 200 = 100 is held at
    // 260. Dragging left widens it: 260 + 300 = 560 is held at 380.
    drag(2, 200);
    EXPECT_EQ(inspector->width(), 260);
    drag(2, -300);
    EXPECT_EQ(inspector->width(), 380);

    // Hidden and shown again by the command, the inspector keeps within its bounds.
    window->toggleInspector();
    settle();
    window->toggleInspector();
    settle();
    // Only the bounds are checked, not that the inspector comes back at the 380 it had before.
    EXPECT_GE(inspector->width(), 260);
    EXPECT_LE(inspector->width(), 380);
}

TEST_F(WindowCommands, TheLivePageInstalledForTheLiveRouteShowsThere)
{
    auto *live = new QLabel(s("Live page"));
    window->setRoutePage(WorkbenchRoute::Kind::live, live);
    // Leaves the live route after its page was installed, so the last checks prove that the page
    // comes back and not merely that it never went away.
    wanderOff();
    EXPECT_NE(window->currentPage(), live);
    window->showLive();
    settle();
    EXPECT_EQ(window->currentPage(), live);
    EXPECT_TRUE(live->isVisible());
}
