// The main window's sidebar column in a window of fakes: what each kind of row shows and a
// screen reader reads, the arrow keys and Return through real key events, clicks on rows
// and chevrons, the inline rename field (Escape, a refused name), the footer's conflict
// notice, with screenshots light and dark.
#include "captions/LiveCaptionsTestSupport.h"

#include "support/AccessibilityEventLog.h"
#include "support/AccessibleMenus.h"

#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "settings/AppPreferences.h"
#include "auth/AccountCard.h"
#include "library/ContainerNamePrompt.h"
#include "library/LibraryPresenter.h"
#include "shell/SidebarAccountCard.h"
#include "standin/StandInLibrarySeed.h"
#include "standin/StandInState.h"
#include "sidebar/SidebarColumn.h"
#include "sidebar/SidebarListView.h"
#include "sidebar/SidebarLook.h"
#include "workbench/SidebarListModel.h"
#include "workbench/SidebarRename.h"
#include "workbench/SidebarTestSupport.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchSidebar.h"
#include "workspace/ModelTestAccess.h"
#include "workspace/WorkbenchBannerState.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace {

using namespace WorkbenchWindowTest;
using SidebarTest::courseSpace;
using SidebarTest::notebook;

// Tests here write straight into the model's states, call settle() so that the column catches up,
// then check the outcome from several sides: the list model's entries, the accessible rows a
// reader would get, and the window's navigation.
class SidebarView : public LiveCaptionsTest::LiveCaptionsWindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal assertion inside the called SetUp returns from that function alone, so it has to
        // be asked about here before the window is used.
        if (HasFatalFailure())
            return;
        // A fixed size gives row positions and screenshots the same starting point in each test.
        window->resize(1180, 760);
        column = window->sidebarColumn();
        ASSERT_NE(column, nullptr);
        // The window's initial load reloads the library and the notes from the store, which
        // hold nothing: it must be over before a test puts its library in place, or it takes
        // that away under load.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->hasCompletedInitialLoad(); }, 10000));
        settle();
    }

    void fillLibrary(int recordings)
    {
        std::vector<Recording> list;
        // Ids count from 0 and titles from 1: r0 is "Lecture 1" and lasts 61,000 ms, r1 is
        // "Lecture 2" and lasts 121,000 ms. Tests rely on both the numbering and the first
        // duration.
        for (int i = 0; i < recordings; ++i)
            list.push_back(SidebarTest::recording(s("r%1").arg(i), 61'000 + i * 60'000,
                                                  s("Lecture %1: cell membranes and transport").arg(i + 1)));
        ModelTestAccess::state(model().recordings()).recordings.set(list);
        ModelTestAccess::state(model().notes()).notes.set(
            {SidebarTest::note(s("n1"), s("Reading list")), SidebarTest::note(s("n2"), QString())});
        WorkbenchLibraryState &library = ModelTestAccess::state(model().library());
        library.courseSpaces.set({courseSpace(s("c1"), s("Biology")), courseSpace(s("c2"), s("Chemistry")),
                                  courseSpace(s("c3"), s("History of Science"))});
        // c3 is left out on purpose of the checks on folding: a course without notebooks has
        // nothing to expand, while c1 and c2 do.
        library.notebooksByCourse.set({{s("c1"), {notebook(s("nb1"), s("c1"), s("Lectures")),
                                                  notebook(s("nb2"), s("c1"), s("Labs"))}},
                                       {s("c2"), {notebook(s("nb3"), s("c2"), s("Problem sets"))}}});
        library.supportsContainerTrash.set(true);
        settle();
    }

    [[nodiscard]] SidebarListView &list() { return *column->list(); }
    [[nodiscard]] const SidebarListModel &listModel() { return column->listModel(); }

    // Gives -1 for a row that is not in the list, such as a notebook of a folded course. Tests
    // check for that before using the result as an index.
    [[nodiscard]] int rowOf(const SidebarRow &row)
    {
        const std::optional<int> position = listModel().position(row);
        return position.value_or(-1);
    }

    // The list's accessible children are numbered like the model's rows, section headings
    // included, so a position from rowOf() can be passed straight in.
    [[nodiscard]] QAccessibleInterface *entry(int row)
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&list());
        return accessible ? accessible->child(row) : nullptr;
    }

    // Section headings are entries too, which is why "Library" and "Courses" turn up among the
    // titles.
    [[nodiscard]] std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        for (const SidebarListModel::Entry &e : listModel().entries())
            out.push_back(e.title.toStdString());
        return out;
    }

    // The key goes to the list itself and not to whatever holds the focus. settle() afterwards
    // lets the navigation and the rows follow before the test looks.
    void key(int key)
    {
        QTest::keyClick(&list(), Qt::Key(key));
        settle();
    }

    // x counts from the row's left edge: the default 60 lands on the title and 10 on a top-level
    // header's chevron. The event goes to the viewport because entryRect() is in its coordinates.
    void click(int row, int x = 60)
    {
        const QRect area = list().entryRect(row);
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, QPoint(area.left() + x, area.center().y()));
        settle();
    }

    // The column alone, at twice its size, as `<name>-light.png` and `<name>-dark.png`; with
    // `popup` (a menu open over it) where the window system shows it.
    QImage shootColumn(const QString &name, Appearance appearance, QWidget *popup = nullptr)
    {
        // The appearance stays switched after the shot, so checks that follow a loop over both run
        // in the last one.
        desktop.setAppearance(appearance);
        settle();
        // A menu is a window of its own and its pos() is on the screen, so it is mapped into the
        // column before the two areas are joined.
        const QRect popupArea = popup ? QRect(column->mapFromGlobal(popup->pos()), popup->size()) : QRect();
        const QRect canvas = column->rect().united(popupArea);
        // The image is sized in device pixels, while the ratio set next keeps painting in the
        // column's own units: at a scale of 2, a canvas of 300 by 700 becomes 600 by 1400 pixels.
        QImage image((QSizeF(canvas.size()) * ScreenshotStage::scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ScreenshotStage::scale);
        // Beside the column, the window's own background.
        image.fill(window->palette().color(QPalette::Window));
        // A menu reaching above or left of the column gives the canvas a negative corner.
        // Subtracting it moves both drawings into the image: with the corner at (0, -20) the
        // column is drawn at (0, 20).
        column->render(&image, -canvas.topLeft());
        if (popup)
            popup->render(&image, popupArea.topLeft() - canvas.topLeft());
        // save() does not create missing folders, so the directory has to exist first.
        QDir().mkpath(ScreenshotStage::directory());
        image.save(QDir(ScreenshotStage::directory()).filePath(name + s("-") + QString::fromLatin1(nameOf(appearance)) + s(".png")));
        return image;
    }

    [[nodiscard]] const WorkbenchNavigation &navigation() { return window->navigation().navigation(); }

    // Looked up in the window by SetUp, so it is null until that has run.
    SidebarColumn *column = nullptr;
};

TEST_F(SidebarView, SignedOutShowsTheFixedRowsWithADisabledNewCourseButton)
{
    // The order counts as well as the words: further down, the test takes row 1 for the "Library"
    // heading.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Live translation", "Library", "All recordings", "All notes",
                                                  "Recently deleted", "Courses"}));
    EXPECT_FALSE(column->newCourseButton()->isEnabled());
    EXPECT_TRUE(column->newCourseButton()->isVisible());
    EXPECT_EQ(column->newCourseButton()->accessibleName(), s("New course"));
    EXPECT_FALSE(column->conflictNotice()->isVisible());
    EXPECT_EQ(column->supportRow()->accessibleName(), s("Help & Support"));
    EXPECT_TRUE(list().hasFocus());
    // Empty groups have neither badge nor disclosure.
    QAccessibleInterface *all = entry(rowOf(SidebarRow::route(WorkbenchRoute::allRecordings())));
    ASSERT_NE(all, nullptr);
    // With recordings in the group the count would follow the title, as in "All recordings, 25";
    // an empty group reads as the title alone.
    EXPECT_EQ(all->text(QAccessible::Name), s("All recordings"));
    EXPECT_FALSE(all->state().expandable);
    QAccessibleInterface *header = entry(1);
    EXPECT_EQ(header->role(), QAccessible::Heading);
    // One comparison covers both appearances: the sampled pixel must be black in dark and must not
    // be black in light.
    for (Appearance appearance : appearances) {
        const QImage shot = shootColumn(s("sidebar-signed-out"), appearance);
        // The column's own background, black or white, and the live row's chip in the text colour.
        EXPECT_TRUE(isBlack(ScreenshotStage::colorAt(shot, QPointF(4, column->height() / 2.0)))
                    == (appearance == Appearance::dark));
    }
}

TEST_F(SidebarView, RowsReadTheirTitlesBadgesAndStates)
{
    fillLibrary(25);
    // Opening c1 alone gives the three cases checked at the end of the test: c1 expanded, c2
    // folded, and c3 with nothing to fold.
    column->sidebar().setGroupExpanded(SidebarGroup::course(s("c1")), true);
    settle();

    QAccessibleInterface *all = entry(rowOf(SidebarRow::route(WorkbenchRoute::allRecordings())));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->role(), QAccessible::ListItem);
    EXPECT_EQ(all->text(QAccessible::Name), s("All recordings, 25"));
    EXPECT_EQ(all->text(QAccessible::Value), s("Expanded"));
    // expandable tells that the row can fold and expanded how it stands now. A reader needs both,
    // since a plain row is not expanded either.
    EXPECT_TRUE(all->state().expandable);
    EXPECT_TRUE(all->state().expanded);
    EXPECT_FALSE(all->state().selected);
    auto *actions = all->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The action is named for what it would do, so an expanded row offers "Collapse".
    EXPECT_TRUE(actions->actionNames().contains(s("Collapse")));

    QAccessibleInterface *live = entry(rowOf(SidebarRow::route(WorkbenchRoute::live())));
    EXPECT_TRUE(live->state().selected);
    EXPECT_TRUE(live->state().focused);

    const int item = rowOf(SidebarRow::item({WorkbenchDetail::Kind::recording, s("r0")}));
    ASSERT_GE(item, 0);
    // The name goes on after the title, so only its start is compared.
    EXPECT_TRUE(entry(item)->text(QAccessible::Name).startsWith(s("Lecture 1: cell membranes and transport, ")));
    // The entries are copied once, so that begin(), end() and the iterator found between them
    // belong to the same vector.
    const std::vector<SidebarListModel::Entry> entries = listModel().entries();
    // r0 lasts 61,000 ms, which is one minute and one second.
    EXPECT_EQ(entries[size_t(item)].trailingText, s("01:01"));
    const auto show = std::find_if(entries.begin(), entries.end(),
                                   [](const auto &e) { return e.kind == SidebarListModel::EntryKind::showAll; });
    ASSERT_NE(show, entries.end());
    // The number is the whole count, the same 25 as in the badge, and not how many recordings are
    // left out of the list.
    EXPECT_EQ(show->title, s("Show all 25"));

    QAccessibleInterface *biology = entry(rowOf(SidebarRow::route(WorkbenchRoute::course(s("c1"), std::nullopt))));
    EXPECT_TRUE(biology->state().expanded);
    QAccessibleInterface *chemistry = entry(rowOf(SidebarRow::route(WorkbenchRoute::course(s("c2"), std::nullopt))));
    EXPECT_TRUE(chemistry->state().collapsed);
    QAccessibleInterface *history = entry(rowOf(SidebarRow::route(WorkbenchRoute::course(s("c3"), std::nullopt))));
    EXPECT_FALSE(history->state().expandable);

    for (Appearance appearance : appearances)
        shootColumn(s("sidebar-courses-expanded"), appearance);
}

TEST_F(SidebarView, ArrowKeysAndReturnWalkTheRowsAndClicksOpenThem)
{
    fillLibrary(3);
    ASSERT_TRUE(list().hasFocus());
    key(Qt::Key_Down);
    // Between the live row and this one lies the "Library" heading, which the Down key passes over
    // because it cannot be opened.
    EXPECT_EQ(navigation().route, WorkbenchRoute::allRecordings());
    key(Qt::Key_Left); // collapses the expanded group, stays on it
    // Whether the group is open is kept in the preferences, so the test reads it there and not
    // from the rows.
    EXPECT_FALSE(session->preferences().allRecordingsExpanded());
    EXPECT_EQ(navigation().route, WorkbenchRoute::allRecordings());
    key(Qt::Key_Right); // expands it again
    EXPECT_TRUE(session->preferences().allRecordingsExpanded());
    key(Qt::Key_Right); // to its first recording
    // A recording opened from the list becomes a detail on the path, so the path's length tells a
    // recording's row from its header's.
    ASSERT_EQ(navigation().path.size(), 1);
    EXPECT_EQ(navigation().path.first(), (WorkbenchDetail{WorkbenchDetail::Kind::recording, s("r0")}));
    key(Qt::Key_Left); // back to the header
    EXPECT_EQ(navigation().route, WorkbenchRoute::allRecordings());
    EXPECT_TRUE(navigation().path.isEmpty());

    // Return opens the highlighted row again: a detail open on its route closes.
    window->navigation().setNavigation([&] {
        // The lambda changes a copy and hands over the whole value, so route and path change in
        // one step and the sidebar does not see a state between them.
        WorkbenchNavigation n = navigation();
        n.route = WorkbenchRoute::live();
        n.path = {WorkbenchDetail{WorkbenchDetail::Kind::recording, s("r1")}};
        return n;
    }());
    settle();
    key(Qt::Key_Return);
    EXPECT_TRUE(navigation().path.isEmpty());
    EXPECT_EQ(navigation().route, WorkbenchRoute::live());

    // A click opens a row; a click on a header's chevron only collapses it.
    click(rowOf(SidebarRow::route(WorkbenchRoute::recentlyDeleted())));
    EXPECT_EQ(navigation().route, WorkbenchRoute::recentlyDeleted());
    const int recordings = rowOf(SidebarRow::route(WorkbenchRoute::allRecordings()));
    // At 10 from the left the click hits the chevron. The route still being recentlyDeleted
    // afterwards proves that the header was not opened as well.
    click(recordings, 10);
    EXPECT_FALSE(session->preferences().allRecordingsExpanded());
    EXPECT_EQ(navigation().route, WorkbenchRoute::recentlyDeleted());

    // While searching no row is highlighted and the keys do nothing; the rows stay.
    const size_t rows = listModel().entries().size();
    // The row count was taken before typing, so that the check at the end can tell if a search
    // took rows away.
    QTest::keyClicks(column->searchField(), s("cell"));
    settle();
    EXPECT_EQ(navigation().searchText, s("cell"));
    EXPECT_FALSE(column->sidebar().highlight().has_value());
    list().setFocus();
    // A Down that still worked would open a row, so the unchanged search text and row count are
    // the evidence that it was ignored.
    key(Qt::Key_Down);
    EXPECT_EQ(navigation().searchText, s("cell"));
    EXPECT_EQ(listModel().entries().size(), rows);
}

TEST_F(SidebarView, ACourseOrNotebookMenuIsReadUnderTheSidebarByItsRowsNameWhileOpen)
{
    fillLibrary(3);
    // A case pairs a row with one way of asking for its menu. The way is a function because the
    // two are different events, sent to different widgets.
    struct Case
    {
        const char *name;
        SidebarRow row;
        QStringList entries;
        std::function<void()> open;
    };
    const auto menuKey = [&] {
        // The point lies in the viewport's corner and not on the row under test, so getting the
        // right menu shows that a request from the keyboard goes by the current row.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2));
        QApplication::sendEvent(list().viewport(), &event);
    };
    const auto shiftF10 = [&] { QTest::keyClick(&list(), Qt::Key_F10, Qt::ShiftModifier); };
    // Signed out, every entry waits for an account.
    const QStringList course{s("New Notebook… (disabled)"), s("-"), s("Rename (disabled)"), s("Delete… (disabled)")};
    const QStringList notebook{s("Rename (disabled)"), s("Delete… (disabled)")};
    const Case cases[] = {
        {"a course, by the menu key", SidebarRow::route(WorkbenchRoute::course(s("c1"))), course, menuKey},
        {"a notebook, by Shift+F10", SidebarRow::route(WorkbenchRoute::course(s("c1"), s("nb1"))), notebook, shiftF10},
    };
    // The course's notebooks are rows once it is expanded.
    click(rowOf(SidebarRow::route(WorkbenchRoute::course(s("c1")))));
    // The click before made the course current, and Right then unfolds it. Without this the
    // notebook has no row and the second case would stop at its position check.
    key(Qt::Key_Right);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(c.row);
        ASSERT_GE(row, 0);
        click(row);
        list().setFocus();
        // Taken from the model before the menu opens, so the menu's spoken name is checked against
        // the row's title and not against a word repeated in the test.
        const QString name = listModel().index(row).data(SidebarListModel::TitleRole).toString();
        // The checks on the entries run inside the timer's callback, and only if a menu is found.
        // Without this flag a menu that did not open would let the test pass unnoticed.
        bool read = false;
        // The menu runs until closed: it is read while it is up, then closed.
        QTimer::singleShot(0, column, [&] {
            // The timer can fire before the popup is up, so the callback waits up to two seconds
            // for it.
            EXPECT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }, 2000));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QAccessibleInterface *open = openMenuUnder(column);
            if (menu && open) {
                read = true;
                EXPECT_EQ(open->text(QAccessible::Name), name);
                QStringList entries;
                for (int i = 0; i < open->childCount(); ++i) {
                    QAccessibleInterface *entry = open->child(i);
                    entries << (entry->role() == QAccessible::Separator
                                    ? s("-")
                                    : entry->text(QAccessible::Name) + (entry->state().disabled ? s(" (disabled)") : s("")));
                }
                EXPECT_EQ(entries, c.entries);
            }
            // The menu is closed even when the reading failed, because the call that opened it
            // does not return until it is gone.
            if (menu)
                menu->close();
        });
        // Returns once the callback has closed the menu, so the locals it captured by reference
        // are still alive while it runs.
        c.open();
        EXPECT_TRUE(read) << "no menu was read under the sidebar";
        settle();
        EXPECT_EQ(openMenuUnder(column), nullptr) << "the closed menu is still read";
    }
}

TEST_F(SidebarView, RenamingInlineKeepsWhatTheServerRefusedVisible)
{
    fillLibrary(3);
    const int biology = rowOf(SidebarRow::route(WorkbenchRoute::course(s("c1"), std::nullopt)));
    // The menu is built but not shown, and the test owns it. Its actions can be read directly,
    // with no popup to wait for.
    std::unique_ptr<QMenu> menu = column->containerMenu(biology);
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            entries << action->text() + (action->isEnabled() ? s("") : s(" (disabled)"));
    }
    // Signed out, every entry waits for an account.
    EXPECT_EQ(entries, (QStringList{s("New Notebook… (disabled)"), s("Rename (disabled)"), s("Delete… (disabled)")}));
    const auto renameAction = [&] {
        // The menu's Rename entry is disabled while signed out, so the rename is begun on the
        // object behind it.
        column->rename().begin({LibraryContainerKind::courseSpace, s("c1")}, s("Biology"));
        settle();
    };

    renameAction();
    settle();
    QLineEdit *field = column->renameField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), s("Biology"));
    EXPECT_EQ(field->accessibleName(), s("Rename Biology"));
    // The field takes the title's place and leaves the row's chevron and folder in sight.
    const QRect biologyRow = list().entryRect(rowOf(SidebarRow::route(WorkbenchRoute::course(s("c1")))));
    // The row's rectangle is in the viewport's coordinates and the field's geometry in the
    // column's, so the row's corner is mapped first. The inset for depth 0 and the icon's frame
    // are then added to find where the title may start.
    const int iconEnd = list().viewport()->mapTo(column, biologyRow.topLeft()).x() + SidebarLook::contentInset(0)
                        + SidebarLook::iconFrameWidth;
    EXPECT_GE(field->geometry().left(), iconEnd);
    for (Appearance appearance : appearances)
        shootColumn(s("sidebar-renaming"), appearance);

    // Escape: the row comes back, nothing is sent.
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(field->isVisible());
    EXPECT_FALSE(column->rename().isRenaming());

    // The server cannot be reached: the field opens again with what was typed and the error.
    renameAction();
    settle();
    // What is typed must replace the old name; without the selection it would be added to
    // "Biology".
    field->selectAll();
    QTest::keyClicks(field, s("Cell biology"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    // Looks the row up again at each call, so the title comes from the list as it stands then.
    const auto biologyTitle = [&] {
        return listModel().entry(rowOf(SidebarRow::route(WorkbenchRoute::course(s("c1"))))).title;
    };
    // The typed name is not put into the list ahead of the server's answer, so there is no title
    // to take back when the request fails.
    EXPECT_EQ(biologyTitle(), s("Biology"));
    // The request ends in its own time, and whether the field opens again is known only after
    // that.
    ASSERT_TRUE(waitUntil([&] { return !column->rename().isSaving(s("c1")); }));
    ASSERT_TRUE(column->rename().isRenaming()) << model().account().banner().bannerError.get().value_or(s("none")).toStdString();
    settle();
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), s("Cell biology"));
    // The rest of the text depends on how the connection failed, so only the fixed start is
    // compared.
    EXPECT_TRUE(field->accessibleDescription().startsWith(s("Unable to rename: ")));
    // The banner and the field's description carry the same message, so a reader on the field
    // hears what is shown in the window.
    EXPECT_EQ(model().account().banner().bannerError.get(), field->accessibleDescription());
    EXPECT_EQ(biologyTitle(), s("Biology"));
    // The arrow keys do nothing while the field is open.
    key(Qt::Key_Down);
    EXPECT_TRUE(field->isVisible());
    // The route is still the one the window started on, so the key moved nothing behind the open
    // field.
    EXPECT_EQ(navigation().route, WorkbenchRoute::live());
}

TEST_F(SidebarView, TheFooterTellsOfNotesToReview)
{
    // The notice needs no library behind it: n1 exists only inside this snapshot, as its local
    // copy.
    NoteConflictSnapshot conflict;
    conflict.id = s("k1");
    conflict.noteId = s("n1");
    conflict.local = SidebarTest::note(s("n1"));
    ModelTestAccess::state(model().notes()).noteConflicts.set({conflict});
    settle();
    ASSERT_TRUE(column->conflictNotice()->isVisible());
    EXPECT_EQ(column->conflictNotice()->accessibleName(), s("1 note needs review"));
    for (Appearance appearance : appearances)
        shootColumn(s("sidebar-footer-conflict"), appearance);
    // The same conflict three times over still reads as three: the notice counts the entries and
    // does not look for repeated ids.
    ModelTestAccess::state(model().notes()).noteConflicts.set({conflict, conflict, conflict});
    settle();
    EXPECT_EQ(column->conflictNotice()->accessibleName(), s("3 notes need review"));
    ModelTestAccess::state(model().notes()).noteConflicts.set({});
    settle();
    EXPECT_FALSE(column->conflictNotice()->isVisible());
}

// Signed in at the stand-in as Ada, whose account holds three courses of two notebooks, four
// recordings and three notes.
class SignedInSidebarView : public SidebarView
{
protected:
    [[nodiscard]] QUrl apiBaseURL() const override { return backend.apiBaseURL(); }

    void SetUp() override
    {
        SidebarView::SetUp();
        if (HasFatalFailure())
            return;
        // The seed runs on the server's own thread, where its state is used, and before the
        // sign-in, so that the first load for the account already finds the records.
        backend.onServerThread([](StandInServer &, StandInState &state) {
            StandInLibrarySeed::seed(state, s("user-1"), StandInLibrarySeed::Counts{3, 2, 4, 3});
        });
        signIn(AccountIdentity::make(s("Ada Lovelace"), s("ada@example.test")));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitUntil([&] {
            // The lists can arrive at different times, so the wait covers the four together.
            // notebooksByCourse has one entry for a course, so its size is 3 here although there
            // are six notebooks.
            const WorkbenchLibraryState &library = model().library().state();
            return library.courseSpaces.get().size() == 3 && library.notebooksByCourse.get().size() == 3
                   && model().recordings().state().recordings.get().size() == 4
                   && model().notes().state().notes.get().size() == 3;
        }));
        settle();
    }

    // Uses EXPECT because an ASSERT returns without a value and so does not compile in a function
    // that returns a reference.
    [[nodiscard]] AccountCard &card()
    {
        auto *footer = qobject_cast<SidebarAccountCard *>(column->accountCard());
        EXPECT_NE(footer, nullptr);
        return footer->card();
    }
};

TEST_F(SignedInSidebarView, ListsTheAccountsCoursesWithTheirNotebooksAndMakesANewCourse)
{
    // Notebooks have rows only while their course is open, so the courses are unfolded before one
    // is looked for.
    for (const RemoteCourseSpace &course : model().library().state().courseSpaces.get())
        column->sidebar().setGroupExpanded(SidebarGroup::course(course.id), true);
    settle();
    const QString first = StandInLibrarySeed::courseID(0);
    const int course = rowOf(SidebarRow::route(WorkbenchRoute::course(first)));
    ASSERT_GE(course, 0);
    EXPECT_TRUE(entry(course)->state().expanded);
    // The seed counts from 0: this is the second notebook of the first course.
    EXPECT_GE(rowOf(SidebarRow::route(WorkbenchRoute::course(first, StandInLibrarySeed::notebookID(0, 1)))), 0);
    EXPECT_EQ(entry(rowOf(SidebarRow::route(WorkbenchRoute::allRecordings())))->text(QAccessible::Name),
              s("All recordings, 4"));

    QAbstractButton *plus = column->newCourseButton();
    ASSERT_TRUE(plus->isEnabled());
    // With the library's groups folded, every course and notebook is in sight.
    column->sidebar().setGroupExpanded(SidebarGroup::recordings(), false);
    column->sidebar().setGroupExpanded(SidebarGroup::notes(), false);
    for (Appearance appearance : appearances)
        shootColumn(s("sidebar-signed-in"), appearance);
    // Space on the plus opens the "New Course" prompt, with its field holding the keyboard.
    plus->setFocus();
    QTest::keyClick(plus, Qt::Key_Space);
    ContainerNamePrompt *prompt = window->libraryPresenter().newCoursePrompt();
    ASSERT_NE(prompt, nullptr);
    // A prompt can be visible before its field has the keyboard, so both are waited for before a
    // key is sent to it.
    ASSERT_TRUE(waitUntil([&] { return prompt->isVisible() && prompt->nameField()->hasFocus(); }));
    // Escape leaves the prompt with no name given, so the test ends without asking for a course.
    QTest::keyClick(prompt->nameField(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !prompt->isVisible(); }));
}

TEST_F(SignedInSidebarView, TheAccountCardNamesTheStudentAndItsMenuSignsOutFromTheKeyboard)
{
    AccountCard &account = card();
    EXPECT_EQ(account.accessibleName(), s("Account: Ada Lovelace"));
    ASSERT_TRUE(account.menuButton()->isVisible());
    account.menuButton()->setFocus();
    QTest::keyClick(account.menuButton(), Qt::Key_Space);
    // This menu leaves the event loop to the test, so it can be read and driven step by step while
    // it stays open.
    ASSERT_TRUE(waitUntil([&] { return account.menu()->isVisible(); }));
    QStringList entries;
    for (QAction *action : account.menu()->actions())
        entries << (action->isSeparator() ? s("-") : action->text());
    // Only the last two entries are compared: with five in the menu, mid(3) gives the fourth and
    // the fifth. A failure prints the whole list.
    EXPECT_EQ(entries.mid(entries.size() - 2), (QStringList{s("Sign out"), s("Delete account\u2026")}))
        << entries.join(s(" | ")).toStdString();
    for (Appearance appearance : appearances)
        shootColumn(s("sidebar-account-menu"), appearance, account.menu());
    EXPECT_NE(account.menu()->palette().color(QPalette::Window), QColor(Qt::black))
        << "the open menu follows the switch to dark onto its raised surface";

    // Up from the top goes round to "Delete account…", then to "Sign out"; Return signs out
    // through the session.
    QTest::keyClick(account.menu(), Qt::Key_Up);
    QTest::keyClick(account.menu(), Qt::Key_Up);
    QTest::keyClick(account.menu(), Qt::Key_Return);
    // Signing out finishes some time after the key press, so the session's state is waited for
    // before the card is checked.
    ASSERT_TRUE(waitUntil([&] { return session->auth().state().is(HostedAuthManager::State::Case::signedOut); }));
    settle();
    EXPECT_FALSE(account.menu()->isVisible());
    EXPECT_EQ(account.accessibleName(), s("Account: Not signed in"));
    EXPECT_TRUE(account.signInButton()->isVisible());
    EXPECT_FALSE(column->newCourseButton()->isEnabled());
}

// A screen reader listens from before the window opens, as one does on a desktop.
class SidebarReaderView : public SidebarView
{
protected:
    // What the reader heard of the sidebar's rows, from the last clear on: "<kind> <row title>"
    // for each state change ("selected", "expanded") and each name change.
    [[nodiscard]] QStringList heard()
    {
        QStringList out;
        for (const AccessibilityEventLog::Entry &entry : log.entries()) {
            // Leaves out events from other widgets, events about the list itself, whose child is
            // negative, and rows past the end, which have no title to look up.
            if (entry.object != &list() || entry.child < 0 || entry.child >= listModel().rowCount())
                continue;
            // The title is looked up now and not when the event came, so heard() has to be called
            // before the rows shift again.
            const QString title = listModel().entry(entry.child).title;
            if (entry.type == QAccessible::NameChanged)
                out << s("name ") + entry.name;
            // changedStates tells which states flipped and not which way, so "selected" is written
            // for the row that loses the highlight as well as for the one that gains it.
            if (entry.type == QAccessible::StateChanged && entry.changedStates.selected)
                out << s("selected ") + title;
            if (entry.type == QAccessible::StateChanged && entry.changedStates.expanded)
                out << s("expanded ") + title;
        }
        // Clearing here makes the next call report only what happened after this one.
        log.clear();
        return out;
    }

    // As a member it is constructed before SetUp runs, and so before the window exists.
    AccessibilityEventLog log;
};

TEST_F(SidebarReaderView, ARowTheReaderReadTellsItsNewTitle)
{
    fillLibrary(2);
    const int item = rowOf(SidebarRow::item({WorkbenchDetail::Kind::recording, s("r0")}));
    ASSERT_GE(item, 0);
    (void)entry(item)->text(QAccessible::Name);
    // Drops what filling the library and reading the row caused, so that what is heard next comes
    // from the new title.
    log.clear();
    // A copy is changed and set as a whole, so the change reaches the sidebar through the model
    // like a reloaded list.
    std::vector<Recording> recordings = model().recordings().state().recordings.get();
    recordings.front().title = s("Osmosis");
    ModelTestAccess::state(model().recordings()).recordings.set(recordings);
    settle();
    // Other changes may be heard too, but there must be exactly one name: a second would make a
    // reader say the row twice.
    const QStringList names = heard().filter(s("name "));
    ASSERT_EQ(names.size(), 1) << names.join(s("; ")).toStdString();
    EXPECT_TRUE(names.front().startsWith(s("name Osmosis, "))) << names.front().toStdString();
}

TEST_F(SidebarReaderView, TheHighlightAndAnExpansionTellTheRowsWhoseStateChangedOnce)
{
    fillLibrary(3);
    (void)heard();
    key(Qt::Key_Down); // from the live page's row to All recordings
    // Two entries for one step: the live row lost the highlight and All recordings gained it.
    EXPECT_EQ(heard(), (QStringList{s("selected Live translation"), s("selected All recordings")}));
    key(Qt::Key_Left); // folds All recordings; the highlight stays
    // Folding also takes the recordings' rows away, yet the header is the one row whose state
    // changed.
    EXPECT_EQ(heard(), QStringList{s("expanded All recordings")});
    key(Qt::Key_Left); // already folded: nothing changes
    // An empty list shows that a key without effect stays silent, so a reader does not hear a
    // state again that was already told.
    EXPECT_EQ(heard(), QStringList());
    key(Qt::Key_Down); // on to All notes, which folds too
    EXPECT_EQ(heard(), (QStringList{s("selected All recordings"), s("selected All notes")}));
    key(Qt::Key_Left);
    EXPECT_EQ(heard(), QStringList{s("expanded All notes")});
    key(Qt::Key_Right);
    // Unfolding reads the same as folding did, because the log records the flip and not the new
    // value.
    EXPECT_EQ(heard(), QStringList{s("expanded All notes")});
}

} // namespace
