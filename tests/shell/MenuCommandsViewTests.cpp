// The application's menu bar over a main window on fakes: every item's title, key and
// enabled state per window state, and what choosing it does.

#include "kit/ViewEnvironment.h"
#include "model/AccountRestriction.h"
#include "shell/AppCommands.h"
#include "shell/AppCommandsMenuBar.h"
#include "shell/MenuCommandRenderer.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAction>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>


using namespace WorkbenchWindowTest;

namespace {

// Installs the application's menu bar on a test window and checks what its items show and do.
// SetUp connects the bar to the fixture through lambdas: three flags answer its questions about
// focus, the captions window and updates, and each application-wide route adds a phrase to a
// shared list. A test changes the model, the window or a flag, settles, then fetches an item
// through a helper that refreshes the bar first, and reads or triggers it. Tables of cases carry
// most of the checks; one test needs no window, and one saves pictures of an open menu.
class MenuCommands : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The base builds the window that everything below dereferences. A fatal assertion inside
        // it only leaves the base's own SetUp, so this one has to stop by itself.
        if (HasFatalFailure())
            return;
        AppCommandsEnvironment environment;
        // Asked again on later queries, not once: the fixture's flag can be turned off after an
        // item was shown as enabled. An empty result stands for no focused main window.
        environment.focusedActions = [this]() -> std::optional<WorkbenchCommandActions> {
            if (!windowFocused)
                return std::nullopt;
            return window->macCommandActions();
        };
        environment.isCaptionsWindowVisible = [this] { return captionsWindowVisible; };
        // The first function decides whether the update item is enabled, the second is what
        // choosing it runs.
        environment.updates = AppCommandsEnvironment::UpdateCheck{[this] { return canCheckForUpdates; },
                                                                  [this] { routes.append(s("check for updates")); }};
        environment.quit = [this] { routes.append(s("quit")); };
        environment.showMainWindow = [this] { routes.append(s("show main window")); };
        environment.toggleCaptionsWindow = [this] { routes.append(s("toggle captions window")); };
        environment.contactSupport = [this] { routes.append(s("contact support")); };
        // The environment is moved into the bar here, so every one of its functions has to be set
        // before this line.
        menuBar = new AppCommandsMenuBar(*window->menuBar(), std::move(environment));
        // The captions item has two ways to act: through the focused window, or through the
        // application when no window is focused. The different phrases let a test tell which one
        // was taken.
        window->setCaptionsPanelToggle([this](WorkbenchView &) { routes.append(s("window's captions toggle")); });
        // Covers changes the window announces by itself. The fixture's flags send no signal, which
        // is why the lookup helpers also refresh directly.
        QObject::connect(window.get(), &WorkbenchView::commandActionsChanged, menuBar,
                         &AppCommandsMenuBar::scheduleRefresh);
        settle();
    }

    // Refreshes before the lookup, so a flag or model value changed just before is already
    // reflected. An unknown id records a failure and yields a shared empty action, because a
    // reference must refer to something; the test goes on instead of dereferencing null.
    QAction &item(const char *id)
    {
        menuBar->refresh();
        QAction *action = menuBar->action(s(id));
        EXPECT_NE(action, nullptr) << id;
        static QAction missing;
        return action ? *action : missing;
    }

    // The ids of the enabled items, in menu order.
    QString enabledItems()
    {
        menuBar->refresh();
        QStringList enabled;
        for (QAction *menu : window->menuBar()->actions()) {
            // Each entry of the bar is taken to have a menu, as its pointer is not checked. The
            // object names read here are the ids that the tables list.
            for (QAction *action : menu->menu()->actions()) {
                if (!action->isSeparator() && action->isEnabled())
                    enabled.append(action->objectName());
            }
        }
        return enabled.join(u' ');
    }

    // Records a suspension and takes its alert within one change of the state. Nothing here lifts
    // it again; a test that goes on to an unrestricted case has to clear the state itself.
    void restrict()
    {
        ModelTestAccess::state(model().account()).accountRestrictions.modify([](AccountRestrictionState &state) {
            (void)state.record(AccountRestriction::make(AccountRestriction::Kind::suspended, s("Unpaid")));
            (void)state.takeAlert();
        });
    }

    // Null until SetUp has created the bar.
    AppCommandsMenuBar *menuBar = nullptr;
    bool windowFocused = true;
    bool captionsWindowVisible = false;
    bool canCheckForUpdates = true;
    // The phrases of the routes taken, in order. It grows until a test clears it, so clear it just
    // before triggering an item whose route is to be checked.
    QStringList routes;
};

} // namespace

// Each row is looked up by its id, so the rows alone would not notice an extra item. The shapes
// compared at the end also fix the number and grouping of items in four of the menus.
TEST_F(MenuCommands, TheMenusHoldTheirItemsWithTheirTitlesAndTheDesktopsKeyNames)
{
    struct Expected
    {
        const char *menu;
        const char *id;
        const char *title;
        // An empty string means the item has no shortcut, as an empty key sequence prints as empty
        // text. A null pointer means the key differs between desktops, and the item is compared
        // with Qt's standard Redo key instead.
        const char *keys;
    };
    const Expected expected[] = {
        {"Voxtide", "check-for-updates", "Check for Updates…", ""},
        {"Voxtide", "open-settings", "Settings…", "Ctrl+,"},
        {"Voxtide", "quit", "Quit Voxtide", "Ctrl+Q"},
        {"File", "new-note", "New Note", "Ctrl+N"},
        {"Edit", "undo", "Undo", "Ctrl+Z"},
        {"Edit", "redo", "Redo", nullptr}, // the desktop's binding
        {"Edit", "cut", "Cut", "Ctrl+X"},
        {"Edit", "copy", "Copy", "Ctrl+C"},
        {"Edit", "paste", "Paste", "Ctrl+V"},
        {"Edit", "select-all", "Select All", "Ctrl+A"},
        {"Edit", "find-in-captions", "Find in Captions", "Ctrl+F"},
        {"View", "toggle-inspector", "Toggle Inspector", "Ctrl+Alt+I"},
        {"View", "jump-to-latest-caption", "Jump to Latest Caption", "Ctrl+Down"},
        {"View", "show-live", "Live Translation", "Ctrl+1"},
        {"View", "show-all-recordings", "All Recordings", "Ctrl+2"},
        {"View", "show-all-notes", "All Notes", "Ctrl+3"},
        {"Recording", "start-stop-recording", "Start Recording", "Ctrl+R"},
        {"Recording", "pause-resume", "Pause", "Ctrl+Shift+P"},
        {"Window", "show-main-window", "Voxtide", ""},
        {"Window", "toggle-floating-captions", "Floating Captions", "Ctrl+Alt+F"},
        {"Help", "contact-support", "Contact Support", ""},
    };
    QStringList menus;
    for (QAction *menu : window->menuBar()->actions())
        menus.append(menu->text());
    // The first menu is marked at its x because View already uses the V.
    EXPECT_EQ(menus.join(u','), s("Vo&xtide,&File,&Edit,&View,&Recording,&Window,&Help"))
        << "the same words, each with the letter that opens it with Alt";
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.id);
        QAction &action = item(e.id);
        EXPECT_EQ(action.text(), s(e.title));
        if (e.keys)
            EXPECT_EQ(action.shortcut().toString(QKeySequence::NativeText), s(e.keys));
        else
            EXPECT_EQ(action.shortcut(), QKeySequence(QKeySequence::Redo));
        // An item's parent is the menu that holds it, which is how the row's menu is checked. The
        // assertion stops the test before a null parent is dereferenced.
        const auto *menu = qobject_cast<QMenu *>(action.parent());
        ASSERT_NE(menu, nullptr);
        // The menu's title carries the mnemonic mark, so "Vo&xtide" is stripped to "Voxtide"
        // before comparing. The title is a copy, and the menu itself keeps its mark.
        EXPECT_EQ(menu->title().remove(u'&'), s(e.menu));
        EXPECT_EQ(action.shortcutContext(), Qt::ApplicationShortcut) << "the keys work in every window";
    }
    // The separators: after the update check and the settings, before the routes, between "Voxtide" and the
    // captions item.
    const auto separatorsOf = [&](int index) {
        // Writes a menu as one character per entry, a dash for a separator and an x for an item.
        QString shape;
        for (QAction *action : window->menuBar()->actions()[index]->menu()->actions())
            shape += action->isSeparator() ? u'-' : u'x';
        return shape;
    };
    EXPECT_EQ(separatorsOf(0), s("x-x-x"));
    // Undo and redo, then cut, copy, paste and select all, then the captions search.
    EXPECT_EQ(separatorsOf(2), s("xx-xxxx-x"));
    EXPECT_EQ(separatorsOf(3), s("xx-xxx"));
    EXPECT_EQ(separatorsOf(5), s("x-x"));
}

// Qt reads one "&" before a letter as the mnemonic mark and "&&" as an ampersand to show. For
// "Q&A" marked at A, the title's own ampersand is doubled and the mark adds a third, giving
// "Q&&&A"; on the bar it reads Q&A with the A underlined.
TEST(MenuBarTitles, TheMnemonicMarksItsLetterOnceAndTheTitlesOwnAmpersandShows)
{
    struct Case
    {
        const char *title;
        // Matched without regard to case, while the bar title keeps the case of the title. A zero
        // character means no mnemonic.
        char16_t mnemonic;
        const char *barTitle;
    };
    const Case cases[] = {
        {"Recording", u'R', "&Recording"},
        {"Recording", u'r', "&Recording"}, // either case
        {"Voxtide", u'x', "Vo&xtide"},
        {"Window", u'w', "&Window"},    // the first occurrence only
        {"Help", u'z', "Help"},         // a letter the title lacks marks nothing
        {"Help", u'\0', "Help"},        // nor does no letter
        {"Q&A", u'A', "Q&&&A"},         // the title's own "&" is no mnemonic
        {"R&D", u'D', "R&&&D"},
        {"A&B", u'&', "A&&B"},          // nor is it a letter to mark
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const MenuCommandMenu menu{s(c.title), {}, QChar(c.mnemonic)};
        EXPECT_EQ(menu.barTitle(), s(c.barTitle));
    }
}

TEST_F(MenuCommands, EachMenuHasItsOwnAltLetterAndF10OpensTheFirst)
{
    QMenuBar *bar = window->menuBar();
    const QList<QAction *> menus = bar->actions();
    // A set drops duplicates, so two menus with the same letter would leave it smaller than the
    // list of menus. The sequence is empty for a title without a mark, which the loop rules out
    // first.
    QSet<QKeySequence> mnemonics;
    for (QAction *menu : menus) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(menu->text());
        EXPECT_FALSE(mnemonic.isEmpty()) << menu->text().toStdString();
        mnemonics.insert(mnemonic);
    }
    EXPECT_EQ(mnemonics.size(), menus.size()) << "no two menus share a letter";

    // The keys need a focused widget inside the window to start from, and a text field is the
    // harder case, since it handles letters itself.
    auto *page = new QWidget;
    auto *field = new QLineEdit(page);
    window->setRoutePage(WorkbenchRoute::Kind::live, page);
    settle();
    window->activateWindow();
    field->setFocus();
    // Focus can arrive later than the call that asks for it, so the test waits. Keys sent earlier
    // would not prove anything about the menu bar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 5000));

    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *menu; // the title of the menu that opens
    };
    const Case cases[] = {
        {"F10", Qt::Key_F10, Qt::NoModifier, "Vo&xtide"},
        {"Alt+R", Qt::Key_R, Qt::AltModifier, "&Recording"},
        {"Alt+V", Qt::Key_V, Qt::AltModifier, "&View"},
        {"Alt+X", Qt::Key_X, Qt::AltModifier, "Vo&xtide"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass opened a popup, so the window is made active again and waited for
        // before the next key.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }, 5000))
            << "the menu bar's letters work in the active window";
        QTest::keyClick(field, c.key, c.modifiers);
        QMenu *open = nullptr;
        // The menu may open some time after the key, so the bar is polled for a visible one. The
        // pointer stays null if none opens, and the assertion then ends the test before it is used
        // below.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QAction *menu : bar->actions()) {
                    if (menu->menu()->isVisible())
                        open = menu->menu();
                }
                return open != nullptr;
            },
            5000));
        EXPECT_EQ(open->title(), s(c.menu));
        EXPECT_EQ(bar->activeAction(), open->menuAction());
        open->hide();
        // A letter leaves the menu bar with the keyboard; the next key starts from the field.
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !QApplication::activePopupWidget() && QApplication::focusWidget() == field; }, 5000));
        settle();
    }

    // A command of the app's own on F10 keeps its key (the app's commands work in every
    // window, as the menu bar's do).
    QAction own(s("Own F10"));
    own.setShortcut(Qt::Key_F10);
    own.setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(&own);
    QSignalSpy triggered(&own, &QAction::triggered);
    // The same key in the same field opened the first menu above; now the action's shortcut has to
    // win.
    QTest::keyClick(field, Qt::Key_F10);
    EXPECT_EQ(triggered.count(), 1);
    // Lets pending events run first, so a menu that opens late would still be caught by the loop
    // below.
    settle();
    for (QAction *menu : bar->actions())
        EXPECT_FALSE(menu->menu()->isVisible()) << menu->text().toStdString();
    // The action is a local variable, so the window lets go of it before it goes out of scope.
    window->removeAction(&own);
}

// The cases run one after another in the same window, each starting from the idle state that the
// end of the loop restores. A new case that changes anything else has to be undone there too, or
// it leaks into the next one.
TEST_F(MenuCommands, TitlesAndEnabledItemsFollowTheFocusedWindow)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        const char *recordingTitle;
        const char *pauseTitle;
        const char *captionsTitle;
        // Ids in menu order separated by spaces, compared as one string, so a missing, extra or
        // misplaced item fails the case.
        const char *enabled;
    };
    // Put in front of the expected list while updates can be checked. The last case lacks the
    // update item and therefore spells out its whole list.
    const char *always = "check-for-updates open-settings quit";
    const Case cases[] = {
        {"a main window, idle", [] {}, "Start Recording", "Pause", "Floating Captions",
         "new-note toggle-inspector show-live show-all-recordings show-all-notes start-stop-recording "
         "show-main-window toggle-floating-captions contact-support"},
        {"recording on the live page, scrolled away",
         [this] {
             ModelTestAccess::session(model().live()).isRecording.set(true);
             settle(); // a start makes the captions follow
             window->setSourceCaptionFollowing(false);
         },
         "Stop Recording", "Pause", "Floating Captions",
         "new-note find-in-captions toggle-inspector jump-to-latest-caption show-live show-all-recordings "
         "show-all-notes start-stop-recording pause-resume show-main-window toggle-floating-captions contact-support"},
        {"paused, captions window open",
         [this] {
             // The captions still follow here, so the jump item is absent, unlike in the case
             // above.
             ModelTestAccess::session(model().live()).isRecording.set(true);
             ModelTestAccess::session(model().live()).isTranslationPaused.set(true);
             window->setCaptionsPanelOpen(true);
         },
         "Stop Recording", "Resume", "Hide Floating Captions",
         "new-note find-in-captions toggle-inspector show-live show-all-recordings show-all-notes "
         "start-stop-recording pause-resume show-main-window toggle-floating-captions contact-support"},
        {"a paused stop finishing",
         [this] {
             // All three values are set, and finishing wins: the titles fall back to their idle
             // words, and the recording and pause items are disabled, while the captions can still
             // be searched.
             ModelTestAccess::session(model().live()).isRecording.set(true);
             ModelTestAccess::session(model().live()).isTranslationPaused.set(true);
             ModelTestAccess::session(model().live()).isFinishingRecording.set(true);
         },
         "Start Recording", "Pause", "Floating Captions",
         "new-note find-in-captions toggle-inspector show-live show-all-recordings show-all-notes "
         "show-main-window toggle-floating-captions contact-support"},
        {"restricted, idle", [this] { restrict(); }, "Start Recording", "Pause", "Floating Captions",
         "toggle-inspector show-live show-all-recordings show-all-notes show-main-window toggle-floating-captions "
         "contact-support"},
        {"restricted, recording",
         [this] {
             // A restriction takes away new notes and starting, but a recording that already runs
             // can still be paused and stopped.
             restrict();
             ModelTestAccess::session(model().live()).isRecording.set(true);
         },
         "Stop Recording", "Pause", "Floating Captions",
         "find-in-captions toggle-inspector show-live show-all-recordings show-all-notes start-stop-recording "
         "pause-resume show-main-window toggle-floating-captions contact-support"},
        {"a sheet of the window is up",
         [this] {
             ModelTestAccess::session(model().live()).isRecording.set(true);
             // The presentations are read, changed in one field and set as a whole, which keeps
             // the other fields. While the sheet is up, even the captions item is disabled.
             WorkbenchPresentations presentations = window->presentations();
             presentations.isStopConfirmationPresented = true;
             window->setPresentations(presentations);
         },
         "Stop Recording", "Pause", "Floating Captions", "show-main-window contact-support"},
        {"no focused window, captions window on screen",
         [this] {
             // The recording runs, yet the title says Start, because there is no focused window to
             // report it. The captions title now comes from the application's visibility flag, and
             // the item stays enabled through the application's own route.
             ModelTestAccess::session(model().live()).isRecording.set(true);
             windowFocused = false;
             captionsWindowVisible = true;
         },
         "Start Recording", "Pause", "Hide Floating Captions",
         "show-main-window toggle-floating-captions contact-support"},
        {"the updater cannot check", [this] { canCheckForUpdates = false; }, "Start Recording",
         "Pause", "Floating Captions",
         "open-settings quit new-note toggle-inspector show-live show-all-recordings show-all-notes start-stop-recording "
         "show-main-window toggle-floating-captions contact-support"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        settle();
        EXPECT_EQ(item("start-stop-recording").text(), s(c.recordingTitle));
        EXPECT_EQ(item("pause-resume").text(), s(c.pauseTitle));
        EXPECT_EQ(item("toggle-floating-captions").text(), s(c.captionsTitle));
        const QString expected = QString::fromUtf8(c.enabled);
        const QString enabled = enabledItems();
        if (canCheckForUpdates)
            EXPECT_EQ(enabled, s(always) + u' ' + expected);
        else
            EXPECT_EQ(enabled, expected);

        // Back to an idle, focused, unrestricted window without sheets.
        WorkbenchPresentations presentations = window->presentations();
        presentations.isStopConfirmationPresented = false;
        window->setPresentations(presentations);
        ModelTestAccess::state(model().account()).accountRestrictions.modify([](AccountRestrictionState &state) { state.clear(); });
        ModelTestAccess::session(model().live()).isFinishingRecording.set(false);
        ModelTestAccess::session(model().live()).isTranslationPaused.set(false);
        ModelTestAccess::session(model().live()).isRecording.set(false);
        window->setCaptionsPanelOpen(false);
        window->setSourceCaptionFollowing(true);
        windowFocused = true;
        captionsWindowVisible = false;
        canCheckForUpdates = true;
        settle();
    }
}

// The rows share one window and are not reset, so their order matters. The find row starts a
// recording that the jump and stop rows rely on, the next row dismisses the stop confirmation, and
// the last one gives up the focus.
TEST_F(MenuCommands, ChoosingAnItemDoesWhatItsTitleSays)
{
    auto *inspector = new QLabel(s("Inspector"));
    window->setInspector(inspector);
    // With this preference on, choosing the stop item opens a confirmation, which is what its row
    // waits for.
    session->preferences().setConfirmsBeforeStopping(true);
    settle();

    struct Case
    {
        const char *title;
        const char *id;
        std::function<void()> arrange;
        std::function<bool()> done;
        // Empty means that none of the application's routes may be taken. For rows whose check is
        // simply true, this phrase is the whole test.
        const char *route; // the application's route it takes, if any
    };
    // The live page has to be left first, or its row could pass before the item is chosen.
    const auto navigateAway = [this] {
        WorkbenchNavigation navigation = window->navigation().navigation();
        navigation.route = WorkbenchRoute::allNotes();
        window->navigation().setNavigation(navigation);
        settle();
    };
    // Returns a reference to the window's current navigation at each call, so a check that is
    // polled sees changes made after the item was triggered.
    const auto &navigation = [this]() -> const WorkbenchNavigation & { return window->navigation().navigation(); };
    const Case cases[] = {
        {"Live Translation", "show-live", navigateAway, [&] { return navigation().isShowingLivePage(); }, ""},
        {"All Recordings", "show-all-recordings", [] {},
         [&] { return navigation().route == WorkbenchRoute::allRecordings(); }, ""},
        {"All Notes", "show-all-notes", [] {}, [&] { return navigation().route == WorkbenchRoute::allNotes(); }, ""},
        {"Toggle Inspector", "toggle-inspector", [] {}, [&] { return !navigation().isInspectorPresented; }, ""},
        {"Find in Captions", "find-in-captions",
         [this] {
             // The notes row left the window on another page. The find item is disabled in an idle
             // window, so a recording is started as well.
             window->showLive();
             ModelTestAccess::session(model().live()).isRecording.set(true);
         },
         [this] { return window->isCaptionFindPresented(); }, ""},
        {"Jump to Latest Caption", "jump-to-latest-caption", [this] { window->setSourceCaptionFollowing(false); },
         [this] { return window->sourceCaptionFollowing(); }, ""},
        {"Floating Captions, through the window", "toggle-floating-captions", [] {}, [] { return true; },
         "window's captions toggle"},
        {"Stop Recording (asks first, as the preference says)", "start-stop-recording", [] {},
         [this] { return window->stopConfirmation() != nullptr; }, ""},
        {"Start Recording, signed out: the sign-in comes first", "start-stop-recording",
         [this] {
             // Rejecting closes the question from the row above without stopping anything; the
             // recording is then ended directly in the model, so the item offers a start again.
             if (QDialog *confirmation = window->stopConfirmation())
                 confirmation->reject();
             ModelTestAccess::session(model().live()).isRecording.set(false);
             settle();
         },
         [this] { return window->signInSheet() != nullptr && window->signInReason() == SignInReason::startTranslation; },
         ""},
        {"Voxtide", "show-main-window", [] {}, [] { return true; }, "show main window"},
        {"Contact Support", "contact-support", [] {}, [] { return true; }, "contact support"},
        {"Check for Updates…", "check-for-updates", [] {}, [] { return true; }, "check for updates"},
        {"Quit Voxtide", "quit", [] {}, [] { return true; }, "quit"},
        {"Floating Captions, with no main window focused", "toggle-floating-captions",
         [this] { windowFocused = false; }, [] { return true; }, "toggle captions window"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        c.arrange();
        settle();
        // Cleared after arranging, so only what the trigger itself adds is compared.
        routes.clear();
        QAction &action = item(c.id);
        // Triggering a disabled action does nothing, and the rows that only compare routes would
        // then fail with a less telling message.
        ASSERT_TRUE(action.isEnabled());
        action.trigger();
        EXPECT_TRUE(QTest::qWaitFor(c.done, 5000));
        EXPECT_EQ(routes.join(u','), s(c.route));
    }
}

TEST_F(MenuCommands, AnItemChosenAfterItsWindowLostTheFocusDoesNothing)
{
    QAction &start = item("start-stop-recording");
    ASSERT_TRUE(start.isEnabled());
    // The state the menu showed is stale; the action asks again and finds no window.
    windowFocused = false;
    // Uses the reference fetched earlier. Fetching the item again would refresh the bar and
    // disable it, and the stale state would no longer be tested.
    start.trigger();
    settle();
    // The fixture is signed out, so a start that went through would have brought up this sheet.
    EXPECT_EQ(window->signInSheet(), nullptr);
}

TEST_F(MenuCommands, ScreenshotsOfTheOpenRecordingMenu)
{
    const MenusOpenAtOnce menus;
    ModelTestAccess::session(model().live()).isRecording.set(true);
    settle();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        desktop.setAppearance(appearance);
        settle();
        QMenuBar *bar = window->menuBar();
        // Found by its position, counted from zero; the next line stops the test if the order of
        // the menus changes.
        QAction *recordingMenu = bar->actions().at(4);
        ASSERT_EQ(recordingMenu->text(), s("&Recording"));
        // Making a bar entry active opens its menu without any mouse or key event.
        bar->setActiveAction(recordingMenu);
        QMenu *menu = recordingMenu->menu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
        ASSERT_TRUE(waitForAnimations(*window)) << "the start button turning into the stop button";
        EXPECT_EQ(menu->palette().color(QPalette::WindowText), window->palette().color(QPalette::WindowText))
            << "the open menu is drawn in the window's appearance";
        EXPECT_NE(menu->palette().color(QPalette::Window), QColor(Qt::black))
            << "and stands out from a black window";

        // The window with the open menu over it, where the window system places it.
        const QRect area = QRect(QPoint(0, 0), QSize(620, 260));
        // The image has the area's size times the scale in pixels, and the ratio set on it lets
        // the painting below keep using the window's own coordinates.
        QImage image(area.size() * ScreenshotStage::scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ScreenshotStage::scale);
        // A new image holds undefined pixels, so it is cleared before anything is drawn.
        image.fill(Qt::transparent);
        window->render(&image, QPoint(), QRegion(area));
        QPainter painter(&image);
        // An open menu is a window of its own and is not part of the rendering above. Its position
        // is in screen coordinates and is mapped into the window's to land where it appears.
        menu->render(&painter, window->mapFromGlobal(menu->pos()));
        // The painter has to finish with the image before it is saved.
        painter.end();
        QDir().mkpath(ScreenshotStage::directory());
        EXPECT_TRUE(image.save(QDir(ScreenshotStage::directory())
                                   .filePath(appearance == Appearance::dark ? s("menu-bar-recording-dark.png")
                                                                            : s("menu-bar-recording-light.png"))));
        // Closed so that the next appearance opens it afresh.
        menu->hide();
        settle();
    }
}

// The item's shortcut works in the whole application, so it would fire here if the focused field
// did not claim the key first.
TEST_F(MenuCommands, JumpToLatestByItsKeyLeavesAFocusedTextFieldItsKey)
{
    auto *page = new QWidget;
    auto *field = new QLineEdit(s("Entropy"), page);
    window->setRoutePage(WorkbenchRoute::Kind::live, page);
    ModelTestAccess::session(model().live()).isRecording.set(true);
    settle();
    window->activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 5000));
    // Following is turned off so that the item is enabled and its effect can be seen.
    window->setSourceCaptionFollowing(false);
    settle();
    // Rules out that the key is ignored below merely because the item is disabled.
    ASSERT_TRUE(item("jump-to-latest-caption").isEnabled());

    // Ctrl+Down in the field: the menu item's key, which moves the caret to the end there.
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Down, Qt::ControlModifier);
    // The caret goes from 0 to 7, the length of "Entropy".
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    EXPECT_FALSE(window->sourceCaptionFollowing());

    // Chosen from the menu, the item makes the captions follow.
    item("jump-to-latest-caption").trigger();
    EXPECT_TRUE(window->sourceCaptionFollowing());
}

TEST_F(MenuCommands, TheEditMenusTextItemsActOnTheFocusedFieldWhenTheyCan)
{
    auto *page = new QWidget;
    auto *line = new QLineEdit(page);
    auto *password = new QLineEdit(s("secret"), page);
    password->setEchoMode(QLineEdit::Password);
    auto *notes = new QTextEdit(page);
    auto *readOnly = new QPlainTextEdit(s("Read me"), page);
    readOnly->setReadOnly(true);
    window->setRoutePage(WorkbenchRoute::Kind::live, page);
    settle();
    window->activateWindow();
    QGuiApplication::clipboard()->setText(s("pasted"));

    // Waits until the field really has the focus, since the edit items take their target and their
    // enabled state from the focused widget.
    const auto focus = [&](QWidget *field) {
        field->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 5000));
    };
    // Looks up each item afresh, so the list reflects the focus, selection and clipboard of this
    // moment.
    const auto enabledEdits = [&] {
        QStringList enabled;
        for (const char *id : {"undo", "redo", "cut", "copy", "paste", "select-all"})
            if (item(id).isEnabled())
                enabled.append(s(id));
        return enabled.join(u' ');
    };

    // Nothing to act on outside a text field.
    window->setFocus();
    settle();
    EXPECT_EQ(enabledEdits(), QString());

    // An empty field takes a paste; then the text can be undone, selected, copied and cut.
    focus(line);
    EXPECT_EQ(enabledEdits(), s("paste"));
    item("paste").trigger();
    EXPECT_EQ(line->text(), s("pasted"));
    // The pasted text is not selected, so cut and copy stay disabled until everything is selected
    // below.
    EXPECT_EQ(enabledEdits(), s("undo paste select-all"));
    item("select-all").trigger();
    EXPECT_EQ(line->selectedText(), s("pasted"));
    EXPECT_EQ(enabledEdits(), s("undo cut copy paste select-all"));
    // Emptied so that the text found in the clipboard after the cut can only have come from the
    // cut.
    QGuiApplication::clipboard()->clear();
    item("cut").trigger();
    EXPECT_EQ(line->text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), s("pasted"));
    item("undo").trigger();
    EXPECT_EQ(line->text(), s("pasted"));
    EXPECT_TRUE(item("redo").isEnabled());
    item("redo").trigger();
    EXPECT_EQ(line->text(), QString());

    // A password lets nothing out, even selected.
    focus(password);
    password->selectAll();
    EXPECT_EQ(enabledEdits(), s("paste select-all"));
    // Triggered although disabled: the clipboard keeps the text of the earlier cut instead of
    // receiving the password.
    item("copy").trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), s("pasted"));

    // A rich text field, and a read-only one that can only be selected and copied.
    focus(notes);
    item("paste").trigger();
    EXPECT_EQ(notes->toPlainText(), s("pasted"));
    focus(readOnly);
    // Copy needs a selection, and undo, cut and paste would change the text, so only selecting is
    // left.
    EXPECT_EQ(enabledEdits(), s("select-all"));
    item("select-all").trigger();
    EXPECT_EQ(enabledEdits(), s("copy select-all"));
    item("copy").trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), s("Read me"));
    item("paste").trigger();
    EXPECT_EQ(readOnly->toPlainText(), s("Read me")) << "a disabled item does nothing, also when triggered";
}
