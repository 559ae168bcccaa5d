// Recently Deleted in a main window of fakes: empty and with each kind of row, light and
// dark; the controls each row offers and how they read to a screen reader; a grouped row's
// menu, a row being erased; the reloads as the page comes into view; and the confirmations
// its actions ask, with their texts, buttons and Escape.
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchBanner.h"
#include "kit/WorkbenchButton.h"
#include "library/LibraryConfirmationDialog.h"
#include "library/LibraryPresenter.h"
#include "library/RecentlyDeletedActions.h"
#include "library/RecentlyDeletedPage.h"
#include "library/TrashedListModel.h"
#include "library/TrashedRowsView.h"
#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "shell/WorkbenchBannerColumn.h"
#include "style/WorkbenchStyle.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"
#include "workspace/WorkbenchBannerState.h"

#include <QAccessible>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace WorkbenchWindowTest;

// Drives the Recently Deleted page inside a loaded window and checks its rows, menus, reloads and
// confirmation dialogs. The fixture's open() navigates to the page and waits for its first
// reloads; fillTrash() then writes courses, recordings and notes straight into the model's state
// and refreshes the list. That order matters, because a reload that finishes late would replace
// the planted items. Tests find a row by its key and act through TrashedRowsView or the window's
// RecentlyDeletedActions. Items that share a trash group id, such as g1, stand for things deleted
// together with their course.
QDateTime at(int month, int day, int hour = 12)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0));
}

// Builds a deleted course with fixed dates: trashed on 5 March and due for erasure on 4 April, 30
// days later. Its state stays at the default unless the caller changes it, as fillTrash() does for
// the course being erased.
RemoteTrashedContainer trashedCourse(const char *id, const char *name, const char *group)
{
    RemoteTrashedContainer course;
    course.id = QString::fromLatin1(id);
    // Read as UTF-8 because a course here has a Chinese name; the ids are plain ASCII, so Latin-1
    // is enough for them.
    course.name = QString::fromUtf8(name);
    course.trashGroupId = QString::fromLatin1(group);
    course.trashedAt = at(3, 5);
    course.purgeAfter = at(4, 4);
    course.counts = {1, 1, 1, std::nullopt};
    return course;
}

// Without a group the recording counts as deleted by itself and its row gets its own two controls.
// With a group such as "g1" it belongs to a deleted course and gets the single menu. `purging`
// marks it as being erased, which takes the controls away.
Recording trashedRecording(const char *id, std::optional<const char *> group, bool purging = false)
{
    Recording recording;
    recording.id = QString::fromLatin1(id);
    recording.ownerId = s("local-user");
    recording.createdAt = at(3, 3, 9);
    recording.durationMs = 250'000;
    recording.sourceLanguage = LanguageCode::english;
    recording.targetLanguages = {LanguageCode::spanish};
    recording.purgeAfter = at(4, 2);
    if (group)
        recording.trashGroupId = QString::fromLatin1(*group);
    recording.purgeInProgress = purging;
    return recording;
}

// Like trashedRecording(), a missing group means the note was deleted by itself. An empty title is
// allowed, and fillTrash() uses one for its grouped note.
Note trashedNote(const char *id, const char *title, std::optional<const char *> group)
{
    Note note = Note::make(QString::fromLatin1(id), s("local-user"), s("bio"), s("week1"), std::nullopt, std::nullopt,
                           QString::fromUtf8(title), {}, 1, at(3, 1), at(3, 1), at(3, 4, 16));
    if (group)
        note.trashGroupId = QString::fromLatin1(*group);
    return note;
}

// Whether some pixel of `area` (in points of the window that `shot` shows at twice its size)
// is of the hue of `colour` and clearly coloured, as an antialiased stroke in it is.
bool holdsColour(const QImage &shot, const QRect &area, const QColor &colour)
{
    // The picture has two pixels per point, so an area at (10, 20) of 16 by 16 points becomes (20,
    // 40) of 32 by 32 pixels.
    const QRect pixels(area.topLeft() * 2, area.size() * 2);
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence `<=` in
    // both loops.
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor seen = shot.pixelColor(x, y).toHsv();
            const int hueApart = std::abs(seen.hsvHue() - colour.toHsv().hsvHue());
            // Greys and near-black pixels are ruled out first, as their hue says nothing. Hue is a
            // circle of 360 degrees, so the shorter way round counts: 355 and 5 differ by 350 one
            // way but by 10 the other, and that is a match.
            if (seen.hsvSaturationF() > 0.35 && seen.valueF() > 0.3 && std::min(hueApart, 360 - hueApart) < 20)
                return true;
        }
    }
    return false;
}

class RecentlyDeletedPageView : public LoadedWindowTest
{
protected:
    // Shows the page and waits for the reloads of its coming into view, which would
    // otherwise replace the trash a test puts in place.
    RecentlyDeletedPage &open()
    {
        auto *page = qobject_cast<RecentlyDeletedPage *>(window->routePage(WorkbenchRoute::Kind::recentlyDeleted));
        EXPECT_NE(page, nullptr);
        static RecentlyDeletedPage *none = nullptr;
        if (!page)
            return *none;
        // Counted before navigating, so that the wait below sees the reload of this visit and not
        // one from an earlier visit.
        const int notes = page->noteReloads();
        WorkbenchNavigation navigation;
        navigation.route = WorkbenchRoute::recentlyDeleted();
        window->navigation().setNavigation(navigation);
        settle();
        EXPECT_EQ(window->currentPage(), page);
        // Waits on the counter and not on a fixed time; the settle() after it lets the results
        // arrive before the list is rebuilt.
        EXPECT_TRUE(waitUntil([&] { return page->noteReloads() > notes; }));
        settle();
        // Rebuilds the list now, so callers can look up rows as soon as they have the page.
        page->refreshNow();
        return *page;
    }

    // Plants two courses, three recordings and two notes that cover the kinds of row: deleted
    // alone (c1, r1, n1), deleted with course c1 through group g1 (r2, n2) and being erased (c2,
    // r3). Call it after open(), whose reloads would otherwise overwrite these lists.
    void fillTrash(RecentlyDeletedPage &page)
    {
        // Taken before the courses change, because that change is what starts the reload waited
        // for below.
        const int notes = page.noteReloads();
        WorkbenchLibraryState &library = ModelTestAccess::state(model().library());
        library.supportsContainerTrash.set(true);
        library.supportsRecordingTrash.set(true);
        RemoteTrashedContainer purging = trashedCourse("c2", "Modern History", "g2");
        purging.state = TrashGroupState::purging;
        library.trashedContainers.set({trashedCourse("c1", "分子生物学", "g1"), purging});
        library.trashedRecordings.set({trashedRecording("r1", std::nullopt), trashedRecording("r2", "g1"),
                                       trashedRecording("r3", std::nullopt, true)});
        // New deleted courses reload the deleted notes, which the store here has none of.
        EXPECT_TRUE(waitUntil([&] { return page.noteReloads() > notes; }));
        // The notes go in after that reload has run; set earlier, they would be replaced by its
        // empty result.
        ModelTestAccess::state(model().notes()).trashedNotes.set(
            {trashedNote("n1", "Osmosis summary", std::nullopt), trashedNote("n2", "", "g1")});
        settle();
        // The rows come from the list model, which has to take in the new state before a test asks
        // for a row by key.
        page.refreshNow();
    }

    RecentlyDeletedActions &actions() { return window->recentlyDeletedActions(); }

    // The row of `key` in the page's list.
    static int rowOf(RecentlyDeletedPage &page, const char *key)
    {
        // Rows are looked up by key, so section headings and sorting can change without breaking
        // the tests. An unknown key records a failure and the test goes on with row 0, so the
        // first failure reported is the one to read.
        const std::optional<int> row = page.listModel().rowOfKey(QString::fromLatin1(key));
        EXPECT_TRUE(row.has_value()) << key;
        return row.value_or(0);
    }

    // Collects the accessible names of a row's controls in their order. An empty list means the
    // row offers no controls, which is how a row being erased is recognised.
    static QStringList controlNames(RecentlyDeletedPage &page, const char *key)
    {
        QStringList names;
        for (const TrashedRowsView::Control &control : page.rows()->controls(rowOf(page, key)))
            names.append(control.accessibleName);
        return names;
    }
};

TEST_F(RecentlyDeletedPageView, AnEmptyTrashShowsOnlyItsMessage)
{
    RecentlyDeletedPage &page = open();
    EXPECT_EQ(page.title(), s("Recently deleted"));
    EXPECT_TRUE(page.showsEmptyState());
    for (Appearance appearance : {Appearance::light, Appearance::dark})
        shoot(s("recently-deleted-empty"), appearance);

    // Only notes: the "Notes" section alone.
    ModelTestAccess::state(model().notes()).trashedNotes.set({trashedNote("n1", "Osmosis summary", std::nullopt)});
    settle();
    page.refreshNow();
    EXPECT_FALSE(page.showsEmptyState());
    // Two rows for one note: the section heading at 0 and the note below it. Sections without
    // items add no heading.
    EXPECT_EQ(page.listModel().rowCount(), 2);
    EXPECT_EQ(page.listModel().entry(0).text, s("Notes"));
}

TEST_F(RecentlyDeletedPageView, ABannerShowsAboveThePage)
{
    RecentlyDeletedPage &page = open();
    fillTrash(page);
    const QString message = s("Unable to restore: The network connection was lost.");
    // The error is put straight into the account's banner state, so no restore has to fail for it
    // to appear.
    ModelTestAccess::banner(model().account()).bannerError.set(message);
    for (Appearance appearance : {Appearance::light, Appearance::dark})
        shoot(s("recently-deleted-banner"), appearance);
    WorkbenchBanner *banner = window->bannerColumn().errorBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->content().message, message);
    // The banner must not navigate away from the page or replace it.
    EXPECT_EQ(window->currentPage(), &page);
    // Above the page's title, which it pushes down rather than covers.
    EXPECT_LE(banner->mapTo(window.get(), QPoint(0, banner->height())).y(), page.mapTo(window.get(), QPoint(0, 0)).y());
    EXPECT_TRUE(page.isVisible());
}

TEST_F(RecentlyDeletedPageView, EachKindOfRowOffersItsControls)
{
    RecentlyDeletedPage &page = open();
    fillTrash(page);
    ASSERT_FALSE(page.showsEmptyState());
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        // A new picture for each appearance, since both the colours and the background they are
        // drawn on change with it.
        const QImage shot = shoot(s("recently-deleted-full"), appearance);
        // The trash button that erases is drawn in the destructive red, not the tint.
        const std::vector<TrashedRowsView::Control> controls = page.rows()->controls(rowOf(page, "trashed-recording-r1"));
        // Stops here on a wrong count, because back() below needs a control to exist and has to be
        // the delete button, not Restore.
        ASSERT_EQ(controls.size(), 2u);
        // Control rectangles are in the coordinates of the list's viewport, while the picture is
        // of the window, so the corner is mapped before its pixels are read.
        const QRect trash(page.rows()->viewport()->mapTo(window.get(), controls.back().rect.topLeft()),
                          controls.back().rect.size());
        EXPECT_TRUE(holdsColour(shot, trash, ViewEnvironment::color(WorkbenchStyle::destructiveRed())));
        // Checking for red alone would still pass if part of the icon were drawn in the tint, so
        // the tint must be absent as well.
        EXPECT_FALSE(holdsColour(shot, trash, ViewEnvironment::color(WorkbenchStyle::accent())));
    }

    EXPECT_EQ(controlNames(page, "trashed-container-c1"),
              (QStringList{s("Restore"), s("Delete 分子生物学 permanently")}));
    // The fixture sets no title on the recording, so the expected name takes the title that the
    // row itself shows.
    const QString recordingTitle = page.listModel().entry(rowOf(page, "trashed-recording-r1")).content.title;
    EXPECT_EQ(controlNames(page, "trashed-recording-r1"),
              (QStringList{s("Restore"), s("Delete the recording from ") + recordingTitle + s(" permanently")}));
    EXPECT_EQ(controlNames(page, "trashed-note-n1"), (QStringList{s("Restore note"), s("Delete Osmosis summary permanently")}));
    // Deleted with their course: one "Restore" menu instead of the two controls.
    EXPECT_EQ(controlNames(page, "trashed-recording-r2"), QStringList{s("Restore")});
    EXPECT_EQ(controlNames(page, "trashed-note-n2"), QStringList{s("Restore")});
    // Being erased: "Deleting…" and no controls.
    EXPECT_TRUE(controlNames(page, "trashed-container-c2").isEmpty());
    EXPECT_TRUE(controlNames(page, "trashed-recording-r3").isEmpty());

    // To a screen reader a row is a list item holding its controls as buttons.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(page.rows());
    ASSERT_NE(list, nullptr);
    // An accessible child has the same index as its row in the list model, so rowOf() serves for
    // both.
    QAccessibleInterface *course = list->child(rowOf(page, "trashed-container-c1"));
    ASSERT_NE(course, nullptr);
    EXPECT_EQ(course->role(), QAccessible::ListItem);
    EXPECT_EQ(course->text(QAccessible::Name), s("分子生物学"));
    ASSERT_EQ(course->childCount(), 2);
    EXPECT_EQ(course->child(0)->role(), QAccessible::PushButton);
    EXPECT_EQ(course->child(1)->text(QAccessible::Name), s("Delete 分子生物学 permanently"));
    QAccessibleInterface *erased = list->child(rowOf(page, "trashed-container-c2"));
    // Only the ending is compared; other details of the row may come before it in the description.
    EXPECT_TRUE(erased->text(QAccessible::Description).endsWith(s("Deleting…")));
    EXPECT_EQ(erased->childCount(), 0);
}

TEST_F(RecentlyDeletedPageView, AGroupedRowsMenuHoldsItsGroupActionsAndAnErasedRowsMenuIsDisabled)
{
    RecentlyDeletedPage &page = open();
    fillTrash(page);
    TrashedRowsView &rows = *page.rows();
    // n2 belongs to group g1, so its row has the menu control. The menu opens later than this call
    // returns, hence the wait for it to be visible.
    rows.pressControl(rowOf(page, "trashed-note-n2"), TrashedRowsView::Control::Kind::restoreMenu);
    ASSERT_TRUE(waitUntil([&] { return rows.openedMenu() && rows.openedMenu()->isVisible(); }));
    QStringList titles;
    for (const QAction *action : rows.openedMenu()->actions())
        titles.append(action->text());
    // The first action names course c1, the deleted course that shares group g1 with this note.
    EXPECT_EQ(titles, (QStringList{s("Restore “分子生物学”"), s("Restore to Another Course…")}));
    // Another course: the destination sheet for the note, which never says what happened to
    // its course.
    rows.openedMenu()->actions().at(1)->trigger();
    settle();
    const std::optional<LibraryRestoreRequest> &request = window->libraryPresenter().restoreRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(std::holds_alternative<Note>(request->item));
    EXPECT_FALSE(request->originalDeleted.has_value());
    // Closes the sheet without choosing a course, so it is out of the way when the next menu
    // opens.
    window->libraryPresenter().restoreSheet()->reject();
    settle();

    // A row being erased has no control to press, so its menu is opened directly at a point.
    rows.openMenu(rowOf(page, "trashed-container-c2"), QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return rows.openedMenu() && rows.openedMenu()->isVisible(); }));
    // The count comes first: with an empty menu the loop below would check nothing and still pass.
    ASSERT_EQ(rows.openedMenu()->actions().size(), 2);
    for (const QAction *action : rows.openedMenu()->actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    rows.openedMenu()->close();
}

TEST_F(RecentlyDeletedPageView, ComingIntoViewReloadsAndADeletedCourseReloadsTheNotes)
{
    RecentlyDeletedPage &page = open();
    // One visit makes one reload of each listing. These exact counts are the base for the 2 and 3
    // expected further down.
    EXPECT_EQ(page.containerReloads(), 1);
    EXPECT_EQ(page.noteReloads(), 1);
    // Away and back: both listings again.
    WorkbenchNavigation away;
    away.route = WorkbenchRoute::allNotes();
    window->navigation().setNavigation(away);
    settle();
    (void)open();
    // The reference from the first visit is still good here, because the window hands out the same
    // page again and its counters carry on.
    EXPECT_EQ(page.containerReloads(), 2);
    EXPECT_EQ(page.noteReloads(), 2);
    // A course deleted while the page shows: its notes are listed with it.
    ModelTestAccess::state(model().library()).trashedContainers.set({trashedCourse("c9", "Statistics", "g9")});
    EXPECT_TRUE(waitUntil([&] { return page.noteReloads() == 3; }));
    // Only the notes are fetched for a change in the deleted courses. Fetching the courses as well
    // would answer a change in that list with another load of it.
    EXPECT_EQ(page.containerReloads(), 2);
}

TEST_F(RecentlyDeletedPageView, EachPermanentDeletionAsksFirstAndEscapeRunsNothing)
{
    RecentlyDeletedPage &page = open();
    fillTrash(page);
    TrashedRowsView &rows = *page.rows();
    // One deletion to confirm: the row's key, the name of its picture, and the dialog's title and
    // confirm label. The label for a note is worded differently from the other two.
    struct Case
    {
        const char *key;
        const char *shot;
        const char *title;
        const char *confirm;
    };
    const Case cases[] = {
        {"trashed-container-c1", "recently-deleted-confirm-course", "Permanently delete “分子生物学”?", "Delete Permanently"},
        {"trashed-recording-r1", "recently-deleted-confirm-recording", "Permanently delete this recording?",
         "Delete Permanently"},
        {"trashed-note-n1", "recently-deleted-confirm-note", "Permanently delete this note?", "Permanently delete"},
    };
    // The cases share one filled trash, which works only because Escape leaves the items of the
    // later cases in place.
    for (const Case &each : cases) {
        SCOPED_TRACE(each.key);
        rows.pressControl(rowOf(page, each.key), TrashedRowsView::Control::Kind::deletePermanently);
        settle();
        // Notes have a dialog and a pending request of their own, while courses and recordings
        // share the other pair. The key's prefix tells which pair to look at.
        const bool isNote = QByteArray(each.key).startsWith("trashed-note");
        ConfirmationDialog *dialog
            = isNote ? actions().notePermanentDeletionDialog() : actions().permanentDeletionDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(isNote ? actions().notePendingPermanentDeletion().has_value()
                           : actions().pendingPermanentDeletion().has_value());
        // The window's presentations must report the open question too, not just the actions
        // object that asks it.
        EXPECT_TRUE(isNote ? window->presentations().notePendingPermanentDeletion
                           : window->presentations().libraryPendingPermanentDeletion);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(each.title));
        // The order is fixed, and the checks below rely on it: the destructive button at 0 and
        // Cancel at 1.
        ASSERT_EQ(dialog->buttons().size(), 2u);
        EXPECT_EQ(dialog->buttons()[0]->text(), QString::fromUtf8(each.confirm));
        EXPECT_TRUE(dialog->buttons()[0]->isDestructive());
        EXPECT_EQ(dialog->buttons()[1]->text(), s("Cancel"));
        // Focus may arrive after the dialog is shown, so it is waited for. Starting on Cancel
        // keeps the keyboard on the choice that erases nothing.
        EXPECT_TRUE(waitUntil([&] { return dialog->buttons()[1]->hasFocus(); })) << "Cancel holds the keyboard";
        for (Appearance appearance : {Appearance::light, Appearance::dark})
            shoot(QString::fromLatin1(each.shot), appearance, dialog);
        // The dialog is destroyed after it closes. A QPointer turns null when that happens,
        // whereas `dialog` would be left dangling and must not be used after the key press.
        QPointer<ConfirmationDialog> shown(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
        // Both requests are checked whichever kind was asked about, so a leftover from the other
        // pair would show as well.
        EXPECT_FALSE(actions().pendingPermanentDeletion().has_value());
        EXPECT_FALSE(actions().notePendingPermanentDeletion().has_value());
        EXPECT_TRUE(waitUntil([&] { return shown.isNull(); }));
    }
    // Nothing was erased.
    EXPECT_EQ(model().library().state().trashedContainers.get().size(), 2u);
    // The sizes are the ones fillTrash() planted: two courses, three recordings and two notes.
    EXPECT_EQ(model().library().state().trashedRecordings.get().size(), 3u);
    EXPECT_EQ(model().notes().state().trashedNotes.get().size(), 2u);

    // The offer to restore an item's course instead goes ahead without erasing anything.
    const std::unique_ptr<ConfirmationDialog> parent(
        libraryConfirmation(*window, parentRestoreConfirmation(trashedCourse("c1", "分子生物学", "g1"))));
    // open() shows the dialog and returns, where exec() would block the test until someone
    // answered. The unique_ptr above owns the dialog and deletes it when the test ends.
    parent->open();
    EXPECT_FALSE(parent->buttons()[0]->isDestructive());
    EXPECT_EQ(parent->buttons()[0]->text(), s("Restore “分子生物学”"));
    for (Appearance appearance : {Appearance::light, Appearance::dark})
        shoot(s("recently-deleted-confirm-parent-restore"), appearance, parent.get());
    // Dismissed without accepting, so the course is not restored by this test.
    parent->reject();
}

} // namespace
