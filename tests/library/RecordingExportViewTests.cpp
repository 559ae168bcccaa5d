// A recording's export menu on its page's toolbar and in its library row's menu, and the
// export-ready sheet that follows an export, in a main window of fakes: what each offers,
// what a screen reader finds and names, the keys, and screenshots light and dark of the menus
// open and the sheet ready and failed.
#include "kit/BorderlessButton.h"
#include "kit/WorkbenchButton.h"
#include "library/ExportReadySheet.h"
#include "library/LibraryListModel.h"
#include "library/LibraryListView.h"
#include "library/LibraryPage.h"
#include "library/LibraryRowActions.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "shell/WorkbenchPrimaryItems.h"
#include "support/AccessibilityEventLog.h"
#include "support/AccessibleMenus.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchWindowTestSupport.h"
#include "workspace/FakeFileSharing.h"
#include "workspace/ModelTestAccess.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace WorkbenchWindowTest;

const QStringList exportEntries{s("Markdown"),       s("HTML"),           s("PDF"),
                                s("JSON"),           s(""),               s("Original audio"),
                                s(""),               s("Copy transcript"), s("Copy as Markdown")};

Recording exportedRecording()
{
    Recording recording;
    recording.id = s("r1");
    recording.ownerId = s("local-user");
    recording.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 30));
    recording.durationMs = 3'125'000;
    recording.sourceLanguage = LanguageCode::english;
    recording.targetLanguages = {LanguageCode::spanish};
    recording.title = s("Cell membranes and transport");
    TranscriptSegment segment;
    segment.id = s("seg-1");
    segment.isFinal = true;
    segment.startMs = 0;
    segment.endMs = 4'000;
    segment.text = s("Water crosses the membrane by osmosis.");
    segment.language = LanguageCode::english;
    recording.transcriptSegments = {segment};
    return recording;
}

// A menu's rows as a screen reader reads them: each name, "" for a divider.
QStringList readRows(QAccessibleInterface &menu)
{
    QStringList rows;
    for (int i = 0; i < menu.childCount(); ++i) {
        QAccessibleInterface *row = menu.child(i);
        rows << (row->role() == QAccessible::Separator ? QString() : row->text(QAccessible::Name));
    }
    return rows;
}

// The open menus a host holds, as the bridge finds them, in order.
std::vector<QAccessibleInterface *> openMenusUnder(QWidget &host)
{
    std::vector<QAccessibleInterface *> menus;
    QAccessibleInterface *holder = QAccessible::queryAccessibleInterface(&host);
    for (int i = 0; holder && i < holder->childCount(); ++i)
        if (QAccessibleInterface *child = holder->child(i); child && child->role() == QAccessible::PopupMenu)
            menus.push_back(child);
    return menus;
}

class RecordingExportView : public LoadedWindowTest
{
protected:
    void SetUp() override
    {
        LoadedWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(runtime.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // The exports go to a folder of this test's own.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        window->setFileSharing(sharing);
        window->resize(1180, 760);
        ModelTestAccess::state(model().recordings()).recordings.set({exportedRecording()});
        settle();
    }

    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        LoadedWindowTest::TearDown();
    }

    WorkbenchPrimaryItems &items()
    {
        auto *items = window->findChild<WorkbenchPrimaryItems *>();
        EXPECT_NE(items, nullptr);
        return *items;
    }

    void openRecordingPage()
    {
        window->navigation().push(WorkbenchDetail::recording(s("r1")));
        settle();
    }

    // The toolbar's menu opened from the keyboard with `key`, as a person on "Export" does;
    // `inside` runs while it is open (the button opens it in a loop of its own, which ends
    // when it closes), and it is closed after. Its entries stay for the test to choose from.
    QMenu &withToolbarMenuOpen(const std::function<void(QMenu &)> &inside, Qt::Key key = Qt::Key_Return)
    {
        QAbstractButton &button = *items().exportButton();
        QMenu &menu = *items().exportMenu();
        bool ran = false;
        const QMetaObject::Connection opening = QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
            QTimer::singleShot(0, &menu, [&] {
                ran = true;
                inside(menu);
                menu.close();
            });
        });
        button.setFocus();
        QTest::keyClick(&button, key);
        QObject::disconnect(opening);
        settle();
        EXPECT_TRUE(ran) << "the menu did not open";
        EXPECT_FALSE(menu.isVisible());
        return menu;
    }


    // The sheet that the export asked for ends in, once it is up.
    ExportReadySheet *sheetOnceUp()
    {
        EXPECT_TRUE(waitUntil([&] { return window->exportReadySheet() && window->exportReadySheet()->isVisible(); }));
        return window->exportReadySheet();
    }

    QTemporaryDir runtime;
    QByteArray savedRuntime;
    FakeFileSharing sharing;
    MenusOpenAtOnce menusAtOnce;
};

TEST_F(RecordingExportView, TheToolbarsExportMenuOpensFromTheKeyboardAndIsReadUnderItsButton)
{
    EXPECT_FALSE(items().exportButton()->isVisible()) << "no recording shown on the live page";
    openRecordingPage();
    QAbstractButton &button = *items().exportButton();
    ASSERT_TRUE(button.isVisible());
    EXPECT_EQ(button.accessibleName(), s("Export"));
    EXPECT_EQ(button.toolTip(), s("Export or share this recording"));
    EXPECT_EQ(button.focusPolicy(), Qt::StrongFocus);
    // One of the toolbar's own buttons: as tall as its other labelled one, the languages
    // button of the live page, inside the same border as the inspector's.
    WorkbenchButton &inspector = *items().inspectorToggle();
    EXPECT_EQ(button.height(), items().languagesButton()->sizeHint().height());
    for (const Appearance appearance : appearances) {
        const QImage toolbar = shoot(s("recording-page-toolbar"), appearance);
        const auto leftEdge = [&](const QWidget &control) {
            const QPoint at = control.mapTo(window.get(), QPoint(0, control.height() / 2));
            return ScreenshotStage::strongestInk(toolbar, QRectF(at.x(), at.y() - 2, 1.5, 4), appearance == Appearance::dark);
        };
        EXPECT_NEAR(leftEdge(button), leftEdge(inspector), 24) << nameOf(appearance);
    }

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        withToolbarMenuOpen(
            [&](QMenu &menu) {
                for (const QAction *action : menu.actions())
                    EXPECT_TRUE(action->isSeparator() || action->isEnabled()) << action->text().toStdString();
                QAccessibleInterface *read = openMenuUnder(&items());
                ASSERT_NE(read, nullptr);
                EXPECT_EQ(readRows(*read), exportEntries);
            },
            key);
    }

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        desktop.setAppearance(appearance);
        settle();
        withToolbarMenuOpen([&](QMenu &menu) {
            // In the window's appearance, each entry with its symbol.
            const int paper = menu.palette().color(QPalette::Window).lightness();
            EXPECT_TRUE(appearance == Appearance::dark ? paper < 80 : paper > 200) << nameOf(appearance) << " " << paper;
            for (const QAction *action : menu.actions())
                EXPECT_TRUE(action->isSeparator() || !action->icon().isNull()) << action->text().toStdString();
            shootMenus(s("recording-toolbar-export-menu"), appearance, {&menu});
        });
    }
}

TEST_F(RecordingExportView, ARowsExportSubmenuIsReadBesideItsMenuAndOpensForAReader)
{
    window->navigation().setNavigation([] {
        WorkbenchNavigation navigation;
        navigation.route = WorkbenchRoute::allRecordings();
        return navigation;
    }());
    settle();
    auto *page = qobject_cast<LibraryPage *>(window->currentPage());
    ASSERT_NE(page, nullptr);
    page->refreshNow();
    QAbstractItemView &rows = *page->list()->rows();
    const QRect row = rows.visualRect(page->list()->model().index(0));
    // Near the row's start: the offscreen screen is narrower than the window.
    const QPoint at(row.left() + 24, row.center().y());

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        desktop.setAppearance(appearance);
        settle();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(rows.viewport(), &event);
        settle();
        QMenu *menu = window->libraryRowActions().rowMenu();
        ASSERT_NE(menu, nullptr);
        std::vector<QAccessibleInterface *> read = openMenusUnder(*page);
        ASSERT_EQ(read.size(), 1u);
        QAccessibleInterface *exportRow = read.front()->child(1);
        ASSERT_NE(exportRow, nullptr);
        EXPECT_EQ(exportRow->text(QAccessible::Name), s("Export"));
        EXPECT_TRUE(exportRow->state().hasPopup);
        ASSERT_NE(exportRow->actionInterface(), nullptr);
        // A reader's press opens the submenu beside the menu, which stays open.
        exportRow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QMenu *submenu = entryTitled(*menu, s("Export"))->menu();
        ASSERT_TRUE(waitUntil([&] { return submenu->isVisible(); }));
        EXPECT_TRUE(menu->isVisible());
        read = openMenusUnder(*page);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(readRows(*read.back()), exportEntries);
        EXPECT_EQ(read.back()->text(QAccessible::Name), s("Export"));
        shootMenus(s("library-recording-row-export-menu"), appearance, {menu, submenu});
        menu->close();
        settle();
    }
}

TEST_F(RecordingExportView, AnExportEndsInTheReadySheetWhoseShareHandsTheFileToTheDesktop)
{
    openRecordingPage();
    entryTitled(withToolbarMenuOpen([](QMenu &) {}), s("JSON"))->trigger();
    ExportReadySheet *sheet = sheetOnceUp();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), s("Export ready"));
    EXPECT_EQ(sheet->titleLabel()->text(), s("Export ready"));
    EXPECT_EQ(sheet->fileNameLabel()->text(), s("voxtide-r1.json"));
    EXPECT_EQ(sheet->failureLabel(), nullptr);
    EXPECT_EQ(sheet->shareButton()->accessibleName(), s("Share file"));
    EXPECT_EQ(sheet->doneButton()->accessibleName(), s("Done"));
    const QString path = runtime.path() + s("/voxtide-exports/voxtide-r1.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).isObject());

    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)shoot(s("export-ready-sheet"), appearance, sheet);

    // The keyboard reaches Share file and Done; Share hands the file over and leaves the
    // sheet up, Done closes it.
    sheet->shareButton()->setFocus();
    QTest::keyClick(sheet->shareButton(), Qt::Key_Space);
    settle();
    EXPECT_EQ(sharing.shared, QStringList{path});
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(waitUntil([&] { return window->exportReadySheet() == nullptr; }));
    EXPECT_FALSE(window->presentations().isExportSharePresented);
}

TEST_F(RecordingExportView, AFailedExportSaysWhyInTheSheetAndToAScreenReader)
{
    openRecordingPage();
    const AccessibilityEventLog log;
    // The fixture's recording has no audio on this computer.
    entryTitled(withToolbarMenuOpen([](QMenu &) {}), s("Original audio"))->trigger();
    ExportReadySheet *sheet = sheetOnceUp();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(log.announced(), QStringList{s("The local audio file is unavailable")});
    EXPECT_EQ(sheet->windowTitle(), s("Export failed"));
    EXPECT_EQ(sheet->shareButton(), nullptr);
    ASSERT_NE(sheet->failureLabel(), nullptr);
    EXPECT_EQ(sheet->failureLabel()->text(), s("The local audio file is unavailable"));
    // A short failure reads on one line.
    EXPECT_GE(sheet->failureLabel()->width(),
              sheet->failureLabel()->fontMetrics().horizontalAdvance(sheet->failureLabel()->text()));
    EXPECT_EQ(sheet->doneButton()->accessibleName(), s("Done"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)shoot(s("export-failed-sheet"), appearance, sheet);
    sheet->doneButton()->click();
    settle();
    EXPECT_FALSE(window->presentations().isExportSharePresented);
    EXPECT_TRUE(sharing.shared.isEmpty());
}

} // namespace
