// The library rows' context menus in a main window of fakes: each menu's entries per kind and
// state (read from the menu built for a small fixture), what its entries start (a note's move
// reaching the model, the deletion confirmations and the rename sheet), the confirmations'
// texts and keys, the menu key and Shift+F10 on a row, and the notes panel's Move note menu.
// Screenshots of each menu open and each dialog, light and dark.
#include "kit/BorderlessButton.h"
#include "kit/ConfirmationDialog.h"
#include "kit/MenuPalette.h"
#include "kit/PlainTextLabel.h"
#include "kit/WorkbenchButton.h"
#include "library/ExportReadySheet.h"
#include "library/LibraryConfirmationDialog.h"
#include "library/LibraryListModel.h"
#include "library/LibraryListView.h"
#include "library/LibraryPage.h"
#include "library/LibraryRowActions.h"
#include "library/LibraryRowMenus.h"
#include "library/WorkbenchLibraryState.h"
#include "notes/NotePage.h"
#include "notes/NotesPanel.h"
#include "notes/WorkbenchNotesState.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/RecordingRenameSheet.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "shell/LibraryItemConfirmations.h"
#include "support/AccessibleMenus.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>

namespace {

using namespace WorkbenchWindowTest;

// Checks the row menus at two levels. Some tests build a menu directly from inputs and compare its
// one-line description; others put a small library into the window's model, show a list page, open
// a menu by an event and follow the triggered entry to a dialog, a sheet or a changed list. The
// window tests depend on an order: the initial load ends, fillLibrary sets the state, go shows the
// page, and then a row can be found and clicked. Changes made through the window are mostly
// followed by settle() or a wait before the result is read.
Recording menuRecording(const char *id, const char *title, std::optional<const char *> course = std::nullopt,
                        std::optional<const char *> notebook = std::nullopt)
{
    Recording recording;
    recording.id = s(id);
    recording.ownerId = s("local-user");
    recording.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 30));
    // 3,125,000 ms is 52 minutes and 5 seconds. Like the fixed creation date, it keeps the row the
    // same on every run, so screenshots can be compared.
    recording.durationMs = 3'125'000;
    recording.sourceLanguage = LanguageCode::english;
    recording.targetLanguages = {LanguageCode::spanish};
    recording.title = QString::fromUtf8(title);
    // Without a course or notebook the fields stay unset. The menu tests rely on this: a recording
    // in no course gets no "Remove from Course", and one in a course but no notebook has "No
    // Notebook" disabled.
    if (course)
        recording.courseSpaceId = s(*course);
    if (notebook)
        recording.notebookId = s(*notebook);
    return recording;
}

// A note is given both a course and a notebook here, unlike a recording, where both are optional.
// Neither has to be listed: "n2" below names the notebook "essays", which the fixture does not
// have.
Note menuNote(const char *id, const char *title, const char *course, const char *notebook)
{
    Note note;
    note.id = s(id);
    note.ownerId = s("local-user");
    note.courseSpaceId = s(course);
    note.notebookId = s(notebook);
    note.createdAt = QDateTime(QDate(2026, 3, 6), QTime(10, 0));
    note.updatedAt = note.createdAt;
    note.title = QString::fromUtf8(title);
    note.plainText = s("Water moves across the membrane.");
    note.document = RichTextDocument::withBlocks(RichTextDocument::emptyBlocks());
    return note;
}

RemoteCourseSpace menuCourse(const char *id, const char *name)
{
    RemoteCourseSpace course;
    course.id = s(id);
    course.name = QString::fromUtf8(name);
    return course;
}

RemoteNotebook menuNotebook(const char *id, const char *course, const char *name)
{
    RemoteNotebook notebook;
    notebook.id = s(id);
    notebook.courseSpaceId = s(course);
    notebook.name = QString::fromUtf8(name);
    return notebook;
}

// The order here is the order of the entries under "Move to", so swapping the two changes the
// expected menu texts.
const std::vector<RemoteCourseSpace> courses{menuCourse("bio", "Biology"), menuCourse("hist", "History")};
// "hist" has no key on purpose. A course with notebooks becomes a submenu, as Biology does, while
// History stays a plain entry that moves the recording to the course itself.
const QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse{
    {s("bio"), {menuNotebook("week1", "bio", "Week 1"), menuNotebook("week2", "bio", "Week 2")}},
};

// A menu as one line: entries joined with ", ", "—" for a divider, " (off)" after a
// disabled entry, a submenu's entries in brackets after its title.
QString describe(const QMenu &menu)
{
    QStringList entries;
    // Separators are handled first because they have no title of their own to print. A submenu is
    // described by the same function, so nesting of any depth comes out as brackets within
    // brackets.
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            entries << s("—");
            continue;
        }
        QString entry = action->text();
        // The mark goes before the brackets, so a disabled submenu without entries reads "Move to
        // (off) []". An enabled one that nothing has filled reads "Export []".
        if (!action->isEnabled())
            entry += s(" (off)");
        if (const QMenu *submenu = action->menu())
            entry += s(" [") + describe(*submenu) + s("]");
        entries << entry;
    }
    return entries.join(s(", "));
}

// What a recording's "Export" submenu holds when the window fills it.
const QString exportEntries =
    s("Markdown, HTML, PDF, JSON, —, Original audio, —, Copy transcript, Copy as Markdown");

// Helpers for the window tests. The page and its rows are looked up anew on each call and not
// kept, so a test can change the route between two calls without holding a page that is no longer
// shown.
class LibraryRowMenusView : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal assertion in the base class returns only from the base SetUp. Without this check
        // the code below would go on to use a window that may not exist.
        if (HasFatalFailure())
            return;
        // The fixture's lists are set after the initial load has finished, so that the load is not
        // still under way when fillLibrary writes over the state.
        ASSERT_TRUE(waitUntil([&] { return window->hasCompletedInitialLoad(); }));
        settle();
    }

    // Writes straight into the observable state of the library, recordings and notes, without
    // asking a server for any of it. Call it before go(), so the page shown has rows to find.
    void fillLibrary()
    {
        WorkbenchLibraryState &library = ModelTestAccess::state(model().library());
        library.courseSpaces.set(courses);
        library.notebooksByCourse.set(notebooksByCourse);
        // The trash alone is not enough for "Move to Recently Deleted…": the recording must also
        // be in the cloud. The window of fakes has no account, so its rows still end in "Delete…".
        library.supportsRecordingTrash.set(true);
        ModelTestAccess::state(model().recordings()).recordings.set({
            menuRecording("r1", "Cell membranes and transport", "bio", "week1"),
            menuRecording("r2", "Mitosis review"),
        });
        // The notes' current course is "bio", while "n2" belongs to "hist". Having one note from
        // each lets the tests work on the all notes page with a note outside the current course.
        ModelTestAccess::state(model().notes()).courseSpaceID.set(s("bio"));
        ModelTestAccess::state(model().notes()).notes.set({
            menuNote("n1", "Osmosis summary", "bio", "week1"),
            menuNote("n2", "Congress of Vienna", "hist", "essays"),
        });
        settle();
    }

    // Starts from a fresh navigation rather than the current one, so an open detail, a search or a
    // selection left by an earlier step does not carry over to the new route.
    void go(WorkbenchRoute route)
    {
        WorkbenchNavigation navigation;
        navigation.route = std::move(route);
        window->navigation().setNavigation(navigation);
        settle();
    }

    // Valid only while a library page is shown. The refresh brings the rows up to date with the
    // state before a caller measures or clicks them, so a test need not wait for a delayed update.
    LibraryPage &page()
    {
        auto *shown = qobject_cast<LibraryPage *>(window->currentPage());
        EXPECT_NE(shown, nullptr);
        shown->refreshNow();
        return *shown;
    }

    QAbstractItemView &rows() { return *page().list()->rows(); }

    // The rectangle is in the viewport's coordinates, which is why the callers map through the
    // viewport and not the page. A detail that is not listed fails the test and falls back to row
    // 0; a fatal assertion cannot be used in a function that returns a value.
    QRect rowRect(const WorkbenchDetail &detail)
    {
        const std::optional<int> row = page().list()->model().rowOf(detail);
        EXPECT_TRUE(row.has_value());
        return rows().visualRect(page().list()->model().index(row.value_or(0)));
    }

    // A right-click on the row (near its start, else in its middle); the menu it opens.
    QMenu *rightClick(const WorkbenchDetail &detail, bool nearStart = false)
    {
        const QRect row = rowRect(detail);
        const QPoint at = nearStart ? QPoint(row.left() + 24, row.center().y()) : row.center();
        // The event carries the point twice: the local one tells which row was hit, the global one
        // is a place on the screen. It goes to the viewport, because that is the widget a real
        // right-click on a row would reach.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(rows().viewport(), &event);
        settle();
        // Null when no menu opened, so tests that go on to use the menu assert on it first.
        return window->libraryRowActions().rowMenu();
    }

    LibraryItemConfirmations &confirmations() { return window->libraryItemConfirmations(); }
    LibraryRowActions &actions() { return window->libraryRowActions(); }

    // The texts a dialog shows, in the shape the flow gives them.
    static LibraryConfirmationTexts textsOf(const ConfirmationDialog &dialog)
    {
        LibraryConfirmationTexts texts{dialog.title(), dialog.message()->text(), {}};
        // The role is read from the object name, not from the text: the button named
        // "confirmation-cancel" is the cancel one and any other counts as destructive. Comparing
        // the result with the expected texts therefore checks the names and the order of the
        // buttons as well.
        for (const WorkbenchButton *button : dialog.buttons())
            texts.buttons.push_back({button->text(), button->objectName() == s("confirmation-cancel")
                                                         ? LibraryConfirmationTexts::Button::Role::cancel
                                                         : LibraryConfirmationTexts::Button::Role::destructive});
        return texts;
    }

    // Opens `submenu` beside its entry of the open `menu`, as hovering the entry does.
    static void openBeside(QMenu &menu, QMenu &submenu)
    {
        // Pending events are run first so the menu has its final size and place. The entry's
        // geometry is read from them, and a submenu placed too early would open in the wrong spot.
        QApplication::processEvents();
        const QRect entry = menu.actionGeometry(submenu.menuAction());
        // The left edge of the submenu meets the right edge of the menu, and its top is level with
        // the entry. For a menu 200 wide and an entry at 60, that is the point (200, 60) in the
        // menu.
        submenu.popup(menu.mapToGlobal(QPoint(menu.width(), entry.top())));
        QApplication::processEvents();
    }

};

// --- the menus' entries ----------------------------------------------------------------------

TEST_F(LibraryRowMenusView, ARecordingsMenuFollowsItsPlaceTheCloudTheTrashAndTheLiveSession)
{
    // One row of the table: the recording, the conditions that shape its menu, and the menu
    // expected as one line. Trash and cloud are separate because "Move to" and the wording of the
    // deletion need both.
    struct Case
    {
        const char *name;
        Recording recording;
        bool trash;
        bool cloud;
        bool active;
        std::optional<QString> blockReason;
        bool noCourses;
        const char *menu;
    };
    // The disabled entry under "Move to" marks where the recording is now. In Biology's Week 1
    // that is "Week 1 (off)"; in History, which has no notebooks, the course entry itself is off.
    // While being recorded it loses "Move to" altogether, but keeps its deletion entry, disabled.
    const Case cases[] = {
        {"cloud, in a notebook", menuRecording("r", "T", "bio", "week1"), true, true, false, {}, false,
         "Rename…, Export [], —, Move to [Biology [No Notebook, —, Week 1 (off), Week 2], History, —, Remove from Course], "
         "Move to Recently Deleted…"},
        {"cloud, in a course without notebooks", menuRecording("r", "T", "hist"), true, true, false, {}, false,
         "Rename…, Export [], —, Move to [Biology [No Notebook, —, Week 1, Week 2], History (off), —, Remove from Course], "
         "Move to Recently Deleted…"},
        {"cloud, in a course and no notebook", menuRecording("r", "T", "bio"), true, true, false, {}, false,
         "Rename…, Export [], —, Move to [Biology [No Notebook (off), —, Week 1, Week 2], History, —, Remove from Course], "
         "Move to Recently Deleted…"},
        {"cloud, in no course", menuRecording("r", "T"), true, true, false, {}, false,
         "Rename…, Export [], —, Move to [Biology [No Notebook, —, Week 1, Week 2], History], Move to Recently Deleted…"},
        {"cloud, no courses at all", menuRecording("r", "T"), true, true, false, {}, true,
         "Rename…, Export [], —, Move to (off) [], Move to Recently Deleted…"},
        {"being recorded", menuRecording("r", "T", "bio"), true, true, true, {}, false,
         "Rename… (off), Export [], —, Move to Recently Deleted… (off)"},
        {"only on this device", menuRecording("r", "T", "bio"), true, false, false, {}, false, "Rename…, Export [], —, Delete…"},
        {"no recording trash", menuRecording("r", "T", "bio"), false, true, false, {}, false, "Rename…, Export [], —, Delete…"},
        {"a rename blocked", menuRecording("r", "T"), false, false, false, s("Wait for the upload"), false,
         "Rename… (off), Export [], —, Delete…"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // When the case is not active, the live session belongs to "other" rather than to nobody.
        // This shows that a session recording something else leaves this row's entries enabled.
        RecordingRowMenuInputs inputs{c.recording,
                                      c.trash,
                                      c.cloud,
                                      c.active ? std::optional<QString>(c.recording.id) : s("other"),
                                      c.blockReason,
                                      c.noCourses ? std::vector<RemoteCourseSpace>{} : courses,
                                      c.noCourses ? QHash<QString, std::vector<RemoteNotebook>>{} : notebooksByCourse};
        // No callbacks are given, as nothing is triggered here. That is also why "Export" is empty
        // in the expected texts: its entries come from the window, which these menus are built
        // without.
        const std::unique_ptr<QMenu> menu = recordingRowMenu(inputs, {}, Qt::black);
        EXPECT_EQ(describe(*menu), QString::fromUtf8(c.menu));
        // A blocked rename stays in the menu as its first entry, disabled, with the reason as its
        // tooltip.
        if (c.blockReason) {
            EXPECT_EQ(menu->actions().front()->toolTip(), *c.blockReason);
        }
    }
}

TEST_F(LibraryRowMenusView, ARecordingsMoveEntriesNameTheirDestination)
{
    using Destination = std::pair<std::optional<QString>, std::optional<QString>>;
    // Course first, then notebook. The list is declared before the menu because the menu's
    // callback holds a reference to it.
    std::vector<Destination> moves;
    // The recording starts in History, so all of Biology's entries are enabled. A disabled action
    // ignores trigger(), and the current place would then report no move.
    RecordingRowMenuInputs inputs{menuRecording("r", "T", "hist"), true, true, std::nullopt, std::nullopt,
                                  courses, notebooksByCourse};
    const std::unique_ptr<QMenu> menu = recordingRowMenu(
        inputs, {{}, [&](std::optional<QString> c, std::optional<QString> n) { moves.emplace_back(c, n); }, {}, {}},
        Qt::black);
    QMenu &moveTo = *entryTitled(*menu, s("Move to"))->menu();
    QMenu &biology = *entryTitled(moveTo, s("Biology"))->menu();
    // The three choices differ in what is left out. "No Notebook" keeps the course and gives no
    // notebook, "Week 2" gives both, and "Remove from Course" gives neither.
    entryTitled(biology, s("No Notebook"))->trigger();
    entryTitled(biology, s("Week 2"))->trigger();
    entryTitled(moveTo, s("Remove from Course"))->trigger();
    EXPECT_EQ(moves, (std::vector<Destination>{{s("bio"), std::nullopt},
                                               {s("bio"), s("week2")},
                                               {std::nullopt, std::nullopt}}));
}

// The menu decides by the number of candidates it is handed. With one notebook the note has
// nowhere else to go, so both "Move to" and the divider after it are left out.
TEST_F(LibraryRowMenusView, ANoteMovesOnlyWithinItsCourseAndOnlyWhenItHasTwoNotebooks)
{
    const RemoteNotebook only = menuNotebook("solo", "one", "Only");
    struct Case
    {
        const char *name;
        std::vector<RemoteNotebook> candidates;
        const char *menu;
    };
    const Case cases[] = {
        {"two notebooks", notebooksByCourse.value(s("bio")), "Move to [Week 1 (off), Week 2], —, Delete Note…"},
        {"one notebook", {only}, "Delete Note…"},
        {"none", {}, "Delete Note…"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMenu> menu = noteRowMenu(menuNote("n", "T", "bio", "week1"), c.candidates, {}, {}, Qt::black);
        EXPECT_EQ(describe(*menu), QString::fromUtf8(c.menu));
    }
}

// --- what the entries start --------------------------------------------------------------------

TEST_F(LibraryRowMenusView, AMoveChosenInANotesMenuReachesTheModel)
{
    fillLibrary();
    go(WorkbenchRoute::allNotes());
    QMenu *menu = rightClick(WorkbenchDetail::note(s("n1")));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(describe(*menu), s("Move to [Week 1 (off), Week 2], —, Delete Note…"));
    entryTitled(*entryTitled(*menu, s("Move to"))->menu(), s("Week 2"))->trigger();
    // Looks the note up again on each call, since a move replaces what the state holds. An empty
    // result means the note is no longer listed, which the failure message below tells apart from
    // a note still in its old notebook.
    const auto notebookOfN1 = [&] {
        for (const Note &note : model().notes().state().notes.get())
            if (note.id == s("n1"))
                return std::optional<QString>(note.notebookId);
        return std::optional<QString>();
    };
    // The move does not have to be finished when trigger() returns, so the new place is waited
    // for. On a timeout the message shows the notebook reached and the banner's error, if there is
    // one.
    EXPECT_TRUE(waitUntil([&] { return notebookOfN1() == s("week2"); }))
        << notebookOfN1().value_or(s("gone")).toStdString() << " "
        << model().account().banner().bannerError.get().value_or(s("no banner")).toStdString();
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
    // Triggering an action from code does not close the menu as a click on it would, so the test
    // closes it and then waits for the window to let go of it.
    menu->close();
    EXPECT_TRUE(waitUntil([&] { return actions().rowMenu() == nullptr; })) << "the menu goes once it closed";
}

TEST_F(LibraryRowMenusView, TheMenuKeyAndShiftF10OpenTheSelectedRowsMenu)
{
    fillLibrary();
    go(WorkbenchRoute::allRecordings());
    // Neither key points at a place with the mouse, so the row has to come from the selection. The
    // second row is chosen so that a menu opened for the first row would fail the position check
    // below.
    page().list()->setSelection(WorkbenchDetail::recording(s("r2")));
    rows().setFocus();
    for (const bool menuKey : {true, false}) {
        SCOPED_TRACE(menuKey ? "the menu key" : "Shift+F10");
        if (menuKey) {
            // What the window system makes of the menu key.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
            QCoreApplication::sendEvent(rows().viewport(), &event);
        } else {
            QTest::keyClick(&rows(), Qt::Key_F10, Qt::ShiftModifier);
        }
        settle();
        QMenu *menu = actions().rowMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        // Opened through the window, "Export" has its entries, unlike in the menus built directly
        // above. The deletion reads "Delete…" because the recording is not in the cloud.
        EXPECT_EQ(describe(*menu), s("Rename…, Export [") + exportEntries + s("], —, Delete…"));
        // A screen reader finds it under the page, its first entry named.
        QAccessibleInterface *read = openMenuUnder(&page());
        ASSERT_NE(read, nullptr);
        ASSERT_GT(read->childCount(), 0);
        EXPECT_EQ(read->child(0)->text(QAccessible::Name), s("Rename…"));
        // It opens over the row it is for.
        EXPECT_TRUE(rowRect(WorkbenchDetail::recording(s("r2"))).contains(rows().viewport()->mapFromGlobal(menu->pos())));
        // The first menu must be gone before the next pass. Otherwise rowMenu() could return it
        // again and Shift+F10 would seem to work without opening anything.
        menu->close();
        settle();
    }
}

TEST_F(LibraryRowMenusView, ARowsExportActsOnItsRecordingAndEndsInTheExportSheet)
{
    fillLibrary();
    go(WorkbenchRoute::allRecordings());
    QMenu *menu = rightClick(WorkbenchDetail::recording(s("r2")));
    ASSERT_NE(menu, nullptr);
    // The row is exported without being opened first, so the sheet can only have got its recording
    // from the menu.
    QAction *exportEntry = entryTitled(*menu, s("Export"));
    ASSERT_NE(exportEntry, nullptr);
    EXPECT_TRUE(exportEntry->isEnabled());
    EXPECT_FALSE(exportEntry->icon().isNull());
    // The fixture's recordings have no audio on this device: the sheet says so.
    entryTitled(*exportEntry->menu(), s("Original audio"))->trigger();
    settle();
    ExportReadySheet *sheet = window->exportReadySheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->failureLabel()->text(), s("The local audio file is unavailable"));
    // The flag follows the sheet: set while it is shown, even when it reports a failure, and
    // cleared once "Done" closes it.
    EXPECT_TRUE(window->presentations().isExportSharePresented);
    sheet->doneButton()->click();
    settle();
    EXPECT_FALSE(window->presentations().isExportSharePresented);
}

TEST_F(LibraryRowMenusView, TheRecordingsDeletionIsConfirmedAndEscapeRunsNothing)
{
    fillLibrary();
    go(WorkbenchRoute::allRecordings());
    // Reads the list at the time of the call, so the same check serves before the deletion and
    // while waiting for it.
    const auto listed = [&](const char *id) {
        const std::vector<Recording> &list = model().recordings().state().recordings.get();
        return std::ranges::any_of(list, [&](const Recording &r) { return r.id == s(id); });
    };
    // Goes through the menu each time, because Escape ends the first dialog and a new one has to
    // be asked for. The result is null if no dialog opened.
    const auto askToDelete = [&] {
        QMenu *menu = rightClick(WorkbenchDetail::recording(s("r2")));
        entryTitled(*menu, s("Delete…"))->trigger();
        settle();
        return actions().recordingDeletionDialog();
    };

    ConfirmationDialog *dialog = askToDelete();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(window->presentations().recordingPendingDeletion);
    // Not in the cloud (the window of fakes has no account): this device only.
    EXPECT_EQ(textsOf(*dialog), recordingDeletionTexts(true, false));
    EXPECT_EQ(dialog->focusWidget(), dialog->buttons().back()) << "Cancel holds the keyboard";
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    // Cancelling has to clear three things together: the recording waiting for an answer, the
    // dialog, and the window's flag. One left behind would mean the question still counted as
    // open.
    EXPECT_EQ(confirmations().recordingPendingDeletion(), std::nullopt);
    EXPECT_EQ(actions().recordingDeletionDialog(), nullptr);
    EXPECT_FALSE(window->presentations().recordingPendingDeletion);
    EXPECT_TRUE(listed("r2"));

    // Asking a second time shows that a cancelled deletion leaves the flow ready to start again.
    // The confirming button comes first in the dialog and Cancel last.
    dialog = askToDelete();
    ASSERT_NE(dialog, nullptr);
    dialog->buttons().front()->click();
    settle();
    EXPECT_EQ(confirmations().recordingPendingDeletion(), std::nullopt);
    // The recording leaves the list some time after the click, so it is waited for. "r1" must
    // still be there, which shows that only the chosen recording was deleted.
    EXPECT_TRUE(waitUntil([&] { return !listed("r2"); }));
    EXPECT_TRUE(listed("r1"));
}

TEST_F(LibraryRowMenusView, TheNotesDeletionIsConfirmedAndEscapeRunsNothing)
{
    // The note deleted is "n2", which is not in the notes' current course, so the deletion has to
    // work from the row's own note and not from the course being shown.
    fillLibrary();
    go(WorkbenchRoute::allNotes());
    const auto listed = [&](const char *id) {
        const std::vector<Note> &notes = model().notes().state().notes.get();
        return std::ranges::any_of(notes, [&](const Note &n) { return n.id == s(id); });
    };
    const auto askToDelete = [&] {
        entryTitled(*rightClick(WorkbenchDetail::note(s("n2"))), s("Delete Note…"))->trigger();
        settle();
        return actions().noteDeletionDialog();
    };

    ConfirmationDialog *dialog = askToDelete();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(textsOf(*dialog), noteDeletionTexts());
    EXPECT_TRUE(window->presentations().notePendingDeletion);
    // Escape must leave the note in the list. The later click on the first button is then the only
    // thing that can have removed it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_EQ(confirmations().notePendingDeletion(), std::nullopt);
    EXPECT_EQ(actions().noteDeletionDialog(), nullptr);
    EXPECT_TRUE(listed("n2"));

    dialog = askToDelete();
    ASSERT_NE(dialog, nullptr);
    dialog->buttons().front()->click();
    // Waits for the note to go, then checks that no error was raised on the way and that the other
    // note is untouched.
    EXPECT_TRUE(waitUntil([&] { return !listed("n2"); }));
    EXPECT_EQ(model().account().banner().bannerError.get(), std::nullopt);
    EXPECT_TRUE(listed("n1"));
}

TEST_F(LibraryRowMenusView, RenameOpensTheRecordingsRenameSheetWithItsTitle)
{
    fillLibrary();
    go(WorkbenchRoute::allRecordings());
    entryTitled(*rightClick(WorkbenchDetail::recording(s("r1"))), s("Rename…"))->trigger();
    settle();
    RecordingRenameSheet *sheet = actions().renameSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->field()->text(), s("Cell membranes and transport"));
    // The first field is empty for a recording and holds a kind for a course or notebook. It
    // decides whether this sheet is used, as the last check of the test shows.
    EXPECT_EQ(confirmations().libraryRenameTarget(),
              (LibraryRenameTarget{std::nullopt, s("r1"), s("Cell membranes and transport")}));
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_EQ(confirmations().libraryRenameTarget(), std::nullopt);
    EXPECT_EQ(actions().renameSheet(), nullptr);

    // A course's or notebook's rename is the sidebar's, in place: no sheet here.
    confirmations().renameRecording({LibraryContainerKind::courseSpace, s("bio"), s("Biology")}, s("Zoology"));
    // The target now names a course, so no sheet may appear even though a rename is under way.
    settle();
    EXPECT_EQ(actions().renameSheet(), nullptr);
}

// --- the notes panel ------------------------------------------------------------------------------

TEST_F(LibraryRowMenusView, TheNotesPanelsMoveNoteMenuListsTheCurrentCoursesNotebooks)
{
    MenusOpenAtOnce menus;
    fillLibrary();
    NotesPanel &panel = *window->notePage()->panel();
    // Without a selected note there is nothing to move.
    panel.refresh();
    // Asks whether the button would show if the panel did. The all notes list is not a note's
    // page, so plain isVisible() could be false merely because the panel is off screen.
    EXPECT_FALSE(panel.moveNoteButton()->isVisibleTo(&panel));

    // The panel reads the notebooks of the current course from this list and not from the map by
    // course that fillLibrary sets, so it has to be filled separately.
    ModelTestAccess::state(model().library()).notebooks.set(notebooksByCourse.value(s("bio")));
    ModelTestAccess::state(model().notes()).notebookID.set(s("week1"));
    ModelTestAccess::state(model().notes()).selectedNoteID.set(s("n1"));
    WorkbenchNavigation navigation;
    navigation.route = WorkbenchRoute::allNotes();
    // The note must be in the path as well as selected: this brings its page on screen, and the
    // button can then be tested with isVisible() and take the keyboard.
    navigation.path = {WorkbenchDetail::note(s("n1"))};
    window->navigation().setNavigation(navigation);
    settle();
    panel.refresh();
    ASSERT_TRUE(panel.moveNoteButton()->isVisible());
    EXPECT_EQ(panel.moveNoteButton()->accessibleName(), s("Move note"));
    // Unlike in the row's menu, the current notebook is not disabled here. It is checked instead,
    // and the description does not show check marks, so those are tested on the actions.
    EXPECT_EQ(describe(*panel.moveNoteMenu()), s("Week 1, Week 2"));
    EXPECT_TRUE(panel.moveNoteMenu()->actions().at(0)->isChecked());
    EXPECT_FALSE(panel.moveNoteMenu()->actions().at(1)->isChecked());

    panel.moveNoteButton()->setFocus();
    QTest::keyClick(panel.moveNoteButton(), Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return panel.moveNoteMenu()->isVisible(); }));
    QAccessibleInterface *read = openMenuUnder(&panel);
    ASSERT_NE(read, nullptr) << "the open menu is read under the panel";
    EXPECT_EQ(read->childCount(), 2);
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        shootMenus(s("notes-panel-move-note-menu"), appearance, {panel.moveNoteMenu()});
    // The first Down lands on "Week 1", the second on "Week 2", and Return chooses it. One press
    // fewer would choose the notebook the note is already in, and the wait below would time out.
    QTest::keyClick(panel.moveNoteMenu(), Qt::Key_Down);
    QTest::keyClick(panel.moveNoteMenu(), Qt::Key_Down);
    QTest::keyClick(panel.moveNoteMenu(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<Note> selected = model().notes().selectedNote();
        return selected && selected->notebookId == s("week2");
    }));

    // The note stays selected, so the button can only disappear because there are no notebooks
    // left to move to.
    ModelTestAccess::state(model().library()).notebooks.set({});
    settle();
    panel.refresh();
    EXPECT_FALSE(panel.moveNoteButton()->isVisibleTo(&panel));
}

// --- screenshots ------------------------------------------------------------------------------------

TEST_F(LibraryRowMenusView, Screenshots)
{
    MenusOpenAtOnce menus;
    // A fixed size keeps the screenshots alike from run to run and has to be set before the row's
    // position is measured.
    window->resize(1180, 760);
    fillLibrary();
    go(WorkbenchRoute::allRecordings());
    const QRect first = rowRect(WorkbenchDetail::recording(s("r1")));
    // Near the row's start: the offscreen screen is narrower than the window, and a menu
    // that would leave it is moved back over its parent.
    const QPoint at = rows().viewport()->mapToGlobal(QPoint(first.left() + 24, first.center().y()));

    // A cloud recording's menu, built as the window builds it for one, with "Move to" and a
    // course's notebooks open.
    RecordingRowMenuInputs inputs{menuRecording("r1", "Cell membranes and transport", "bio", "week1"),
                                  true, true, std::nullopt, std::nullopt, courses, notebooksByCourse};
    // The menu is built anew for each appearance, after the change has settled, because its
    // colours are read from the window's environment when it is built.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        desktop.setAppearance(appearance);
        settle();
        const std::unique_ptr<QMenu> menu = recordingRowMenu(
            inputs, {}, ViewEnvironment::of(window.get()).labelColor(ViewEnvironment::LabelLevel::primary));
        // setParent() with a parent alone would clear the window flags and turn the menu into a
        // plain child widget. Passing its own flags keeps it a popup. The unique pointer still
        // deletes it at the end of each pass, before the window goes.
        menu->setParent(window.get(), menu->windowFlags());
        setMenuPalette(*menu, menuPalette(ViewEnvironment::of(window.get())));
        menu->popup(at);
        QMenu *moveTo = entryTitled(*menu, s("Move to"))->menu();
        // Opened from the outside in, because each submenu is placed by the geometry of the menu
        // it belongs to, which must be on screen by then.
        openBeside(*menu, *moveTo);
        openBeside(*moveTo, *entryTitled(*moveTo, s("Biology"))->menu());
        QMenu *biology = entryTitled(*moveTo, s("Biology"))->menu();
        shootMenus(s("library-recording-row-menu"), appearance, {menu.get(), moveTo, biology});
        // Closed in the opposite order, innermost first, so no submenu is left open without its
        // parent.
        biology->close();
        moveTo->close();
        menu->close();
    }

    // A recording only on this device, as its row's right-click opens it.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        desktop.setAppearance(appearance);
        settle();
        // Here the window builds the menu, so it is opened again after each change of appearance.
        // The previous one is closed and settled first, or it could be returned in place of the
        // new one.
        QMenu *menu = rightClick(WorkbenchDetail::recording(s("r2")), true);
        ASSERT_NE(menu, nullptr);
        shootMenus(s("library-local-recording-row-menu"), appearance, {menu});
        menu->close();
        settle();
    }

    go(WorkbenchRoute::allNotes());
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        desktop.setAppearance(appearance);
        settle();
        QMenu *menu = rightClick(WorkbenchDetail::note(s("n1")), true);
        ASSERT_NE(menu, nullptr);
        QMenu *moveTo = entryTitled(*menu, s("Move to"))->menu();
        openBeside(*menu, *moveTo);
        shootMenus(s("library-note-row-menu"), appearance, {menu, moveTo});
        moveTo->close();
        menu->close();
        settle();
    }

    // Each confirmation, and the rename sheet.
    struct Dialog
    {
        const char *name;
        LibraryConfirmationTexts texts;
    };
    // The first four cover both answers to each of two questions: whether there is a recording
    // trash, and whether the recording is in the cloud. They are built from their texts because a
    // window without an account cannot reach the cloud ones through its menus.
    const Dialog dialogs[] = {
        {"library-recording-deletion-trash-cloud", recordingDeletionTexts(true, true)},
        {"library-recording-deletion-trash-local", recordingDeletionTexts(true, false)},
        {"library-recording-deletion-cloud", recordingDeletionTexts(false, true)},
        {"library-recording-deletion-local", recordingDeletionTexts(false, false)},
        {"library-note-deletion", noteDeletionTexts()},
    };
    for (const Dialog &d : dialogs) {
        const std::unique_ptr<ConfirmationDialog> dialog(libraryConfirmation(*window, d.texts));
        // open() returns at once and leaves the dialog showing, where exec() would hold the test
        // until someone answered. The settling after it gives the buttons and the height their
        // final sizes before they are measured.
        dialog->open();
        settle();
        // Every button is read whole.
        for (const WorkbenchButton *button : dialog->buttons())
            EXPECT_GE(button->width(), button->sizeHint().width()) << d.name << " " << button->text().toStdString();
        // As tall as its texts and buttons need, so no gap opens above the title or under it.
        EXPECT_EQ(dialog->height(), dialog->layout()->totalHeightForWidth(dialog->width())) << d.name;
        for (const Appearance appearance : {Appearance::light, Appearance::dark})
            shoot(s(d.name), appearance, dialog.get());
        // Dismissed before the next one is opened, so two dialogs are never on the window
        // together. The unique pointer then deletes it.
        dialog->reject();
    }
    go(WorkbenchRoute::allRecordings());
    // Asks directly instead of through a row's menu, so no menu is left over the sheet in the
    // screenshots.
    confirmations().askToRenameRecording(menuRecording("r1", "Cell membranes and transport", "bio", "week1"));
    settle();
    ASSERT_NE(actions().renameSheet(), nullptr);
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        shoot(s("library-recording-rename-sheet"), appearance, actions().renameSheet());
    actions().renameSheet()->reject();
}

} // namespace
