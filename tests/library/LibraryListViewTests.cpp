// The library list on screen: rows painted light and dark with their capsules, naming mark,
// selection and empty texts, the empty states, a new content editing only the rows that
// changed while the selection and the rows in view stay, the user's selection, opening and
// menus, and the rows as a screen reader finds them.

#include "LibraryFixtures.h"
#include "kit/ContentUnavailableView.h"
#include "library/LibraryEmptyStateView.h"
#include "library/LibraryListModel.h"
#include "library/LibraryListView.h"
#include "library/LibraryRowTexts.h"
#include "library/RecordingCapsule.h"
#include "style/FixedDesktopAppearance.h"
#include "support/AccessibilityEventLog.h"
#include "support/EventLoopWaits.h"
#include "support/PaintCounter.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace LibraryFixtures;

namespace {

// Of the three recordings this one fills in the most, so its row has the longest second line. Its
// 250,000 ms are 250 s, read as 04:10. Having target languages makes its capsule say 翻译, where the
// two recordings without any say 转写.
Recording titledRecording()
{
    Recording r = recording("r1", "2025-03-05T14:07:00Z");
    r.title = s("Thermodynamics: entropy and the second law");
    r.category = s("Lecture");
    r.keywords = {s("entropy"), s("heat engines")};
    r.durationMs = 250'000;
    r.sourceLanguage = LanguageCode::english;
    r.targetLanguages = {LanguageCode::mandarin, LanguageCode::spanish};
    r.courseSpaceId = s("c1");
    r.notebookId = s("n1");
    return r;
}

// No title and a pending title status together give the "Naming…" mark on an untitled row. The
// 3,725,000 ms are 3,725 s, that is 62 minutes and 5 seconds; the rows read 62:05, since minutes
// are not carried over into hours.
Recording untitledNamingRecording()
{
    Recording r = recording("r2", "2025-03-06T09:30:00Z");
    r.durationMs = 3'725'000;
    r.titleStatus = RecordingTitleStatus::pending;
    r.courseSpaceId = s("c1");
    return r;
}

// Pending like the recording before it, but with a title, so the mark has to appear beside a real
// title too. One millisecond short of a minute, it must read 00:59 and not 01:00. It has no
// course, so a renamed course must leave its row alone.
Recording transcriptRecording()
{
    Recording r = recording("r3", "2025-03-07T16:45:00Z");
    r.title = s("Office hours");
    r.durationMs = 59'999;
    r.titleStatus = RecordingTitleStatus::pending;
    return r;
}

// The anchor points into the titled recording r1 at 250,000 ms, which is why the note's second
// line starts with "Recording · 04:10".
Note anchoredNote()
{
    Note n = note("n-anchored", s("Questions for the tutorial"));
    NoteAnchor anchor;
    anchor.recordingId = s("r1");
    anchor.recordingOffsetMs = 250'000;
    n.anchor = anchor;
    return n;
}

// A note with no title and no anchor, which reads as "Untitled note". Clearing the notebook leaves
// it placed in its course alone, so it still follows a course rename.
Note plainNote()
{
    Note n = note("n-plain");
    n.notebookId.clear();
    return n;
}

// The id c1 has to match the courseSpaceId of the recordings above; the place in their second
// lines is looked up through it.
std::vector<RemoteCourseSpace> courses()
{
    return {course("c1", "物理学 Physics")};
}

// Keyed by course id, then matched by notebook id: r1 with c1 and n1 reads "物理学 Physics › 第一周 Week
// 1", while r2 with c1 alone reads just the course.
QHash<QString, std::vector<RemoteNotebook>> notebooks()
{
    return {{s("c1"), {notebook("n1", "c1", "第一周 Week 1")}}};
}

// Without an emptyText the field stays unset, so a section that has no rows adds no line of its
// own to the list.
LibrarySection section(LibrarySection::Kind kind, const char *title, std::vector<LibraryRow> rows,
                       std::optional<const char *> emptyText = std::nullopt)
{
    LibrarySection out;
    out.kind = kind;
    out.title = s(title);
    out.rows = std::move(rows);
    if (emptyText)
        out.emptyText = s(*emptyText);
    return out;
}

// Recordings and notes, each under its header, naming their places.
LibraryScreenContent twoSections()
{
    // The tests address these rows by number: 0 is the Recordings header, 1 to 3 are r1, r2 and
    // r3, 4 is the Notes header, 5 is the anchored note and 6 the plain one. Adding or reordering
    // a row here shifts the numbers they expect.
    LibraryScreenContent content;
    content.sections = {
        section(LibrarySection::Kind::recordings, "Recordings",
                {LibraryRow::recording(titledRecording()), LibraryRow::recording(untitledNamingRecording()),
                 LibraryRow::recording(transcriptRecording())},
                "No matching recordings"),
        section(LibrarySection::Kind::notes, "Notes", {LibraryRow::note(anchoredNote()), LibraryRow::note(plainNote())},
                "No matching notes"),
    };
    content.showsContainer = true;
    return content;
}

// A course page of `count` recordings r0, r1, …: no header, no places.
LibraryScreenContent manyRecordings(int count)
{
    // Title and empty text stay unset, so there is no header row and the model's row i is the
    // recording r<i>. The long-list tests count on that, and a count of 0 gives a section that
    // shows no rows at all.
    LibrarySection rows;
    rows.kind = LibrarySection::Kind::recordings;
    for (int i = 0; i < count; ++i) {
        // The pointer from qPrintable lives until the end of this full expression, long enough for
        // the call but not to be kept in a variable.
        Recording r = recording(qPrintable(s("r%1").arg(i)));
        r.title = s("Lecture %1").arg(i);
        // Each recording is one millisecond longer than the one before, r0 having 60,000 and r7
        // 60,007, so the records differ in more than id and title.
        r.durationMs = 60'000 + i;
        rows.rows.push_back(LibraryRow::recording(r));
    }
    LibraryScreenContent content;
    content.sections = {rows};
    return content;
}

LibraryScreenContent emptyStateContent(LibraryEmptyState state)
{
    LibraryScreenContent content;
    content.emptyState = std::move(state);
    return content;
}

// One list view on a screenshot stage, with shorthands for the tests. The window stays hidden
// until show() is called, so a test can choose whether content arrives before or after the list is
// on screen.
struct ListScene
{
    explicit ListScene(QSize size = QSize(560, 420))
        : stage(size)
    {
        list = new LibraryListView;
        stage.setContent(list, Qt::Alignment());
    }

    // Passes the same courses and notebooks every time. A test that changes a course name has to
    // call the list's own setContent instead.
    void setContent(const LibraryScreenContent &content) { list->setContent(content, courses(), notebooks()); }

    [[nodiscard]] QAbstractItemView &rows() const { return *list->rows(); }
    [[nodiscard]] QRect rectOf(const WorkbenchDetail &detail) const
    {
        // The row is looked up and dereferenced unchecked, so the detail must be in the current
        // content. The rectangle is in viewport coordinates and goes stale as soon as the list
        // scrolls or its rows change.
        return rows().visualRect(list->model().index(*list->model().rowOf(detail)));
    }
    [[nodiscard]] QStringList keys() const
    {
        // The keys come in the order of the model's rows, headers and empty texts included, so one
        // comparison covers both which rows exist and where they stand.
        QStringList out;
        for (int row = 0; row < list->model().rowCount(); ++row)
            out.append(list->model().key(row));
        return out;
    }
    // Until a turn of the event loop paints nothing.
    void settle()
    {
        // Each try counts with a fresh PaintCounter, so paints of an earlier turn are not held
        // against this one. A test calls this before it starts counting, or the first painting of
        // the window would be taken for the effect of its change.
        ASSERT_TRUE(waitUntil([&] {
            PaintCounter quiet;
            QCoreApplication::processEvents();
            return quiet.inWindow(stage.window()) == 0;
        }));
    }
    void show()
    {
        stage.window().show();
        // A failed ASSERT leaves only this helper, which is also why it returns void; the calling
        // test itself runs on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.window()));
    }

    ScreenshotStage stage;
    LibraryListView *list = nullptr;
};

} // namespace

// Each entry gets its own scene, which is then shot in each appearance without being rebuilt, so
// the same list has to repaint itself when the appearance changes. The pixels are checked by
// sampling a few points rather than against a stored picture.
TEST(LibraryListView, Screenshots)
{
    const struct
    {
        const char *name;
        LibraryScreenContent content;
        std::optional<WorkbenchDetail> selection;
        // Compared only for entries with an empty state; the entries that show rows leave it empty
        // and are checked by their pixels.
        QStringList texts; // what the page reads, row by row or in the empty state
    } shots[] = {
        {"library-list", twoSections(), WorkbenchDetail::note(s("n-anchored")), {}},
        {"library-list-selected-recording", twoSections(), WorkbenchDetail::recording(s("r1")), {}},
        {"library-list-course-page",
         [] {
             // Recordings has no rows but an empty text, so that text takes a row under its
             // header, while Notes shows a real row under its own.
             LibraryScreenContent content;
             content.sections = {section(LibrarySection::Kind::recordings, "Recordings", {}, "No recordings"),
                                 section(LibrarySection::Kind::notes, "Notes", {LibraryRow::note(plainNote())},
                                         "No notes")};
             return content;
         }(),
         std::nullopt,
         {}},
        {"library-empty-message",
         emptyStateContent({LibraryEmptyState::Message{s("No recordings"), s("waveform.circle"),
                                                       s("Recordings you make appear here.")}}),
         std::nullopt,
         {s("No recordings"), s("Recordings you make appear here.")}},
        {"library-empty-search",
         emptyStateContent({LibraryEmptyState::NoSearchResults{s("entropie")}}),
         std::nullopt,
         {s("No Results for “entropie”"), s("Check the spelling or try a new search.")}},
    };
    for (const auto &shot : shots) {
        SCOPED_TRACE(shot.name);
        ListScene scene;
        scene.setContent(shot.content);
        scene.list->setSelection(shot.selection);
        for (const Appearance appearance : appearances) {
            SCOPED_TRACE(nameOf(appearance));
            const QImage image = scene.stage.shoot(s(shot.name), appearance);
            // Two pixels in from the bottom left corner, a spot the content must leave bare for
            // this check to hold.
            const bool dark = appearance == Appearance::dark;
            // The canvas: black in the dark, white in the light.
            const QColor canvas = ScreenshotStage::colorAt(image, QPointF(2, scene.stage.window().height() - 2));
            EXPECT_EQ(canvas, dark ? QColor(Qt::black) : QColor(Qt::white));
            if (shot.content.emptyState) {
                EXPECT_TRUE(scene.list->showsEmptyState());
                const ContentUnavailableView &view = scene.list->emptyStateView()->content();
                EXPECT_EQ((QStringList{view.title(), view.description().value_or(QString())}), shot.texts);
                // An empty state has no rows, so the checks on ink and chip below do not apply to
                // it.
                continue;
            }
            EXPECT_FALSE(scene.list->showsEmptyState());
            // Every row shows ink; a selected row's chip is drawn in the text colour.
            for (int row = 0; row < scene.list->model().rowCount(); ++row) {
                const QRect area = scene.rows().visualRect(scene.list->model().index(row));
                // visualRect answers in viewport coordinates while the image shows the whole
                // window, so the corner is mapped over and the size kept.
                const QRectF inWindow(scene.rows().viewport()->mapTo(&scene.stage.window(), area.topLeft()),
                                      area.size());
                // An untouched canvas would give 0 in the dark and 255 in the light, so any other
                // value means something was painted. The margins of 20 and 2 pixels keep the row's
                // edges out of the measurement.
                EXPECT_NE(ScreenshotStage::strongestInk(image, inWindow.adjusted(20, 2, -20, -2), dark),
                          dark ? 0 : 255)
                    << row;
            }
            if (shot.selection) {
                const QRect chip = scene.rectOf(*shot.selection);
                // 12 pixels in and 2 down from the row's corner, which has to land on the chip's
                // own fill, clear of the row's text.
                const QPointF inside = scene.rows().viewport()->mapTo(&scene.stage.window(), chip.topLeft())
                                       + QPointF(12, 2);
                // The chip inverts the canvas: white on the black one, black on the white one.
                EXPECT_EQ(ScreenshotStage::colorAt(image, inside), dark ? QColor(Qt::white) : QColor(Qt::black));
            }
        }
    }
}

// Walks the accessible children of the rows' view and compares each with a table in row order,
// then drives one row through its press action, selection, focus and hiding.
TEST(LibraryListView, RowsReadTheirTitlesAndDetailsToAScreenReader)
{
    ListScene scene;
    scene.setContent(twoSections());
    scene.show();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&scene.rows());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), s("Library"));
    // The policy is a set of flags, so the test is for the Tab bit and leaves room for others such
    // as focus by click.
    EXPECT_TRUE(scene.rows().focusPolicy() & Qt::TabFocus);

    // Each item is named by its title and described by its second line as it is shown.
    const Recording titled = titledRecording();
    const Recording untitled = untitledNamingRecording();
    // The description is the second line as painted, mark and capsule word included. The value is
    // the plain detail: r3 is described as "转写 · Naming… · 00:59", but its value is "00:59 ·
    // English → ", with nothing after the arrow as it has no target language. Headers have
    // neither.
    const struct
    {
        QAccessible::Role role;
        QString name;
        QString description;
        QString value;
    } expected[] = {
        {QAccessible::Heading, s("Recordings"), {}, {}},
        {QAccessible::ListItem, recordingAccessibilityLabel(titled),
         s("Lecture · 翻译 · entropy · heat engines · 物理学 Physics › 第一周 Week 1 · 04:10"),
         s("04:10 · English → 普通话, Español · 物理学 Physics › 第一周 Week 1")},
        {QAccessible::ListItem, recordingAccessibilityLabel(untitled), s("62:05 · English →  · 物理学 Physics · Naming…"),
         s("62:05 · English →  · 物理学 Physics")},
        {QAccessible::ListItem, recordingAccessibilityLabel(transcriptRecording()), s("转写 · Naming… · 00:59"),
         s("00:59 · English → ")},
        {QAccessible::Heading, s("Notes"), {}, {}},
        {QAccessible::ListItem, s("Questions for the tutorial"),
         noteRowDetail(anchoredNote(), true, courses(), notebooks()),
         noteRowDetail(anchoredNote(), true, courses(), notebooks())},
        {QAccessible::ListItem, s("Untitled note"), noteRowDetail(plainNote(), true, courses(), notebooks()),
         noteRowDetail(plainNote(), true, courses(), notebooks())},
    };
    // An ASSERT, since the loop below uses the child number as an index into the table and would
    // run past its end if there were more children.
    ASSERT_EQ(list->childCount(), int(std::size(expected)));
    for (int row = 0; row < list->childCount(); ++row) {
        SCOPED_TRACE(row);
        QAccessibleInterface *item = list->child(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), expected[row].role);
        EXPECT_EQ(item->text(QAccessible::Name), expected[row].name);
        EXPECT_EQ(item->text(QAccessible::Description), expected[row].description);
        EXPECT_EQ(item->text(QAccessible::Value), expected[row].value);
        // Parent and index must lead back to where the item came from; a screen reader moves
        // between neighbours through them.
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), row);
        // Headings offer no action and take no focus, in keeping with clicks and arrows passing
        // them over.
        const bool isItem = expected[row].role == QAccessible::ListItem;
        EXPECT_EQ(item->actionInterface() != nullptr, isItem);
        EXPECT_EQ(item->state().focusable, isItem);
        EXPECT_FALSE(item->state().invisible);
        EXPECT_FALSE(item->state().offscreen);
    }
    // The table takes the notes' texts from noteRowDetail itself, so it would not notice a change
    // in that function. This pins the start of the text to a literal, 250,000 ms giving 04:10.
    EXPECT_TRUE(noteRowDetail(anchoredNote(), true, courses(), notebooks()).startsWith(s("Recording · 04:10")));

    // The press opens the row; the selected row reads as selected, and as focused while the
    // list has the keyboard.
    QSignalSpy activated(scene.list, &LibraryListView::activated);
    // Child 5 is the anchored note, counting the two headers among the children.
    list->child(5)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.first().first().value<WorkbenchDetail>(), WorkbenchDetail::note(s("n-anchored")));
    scene.list->setSelection(WorkbenchDetail::recording(s("r2")));
    EXPECT_TRUE(list->child(2)->state().selected);
    EXPECT_FALSE(list->child(1)->state().selected);
    // Selection and focus are separate states: r2 stays selected here, but without the keyboard in
    // the list it must not read as focused.
    scene.rows().clearFocus();
    EXPECT_FALSE(list->child(2)->state().focused);
    // A widget has focus only while its window is active, and activation depends on the window
    // system, hence the wait after setFocus.
    scene.stage.window().activateWindow();
    scene.rows().setFocus();
    ASSERT_TRUE(waitUntil([&] { return scene.rows().hasFocus(); }));
    EXPECT_TRUE(list->child(2)->state().focused);
    EXPECT_FALSE(list->child(1)->state().focused);

    // A list that is not shown has no row on screen.
    scene.list->hide();
    // The interfaces still answer for a hidden list with the same number of children; only their
    // states change.
    for (int row = 0; row < list->childCount(); ++row) {
        EXPECT_TRUE(list->child(row)->state().invisible) << row;
        EXPECT_TRUE(list->child(row)->state().offscreen) << row;
    }
    scene.list->show();
    EXPECT_FALSE(list->child(1)->state().invisible);
}

// Each step sets a content and then asks for the events since the step before. The contents build
// on one another, so the steps cannot be reordered or taken out singly.
TEST(LibraryListView, ARowTellsAScreenReaderOfEachNewTextOnceAndOfNothingElse)
{
    ListScene scene;
    scene.setContent(twoSections());
    scene.show();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&scene.rows());
    ASSERT_NE(list, nullptr);
    // The reader has read every row.
    for (int row = 0; row < list->childCount(); ++row)
        (void)list->child(row)->text(QAccessible::Name);
    // Started after the rows have been shown and read, so that events from the first filling stay
    // out of the log.
    AccessibilityEventLog log;
    // Turns the logged changes into lines such as "name 1: …", where the number is the row, and
    // empties the log, so each call covers only what came after the last one. Events of other
    // kinds are dropped.
    const auto changes = [&] {
        QStringList out;
        for (const AccessibilityEventLog::Entry &entry : log.entries()) {
            if (entry.type == QAccessible::NameChanged || entry.type == QAccessible::DescriptionChanged)
                out.append(s("%1 %2: %3")
                               .arg(entry.type == QAccessible::NameChanged ? s("name") : s("description"))
                               .arg(entry.child)
                               .arg(entry.type == QAccessible::NameChanged ? entry.name : entry.description));
        }
        log.clear();
        return out;
    };

    // The same content again changes nothing a reader hears.
    scene.setContent(twoSections());
    EXPECT_EQ(changes(), QStringList());

    // A rename: the row's new name, once; its second line stays.
    LibraryScreenContent renamed = twoSections();
    Recording retitled = titledRecording();
    retitled.title = s("Entropy, revisited");
    renamed.sections[0].rows[0] = LibraryRow::recording(retitled);
    scene.setContent(renamed);
    // The second line does not contain the title, so the list holds no entry for a description.
    EXPECT_EQ(changes(), QStringList{s("name 1: ") + recordingAccessibilityLabel(retitled)});
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), recordingAccessibilityLabel(retitled));
    scene.setContent(renamed);
    EXPECT_EQ(changes(), QStringList());

    // A record that changes in what no row shows: nothing.
    Recording transcribed = retitled;
    // The record now differs from the one in the list, yet its texts are the same. Events must
    // follow from the texts a row shows and not from the record being unequal.
    transcribed.transcriptSyncedAt = utc("2025-03-05T15:00:00Z");
    renamed.sections[0].rows[0] = LibraryRow::recording(transcribed);
    scene.setContent(renamed);
    EXPECT_EQ(changes(), QStringList());

    // The title found at last: the untitled row's name and its second line, each once.
    Recording named = untitledNamingRecording();
    named.title = s("Heat engines");
    // With the status done the mark goes as well, and the second line changes from "62:05 ·
    // English →  · 物理学 Physics · Naming…" to "转写 · 物理学 Physics · 62:05". Both of the row's texts
    // are therefore new.
    named.titleStatus = RecordingTitleStatus::done;
    renamed.sections[0].rows[1] = LibraryRow::recording(named);
    scene.setContent(renamed);
    EXPECT_EQ(changes(), (QStringList{s("name 2: ") + recordingAccessibilityLabel(named),
                                      s("description 2: 转写 · 物理学 Physics · 62:05")}));

    // A course renamed: each row that names it (not the third recording, which has no
    // course) tells its new second line, once.
    scene.list->setContent(renamed, {course("c1", "Physik")}, notebooks());
    const QStringList placed = changes();
    QStringList rows;
    for (const QString &change : placed) {
        EXPECT_TRUE(change.startsWith(s("description ")) && change.contains(s("Physik"))) << change.toStdString();
        // Keeps what stands before the first colon, "description 1" for row 1. Texts such as 04:10
        // hold colons of their own, so the cut has to be at the first.
        rows.append(change.section(u':', 0, 0));
    }
    EXPECT_EQ(rows, (QStringList{s("description 1"), s("description 2"), s("description 5"), s("description 6")}));
}

// Signal spies count what the list reports while mouse and keyboard events are sent to it. A
// selection set by code must stay silent, or the owner that set it would hear its own change back.
TEST(LibraryListView, TheUserSelectsWithClicksAndArrowsAndOpensWithDoubleClickAndReturn)
{
    ListScene scene;
    scene.setContent(twoSections());
    scene.show();
    QSignalSpy selections(scene.list, &LibraryListView::selectionChanged);
    QSignalSpy activations(scene.list, &LibraryListView::activated);
    QSignalSpy menus(scene.list, &LibraryListView::contextMenuRequested);
    // Mouse positions are relative to the viewport, which receives the mouse events; key presses
    // go to the view itself.
    QWidget *viewport = scene.rows().viewport();

    // Set from outside: highlighted, not reported back.
    scene.list->setSelection(WorkbenchDetail::recording(s("r3")));
    EXPECT_EQ(selections.size(), 0);
    EXPECT_EQ(scene.list->selection(), WorkbenchDetail::recording(s("r3")));

    // A click selects and only selects.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, scene.rectOf(WorkbenchDetail::recording(s("r1"))).center());
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections.last().first().value<std::optional<WorkbenchDetail>>(), WorkbenchDetail::recording(s("r1")));
    EXPECT_EQ(activations.size(), 0);

    // A header takes no click; the arrows pass over it.
    QRect header = scene.rows().visualRect(scene.list->model().index(4));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, header.center());
    EXPECT_EQ(scene.list->selection(), WorkbenchDetail::recording(s("r1")));
    // r3 is row 3 and the Notes header row 4, so one press of Down must land on row 5, the
    // anchored note. The spy is cleared next so that only the key press is counted.
    scene.list->setSelection(WorkbenchDetail::recording(s("r3")));
    selections.clear();
    QTest::keyClick(&scene.rows(), Qt::Key_Down);
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(scene.list->selection(), WorkbenchDetail::note(s("n-anchored")));

    QTest::keyClick(&scene.rows(), Qt::Key_Return);
    ASSERT_EQ(activations.size(), 1);
    EXPECT_EQ(activations.last().first().value<WorkbenchDetail>(), WorkbenchDetail::note(s("n-anchored")));

    QTest::mouseDClick(viewport, Qt::LeftButton, {}, scene.rectOf(WorkbenchDetail::note(s("n-plain"))).center());
    ASSERT_EQ(activations.size(), 2);
    EXPECT_EQ(activations.last().first().value<WorkbenchDetail>(), WorkbenchDetail::note(s("n-plain")));

    // A right-click asks for the row's menu where it was made; none on a header.
    header = scene.rows().visualRect(scene.list->model().index(4));
    const QPoint onRow = scene.rectOf(WorkbenchDetail::recording(s("r2"))).center();
    // Carries both positions, as a real right-click does: the local one finds the row, the global
    // one is what the signal must hand on for placing the menu. sendEvent delivers at once, so no
    // waiting is needed.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, onRow, viewport->mapToGlobal(onRow));
    QCoreApplication::sendEvent(viewport, &rightClick);
    QContextMenuEvent onHeader(QContextMenuEvent::Mouse, header.center(), viewport->mapToGlobal(header.center()));
    QCoreApplication::sendEvent(viewport, &onHeader);
    // One signal for two events, the one on the header having asked for nothing.
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.first().at(0).value<WorkbenchDetail>(), WorkbenchDetail::recording(s("r2")));
    EXPECT_EQ(menus.first().at(1).toPoint(), viewport->mapToGlobal(onRow));
}

// Runs one list through a chain of contents and compares its keys after each step with those
// worked out from the content. The chain covers removal, insertion in several places at once, a
// full reversal, a complete exchange and emptying.
TEST(LibraryListView, ANewContentEditsTheRowsInPlace)
{
    // Each step's content, from the one before; the list must end up with exactly the rows
    // the content lists, without ever being reset.
    const auto withRows = [](std::vector<int> ids) {
        LibraryScreenContent content = manyRecordings(0);
        // manyRecordings(id + 1) ends with the recording r<id>, so id 3 takes the last of r0 to
        // r3. The same id gives an equal row in every step, which lets the list recognise rows
        // that stay.
        for (const int id : ids)
            content.sections[0].rows.push_back(manyRecordings(id + 1).sections[0].rows.back());
        return content;
    };
    const struct
    {
        const char *name;
        LibraryScreenContent content;
    } steps[] = {
        {"first", withRows({0, 1, 2, 3, 4})},
        {"one removed", withRows({0, 1, 3, 4})},
        {"two inserted", withRows({5, 0, 1, 3, 6, 4})},
        {"reversed", withRows({4, 6, 3, 1, 0, 5})},
        {"replaced", withRows({7, 8})},
        {"with sections", twoSections()},
        {"empty", LibraryScreenContent{}},
        {"again", withRows({1, 2})},
    };
    ListScene scene;
    // Attached before the first content, so it watches every insertion, removal and move from the
    // start. Warning mode logs what it finds instead of failing through Qt's own test runner,
    // which is not running these tests.
    QAbstractItemModelTester tester(&scene.list->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&scene.list->model(), &QAbstractItemModel::modelReset);
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        scene.setContent(step.content);
        QStringList expected;
        for (const LibrarySection &section : step.content.sections) {
            // The same order the list has to follow: header if there is a title, then the empty
            // text if there are no rows, then the rows.
            if (section.title)
                expected.append(s("section-header-") + LibrarySection::rawValue(section.kind));
            if (section.rows.empty() && section.emptyText)
                expected.append(s("section-empty-") + LibrarySection::rawValue(section.kind));
            for (const LibraryRow &row : section.rows)
                expected.append(row.id());
        }
        EXPECT_EQ(scene.keys(), expected);
        EXPECT_EQ(scene.list->content(), step.content);
    }
    // A reset would make the view drop its selection and current row, which is why the edits must
    // come as single row changes.
    EXPECT_EQ(resets.size(), 0);
}

// Counts the model's signals around a change to r2 alone. The scene is settled first, and the
// spies and the paint counter are set up after that, so none of them sees the first filling.
TEST(LibraryListView, ChangingOneRowRepaintsThatRowAlone)
{
    ListScene scene;
    LibraryScreenContent content = twoSections();
    scene.setContent(content);
    scene.show();
    scene.settle();

    QSignalSpy changed(&scene.list->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&scene.list->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&scene.list->model(), &QAbstractItemModel::rowsRemoved);
    PaintCounter paints;
    Recording renamed = untitledNamingRecording();
    renamed.title = s("Carnot cycles");
    renamed.titleStatus = RecordingTitleStatus::done;
    content.sections[0].rows[1] = LibraryRow::recording(renamed);
    scene.setContent(content);

    ASSERT_EQ(changed.size(), 1);
    // Arguments 0 and 1 are the first and last changed index; both being row 2 means the signal
    // covers that row and no neighbour.
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 2);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 2);
    EXPECT_EQ(inserted.size() + removed.size(), 0);
    const QRect row = scene.rectOf(WorkbenchDetail::recording(s("r2")));
    // A change only schedules a repaint, which comes with a later turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return paints.of(scene.rows().viewport()) > 0; }));
    EXPECT_TRUE(QRegion(row).contains(paints.regionOf(scene.rows().viewport()).boundingRect()))
        << paints.describeIn(scene.stage.window());
    EXPECT_EQ(scene.list->model().texts(2).title, s("Carnot cycles"));

    // The same content again changes nothing; a new course name changes the rows placed in it.
    changed.clear();
    scene.setContent(content);
    EXPECT_EQ(changed.size(), 0);
    std::vector<RemoteCourseSpace> renamedCourses{course("c1", "Physik")};
    scene.list->setContent(content, renamedCourses, notebooks());
    QList<int> changedRows;
    // Takes just the first index of each signal, so the expected list also demands one signal per
    // row: a joint signal for rows 1 and 2 would show up as 1 alone.
    for (const QList<QVariant> &signal : changed)
        changedRows.append(signal.first().toModelIndex().row());
    // r1 and r2 live in the course, and so do both notes; r3 is nowhere.
    EXPECT_EQ(changedRows, (QList<int>{1, 2, 5, 6}));
}

// Puts r30 at the top of the view and selects it, then inserts rows around it. Neither the
// selection nor the row's place on screen may move, though its row number does.
TEST(LibraryListView, InsertedRowsKeepTheSelectionAndTheRowsInView)
{
    ListScene scene(QSize(480, 300));
    LibraryScreenContent content = manyRecordings(60);
    scene.setContent(content);
    scene.show();
    scene.list->setSelection(WorkbenchDetail::recording(s("r30")));
    scene.rows().scrollTo(scene.list->model().index(30), QAbstractItemView::PositionAtTop);
    const int topBefore = scene.rectOf(WorkbenchDetail::recording(s("r30"))).top();
    const int scrollBefore = scene.rows().verticalScrollBar()->value();
    // The list has to be scrolled down for this test to mean anything; at the very top there would
    // be no rows above the view to make up for.
    ASSERT_GT(scrollBefore, 0);
    QSignalSpy selections(scene.list, &LibraryListView::selectionChanged);

    const struct
    {
        const char *name;
        int at;
    } insertions[] = {{"above the rows in view", 0}, {"among them", 31}, {"below them", 58}};
    // New ids start at r100, clear of r0 to r59, as the rows are told apart by id.
    int next = 100;
    for (const auto &insertion : insertions) {
        SCOPED_TRACE(insertion.name);
        Recording added = recording(qPrintable(s("r%1").arg(next++)));
        content.sections[0].rows.insert(content.sections[0].rows.begin() + insertion.at, LibraryRow::recording(added));
        scene.setContent(content);
        EXPECT_EQ(scene.list->selection(), WorkbenchDetail::recording(s("r30")));
        const QModelIndexList selected = scene.rows().selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1);
        // Checked by key, since the index of the selected row has changed with the insertions
        // above it.
        EXPECT_EQ(scene.list->model().key(selected.first().row()), s("recording-r30"));
        EXPECT_EQ(scene.rectOf(WorkbenchDetail::recording(s("r30"))).top(), topBefore);
    }
    EXPECT_EQ(selections.size(), 0);

    // The selected row leaving clears the highlight without a word from the user.
    std::erase_if(content.sections[0].rows, [](const LibraryRow &row) { return row.id() == s("recording-r30"); });
    scene.setContent(content);
    EXPECT_FALSE(scene.rows().selectionModel()->hasSelection());
    EXPECT_EQ(selections.size(), 0);
}

// Rows far beyond the first screenfuls are laid out over the next turns of the event loop:
// they are still reached at once by the keyboard, by a scroll to them and by a new content
// that keeps them in view, and the list scrolls to its very end once the loop has run.
TEST(LibraryListView, ALongListReachesItsLastRowsBeforeTheyAreLaidOut)
{
    // Each block below builds its own scene, so rows laid out in one cannot help the next. In the
    // first three the event loop is not run between setting the content and checking the result; a
    // wait added there would take away what they test.
    constexpr int count = 5000;
    const auto inView = [](const ListScene &scene, int row) {
        // A row without a place yet may give an empty rectangle, so validity is checked first; the
        // row must then lie wholly inside the viewport, not just touch it.
        const QRect rect = scene.rows().visualRect(scene.list->model().index(row));
        return rect.isValid() && scene.rows().viewport()->rect().contains(rect);
    };
    {
        SCOPED_TRACE("the End key");
        ListScene scene(QSize(480, 300));
        scene.show();
        scene.rows().setFocus();
        scene.setContent(manyRecordings(count));
        // Gives the keyboard a known start at the first row, so that End has to cross the whole
        // list, from row 0 to row 4999.
        scene.rows().setCurrentIndex(scene.list->model().index(0));
        QTest::keyClick(&scene.rows(), Qt::Key_End);
        EXPECT_EQ(scene.rows().currentIndex().row(), count - 1);
        EXPECT_TRUE(inView(scene, count - 1));
    }
    {
        SCOPED_TRACE("a scroll to a row");
        ListScene scene(QSize(480, 300));
        scene.show();
        scene.setContent(manyRecordings(count));
        scene.rows().scrollTo(scene.list->model().index(count - 10), QAbstractItemView::PositionAtTop);
        EXPECT_TRUE(inView(scene, count - 10));
    }
    {
        SCOPED_TRACE("a new content with the rows in view far down");
        ListScene scene(QSize(480, 300));
        LibraryScreenContent content = manyRecordings(count);
        scene.setContent(content);
        scene.show();
        // Row 4900 goes to the top. The insertion at the front then makes r4900 row 4901, and its
        // place on screen must be the same with no turn of the event loop in between.
        scene.rows().scrollTo(scene.list->model().index(count - 100), QAbstractItemView::PositionAtTop);
        const int topBefore = scene.rectOf(WorkbenchDetail::recording(s("r%1").arg(count - 100))).top();
        Recording added = recording("added");
        content.sections[0].rows.insert(content.sections[0].rows.begin(), LibraryRow::recording(added));
        scene.setContent(content);
        EXPECT_EQ(scene.rectOf(WorkbenchDetail::recording(s("r%1").arg(count - 100))).top(), topBefore);
    }
    {
        SCOPED_TRACE("the scroll bar's reach");
        ListScene scene(QSize(480, 300));
        scene.setContent(manyRecordings(count));
        scene.show();
        QScrollBar &bar = *scene.rows().verticalScrollBar();
        const int rowHeight = scene.rows().visualRect(scene.list->model().index(0)).height();
        // Takes all rows to be as high as the first, which holds here as they have no headers and
        // the same kind of content. With rows of 40 pixels and a viewport of 300, the reach would
        // be 5000 × 40 − 300 = 199,700.
        const int reach = count * rowHeight - scene.rows().viewport()->height();
        // The maximum grows while the rows are being laid out, so the exact end is awaited;
        // stopping at any larger value than before would accept a half-finished layout.
        ASSERT_TRUE(waitUntil([&] { return bar.maximum() == reach; })) << bar.maximum() << " of " << reach;
        bar.setValue(bar.maximum());
        QCoreApplication::processEvents();
        EXPECT_TRUE(inView(scene, count - 1));
    }
}

// Paints the capsule alone into an image filled with the chip's colour and reads the pixels back.
// No list is involved, so the selected state is passed straight to the capsule.
TEST(RecordingCapsule, ItsWordAndOutlineFollowTheRowSelection)
{
    // Painted four times over on the row's chip (paper, or ink when selected): the outline's
    // grey where it crosses the capsule's leading edge, and the word's strongest ink.
    constexpr qreal zoom = 4;
    const struct
    {
        const char *name;
        Appearance appearance;
        bool isSelected;
        // Worked out by blending over the chip: black at 22 % on white leaves 255 × 0.78 ≈ 199,
        // and white at 24 % on black gives 255 × 0.24 ≈ 61. Selected, white at 62 % on black gives
        // 158 and black at 62 % on white leaves 97.
        int outline; // grey level over the chip
        bool wordDark;
    } cases[] = {
        // The quiet outline on an unselected row: black at 22 % on white, white at 24 % on black.
        {"light", Appearance::light, false, 199, true},
        {"dark", Appearance::dark, false, 61, false},
        // Selected: the canvas shade at 62 % on the inverted chip, and so is the word.
        {"light, selected", Appearance::light, true, 158, false},
        {"dark, selected", Appearance::dark, true, 97, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FixedDesktopAppearance desktop;
        desktop.setAppearance(c.appearance);
        ViewEnvironment environment(desktop);
        const bool dark = c.appearance == Appearance::dark;
        // Black when exactly one of the two holds: a dark canvas unselected, or a light one
        // selected. In the other two cases the chip is white.
        const QColor chip = (dark != c.isSelected) ? QColor(Qt::black) : QColor(Qt::white);
        const RecordingCapsule capsule(RecordingCapsule::Kind::mode(s("转写")), c.isSelected);
        // The extra 8 pixels leave a margin of 4 on each side, matching the translation below.
        QImage image((capsule.size() * zoom).toSize() + QSize(8, 8), QImage::Format_ARGB32);
        image.fill(chip);
        {
            QPainter painter(&image);
            // Moved before scaling, so the margin stays 4 image pixels; the other way round it
            // would become 16 and push the capsule off the image.
            painter.translate(4, 4);
            painter.scale(zoom, zoom);
            capsule.paint(painter, QPointF(0, 0), environment);
        }
        // Half a capsule pixel in from the leading edge, x = 4 + 2 = 6, and halfway down, where
        // the outline runs straight and away from the corners.
        const QColor edge = image.pixelColor(4 + int(zoom / 2), 4 + int(capsule.size().height() * zoom / 2));
        // The tolerance of 4 allows for rounding in the blending and is far smaller than the gaps
        // between the four expected greys.
        EXPECT_NEAR(edge.red(), c.outline, 4);
        int darkest = 255;
        int lightest = 0;
        // Leaves out 3 capsule pixels above and below and 8 at either side, so that the outline is
        // not taken for the word. Reading red alone will do, as the colours compared here are
        // greys.
        for (int y = 4 + 3 * int(zoom); y < image.height() - 4 - 3 * int(zoom); ++y) {
            for (int x = 4 + 8 * int(zoom); x < image.width() - 4 - 8 * int(zoom); ++x) {
                darkest = std::min(darkest, image.pixelColor(x, y).red());
                lightest = std::max(lightest, image.pixelColor(x, y).red());
            }
        }
        // The word stands out from its chip in the right direction.
        if (c.wordDark)
            EXPECT_LT(darkest, chip.red() - 60);
        else
            EXPECT_GT(lightest, chip.red() + 60);
    }
}
