// The quick note docked under the live page while a session records, in a main window
// signed in at the stand-in back end: the heights rule on screen, collapsing to the header,
// resizing by drag and by assistive software (both stored), the names a screen reader says,
// and typing that makes the recording's quick note. With screenshots, light and dark,
// expanded and collapsed.
#include "captions/LiveCaptionsTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "captions/CaptionStageView.h"
#include "captions/LivePage.h"
#include "kit/BorderlessButton.h"
#include "notes/QuickNote.h"
#include "notes/QuickNoteDock.h"
#include "notes/QuickNotePanel.h"
#include "notes/RichNoteEditor.h"
#include "settings/AppPreferences.h"
#include "workbench/QuickNoteDrafts.h"
#include "workbench/WorkbenchNavigator.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextCursor>

namespace {

using WorkbenchWindowTest::s;
using LanguageCode::english;

// SetUp leaves a loaded window with its live page. Each test then calls signIn() and record(), and
// acts through the real widgets. Expectations read three places that have to agree: the widgets,
// the stored preferences and the model's notes. Call settle() after a change and before measuring,
// because the checks read geometry as it stands at that moment.
class QuickNoteDockTest : public LiveCaptionsTest::LiveCaptionsWindowTest
{
protected:
    QUrl apiBaseURL() const override { return backend.apiBaseURL(); }

    void SetUp() override
    {
        LiveCaptionsWindowTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would go on to use a window that may not exist.
        if (HasFatalFailure())
            return;
        window->resize(1000, 720);
        ASSERT_TRUE(waitUntil([&] { return window->hasCompletedInitialLoad(); }));
        page = qobject_cast<LivePage *>(window->livePage());
        ASSERT_NE(page, nullptr);
        settle();
    }

    // A session that records under `id`, its captions on the stage.
    void record(const QString &id)
    {
        // The recording id is what brings up the panel: capturing without one shows the stage
        // alone. It is written straight into the session's bookkeeping, so no real recording has
        // to start.
        ModelTestAccess::bookkeeping(model().live()).activeRecordingID = id;
        setPhase(LiveSessionPhase::capturing);
        setTranscript({
            LiveCaptionsTest::segment(s("seg-1"), english, s("Cells divide in four phases."), 2000),
            LiveCaptionsTest::segment(s("seg-1:translation:de"), LanguageCode::german,
                                      s("Zellen teilen sich in vier Phasen."), 2000, LanguageCode::german),
        });
        settle();
    }

    // Dereferences page unchecked, so this and panel() are usable only once SetUp has passed its
    // ASSERT on page.
    [[nodiscard]] QuickNoteDock &dock() const { return *page->quickNoteDock(); }
    [[nodiscard]] QuickNotePanel &panel() const { return *dock().panel(); }
    [[nodiscard]] AppPreferences &preferences() { return session->preferences(); }

    // The panel and the stage as laid out now match the rule for the dock's height.
    void expectLaidOutByTheRule()
    {
        // The expected heights come from the same rule function, fed with the stored preferences
        // and the dock's present height. This proves that the layout follows the rule, not that
        // the rule's own numbers are right; tests that care about a number check it separately.
        const QuickNoteHeights rule = quickNoteHeights(preferences().quickNoteCollapsed(),
                                                       preferences().quickNoteHeight(), dock().height());
        // The rule works in fractions while widgets have whole heights, so the expected value is
        // cut down, not rounded: 250.5 would be laid out as 250.
        EXPECT_EQ(panel().height(), int(rule.panel));
        EXPECT_EQ(dock().stage()->height(), int(rule.stage));
        EXPECT_EQ(panel().y(), dock().stage()->height()) << "the panel right under the stage";
    // For a collapsed panel this comes to 0, since the panel is then exactly as high as its
    // header.
    EXPECT_EQ(panel().state().editorHeight, panel().height() - QuickNotePanel::headerHeight);
    }

    // Drags the handle from its centre by `dy` points (negative: up).
    void dragHandle(int dy)
    {
        QuickNoteResizeHandle &handle = *dock().handle();
        const QPointF local(handle.width() / 2.0, handle.height() / 2.0);
        const QPointF global = handle.mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&handle, &press);
        for (int step = 1; step <= 3; ++step) {
            // Each move carries the whole distance from the press, not the distance since the last
            // move. For dy = -30 the offsets are -10, -20 and -30; a handle that added them up
            // would grow the panel by 60 instead of 30.
            const QPointF by(0, dy * step / 3.0);
            // A move is caused by no button, so the first button argument is empty, while the
            // second says that the left one is still held. The release below has them the other
            // way round.
            QMouseEvent move(QEvent::MouseMove, local + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&handle, &move);
        }
        // The release lands where the last move ended, so it adds no travel of its own.
        const QPointF end(0, dy);
        QMouseEvent release(QEvent::MouseButtonRelease, local + end, global + end, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&handle, &release);
        settle();
    }

    // Belongs to the window; set in SetUp and never deleted here.
    LivePage *page = nullptr;
};

TEST_F(QuickNoteDockTest, WithoutARecordingIdTheStageFillsThePageAlone)
{
    signIn();
    setPhase(LiveSessionPhase::capturing);
    EXPECT_TRUE(page->stage()->isVisible());
    EXPECT_FALSE(panel().isVisible());
    // A hidden panel must not keep any height reserved: the stage covers the dock's full
    // rectangle.
    EXPECT_EQ(dock().stage()->geometry(), dock().rect());

    record(s("rec-live"));
    EXPECT_TRUE(panel().isVisible());
    expectLaidOutByTheRule();

    // The session ends: the idle stage, and no panel.
    setPhase(LiveSessionPhase::idle);
    ModelTestAccess::bookkeeping(model().live()).activeRecordingID.reset();
    settle();
    // With the session idle the whole dock goes, not just the panel inside it.
    EXPECT_FALSE(dock().isVisible());
}

TEST_F(QuickNoteDockTest, CollapsingLeavesTheHeaderAndExpandingBringsTheEditorBack)
{
    signIn();
    record(s("rec-live"));
    // The chevron toggles, so from a collapsed start every click below would do the opposite of
    // what is expected.
    ASSERT_FALSE(preferences().quickNoteCollapsed());
    expectLaidOutByTheRule();
    EXPECT_TRUE(panel().editorArea()->isVisible());
    EXPECT_TRUE(dock().handle()->isVisible());
    // QRect::center() rounds down for even heights, hence the added 1. A handle 8 high at y = 100
    // ends at 107, so its centre is reported as 103, while its true middle is 104.
    EXPECT_EQ(dock().handle()->geometry().center().y() + 1, panel().y()) << "the handle straddles the panel's top edge";
    BorderlessButton &chevron = *panel().collapseButton();
    EXPECT_EQ(chevron.accessibleName(), s("Collapse quick note"));
    EXPECT_EQ(chevron.toolTip(), s("Collapse quick note"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)shoot(s("live-page-quick-note"), appearance);

    chevron.click();
    // Checked before waiting for the animation: the click itself has to store the state, not the
    // end of the movement.
    EXPECT_TRUE(preferences().quickNoteCollapsed()) << "the collapsed state was not stored";
    // The height changes gradually, so a measurement taken earlier could catch a value between the
    // two states.
    ASSERT_TRUE(waitForAnimations(*window));
    settle();
    EXPECT_EQ(panel().height(), QuickNotePanel::headerHeight);
    expectLaidOutByTheRule();
    EXPECT_FALSE(panel().editorArea()->isVisible());
    EXPECT_FALSE(dock().handle()->isVisible()) << "a handle on a collapsed panel";
    EXPECT_EQ(chevron.accessibleName(), s("Expand quick note"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)shoot(s("live-page-quick-note-collapsed"), appearance);

    chevron.click();
    ASSERT_TRUE(waitForAnimations(*window));
    settle();
    EXPECT_FALSE(preferences().quickNoteCollapsed());
    expectLaidOutByTheRule();
    EXPECT_TRUE(panel().editorArea()->isVisible());
    EXPECT_TRUE(dock().handle()->isVisible());
}

TEST_F(QuickNoteDockTest, TheHandleResizesByDragAndByAssistiveSoftwareAndStoresTheHeight)
{
    signIn();
    record(s("rec-live"));
    const double start = panel().height();
    // With 0 as the stored height the rule chooses the height itself, which shows that the test
    // starts with no height of the user's in effect. The comparison is exact, so it also needs
    // that height to be a whole number at this window size.
    ASSERT_EQ(start, quickNoteHeights(false, 0, dock().height()).panel);

    dragHandle(-30);
    EXPECT_EQ(preferences().quickNoteHeight(), start + 30) << "dragging up makes the panel taller";
    EXPECT_EQ(panel().height(), int(start + 30));

    // Qt owns the returned interface, so it is not deleted. The same pointer is asked again after
    // the resize and has to report the new value.
    QAccessibleInterface *handle = QAccessible::queryAccessibleInterface(dock().handle());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->text(QAccessible::Name), s("Quick note height"));
    EXPECT_EQ(handle->text(QAccessible::Value), QString::number(int(start + 30)) + s(" points"));
    ASSERT_NE(handle->valueInterface(), nullptr) << "a slider without a value";
    EXPECT_EQ(handle->valueInterface()->currentValue().toDouble(), start + 30);
    ASSERT_NE(handle->actionInterface(), nullptr);
    // One increase step is worth 40 points, taking the height from start + 30 to start + 70.
    handle->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    settle();
    EXPECT_EQ(preferences().quickNoteHeight(), start + 70);
    EXPECT_EQ(handle->text(QAccessible::Value), QString::number(int(start + 70)) + s(" points"));

    // Far down: the minimum; far up: the page keeps 240.
    dragHandle(600);
    // The limit applies to the stored value too, not only to the layout. Otherwise the overshoot
    // would be kept and the next drag would start from a height that was never shown.
    EXPECT_EQ(preferences().quickNoteHeight(), QuickNoteLayout::minimumPanelHeight);
    dragHandle(-2000);
    EXPECT_EQ(preferences().quickNoteHeight(), dock().height() - QuickNoteLayout::stageReserve);
    expectLaidOutByTheRule();

    // A smaller window shrinks the panel without touching what is stored.
    const double stored = preferences().quickNoteHeight();
    // The stored height left the stage exactly its reserve, so in a lower dock it no longer fits
    // and the rule has to give the panel less.
    window->resize(1000, 560);
    settle();
    EXPECT_EQ(preferences().quickNoteHeight(), stored);
    expectLaidOutByTheRule();
}

TEST_F(QuickNoteDockTest, ThePanelSaysWhatItIsAndWhyNewNotesAreRefused)
{
    signIn();
    record(s("rec-live"));
    EXPECT_EQ(panel().accessibleName(), s("Quick note"));
    EXPECT_EQ(panel().objectName(), s("quick-note-panel"));
    EXPECT_EQ(panel().editor()->accessibleName(), s("Quick note text"));
    EXPECT_EQ(panel().openButton()->accessibleName(), s("Open"));
    EXPECT_FALSE(panel().openButton()->isEnabled()) << "Open without a quick note";
    EXPECT_FALSE(panel().titleLabel()->isVisible());
    EXPECT_TRUE(panel().placeholderLabel()->isVisible());
    EXPECT_EQ(panel().placeholderLabel()->text(), s("Type to take a note…"));
    // Walks whatever the panel contains instead of a fixed list, so a control added later without
    // a name fails here as well. Hidden controls are skipped.
    for (QWidget *control : panel().findChildren<QWidget *>()) {
        const bool operable = control->inherits("QAbstractButton") || control->inherits("QTextEdit");
        if (control->isVisible() && operable) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        }
    }

    // Tab leaves the note's text: the keyboard is never trapped in the panel.
    RichNoteEditor &editor = *panel().editor();
    // A widget gets keyboard focus only in an active window, and activation may arrive later,
    // hence the wait below.
    window->activateWindow();
    editor.setFocus();
    ASSERT_TRUE(waitUntil([&] { return editor.hasFocus(); }));
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_FALSE(editor.hasFocus()) << "Tab stayed in the quick note";
    EXPECT_FALSE(editor.toPlainText().contains(u'\t'));

    const AccountRestriction restriction(AccountRestriction::Kind::suspended, s("Too many requests"));
    ModelTestAccess::state(model().account()).accountRestrictions.modify([&](AccountRestrictionState &state) {
        // The alert is taken in the same change that records the restriction, so the state left
        // behind holds the restriction with no alert pending.
        state.record(restriction);
        (void)state.takeAlert();
    });
    settle();
    EXPECT_EQ(panel().placeholderLabel()->text(), s("New notes are unavailable. ") + restriction.titleAndReason());
    EXPECT_EQ(panel().editor()->toolTip(), restriction.titleAndReason());
}

TEST_F(QuickNoteDockTest, TypingMakesTheRecordingsQuickNoteAndOpenShowsItsPage)
{
    signIn();
    record(s("rec-live"));
    RichNoteEditor &editor = *panel().editor();
    editor.setFocus();
    QTest::keyClicks(&editor, s("Prophase first"));
    // The line typed while recording starts with the moment it was typed at.
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Note> quick = quickNote(s("rec-live"), model().notes().state().notes.get());
        // Waits for the end of the text, because the note can exist before every keystroke has
        // reached it, and its start is a stamp that varies.
        return quick && quick->plainText.endsWith(s("Prophase first"));
    }));
    settle();
    const Note quick = *quickNote(s("rec-live"), model().notes().state().notes.get());
    // The time depends on the run, so only its shape is checked. Minutes may have more than two
    // digits: both [00:03] and [125:07] match.
    EXPECT_TRUE(QRegularExpression(s("^\\[\\d{2,}:\\d{2}\\] Prophase first$")).match(quick.plainText).hasMatch())
        << quick.plainText.toStdString();
    // Fourteen keystrokes, one note: the first makes it and the later ones must go into the same
    // one.
    EXPECT_EQ(model().notes().state().notes.get().size(), 1u);
    EXPECT_EQ(model().notes().state().selectedNoteID.get(), quick.id);
    EXPECT_TRUE(panel().titleLabel()->isVisible());
    EXPECT_EQ(panel().titleLabel()->accessibleName(), s("Untitled note"));
    EXPECT_TRUE(panel().openButton()->isEnabled());
    EXPECT_FALSE(panel().placeholderLabel()->isVisible());

    panel().openButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        const QList<WorkbenchDetail> &path = window->navigation().navigation().path;
        return !path.isEmpty() && path.last() == WorkbenchDetail::note(quick.id);
    }));
}

TEST_F(QuickNoteDockTest, OnlyTheRunningRecordingsPanelStampsNewLines)
{
    signIn();
    record(s("rec-live"));
    int asked = 0;
    // A fixed stamp replaces the running clock so that the text can be compared exactly, and the
    // counter shows whether a panel asked at all. 42 seconds appear as 00:42 in the label and as
    // 42000 milliseconds in the link.
    window->quickNoteDrafts().setRecordingStamp([&](const QString &id, qint64) {
        ++asked;
        return RichNoteStamp{s("[00:42]"), s("voxtide://recording/") + id + s("?t=42000")};
    });

    // The same recording under a recording's page (known to the model's list): no stamps there.
    Recording listed;
    listed.id = s("rec-live");
    listed.createdAt = QDateTime::currentDateTimeUtc();
    listed.targetLanguages = {LanguageCode::german};
    ModelTestAccess::state(model().recordings()).recordings.set({listed});
    QuickNoteDock detail(*window, new QWidget);
    detail.resize(700, 600);
    // The id is the same as the live page's; the false alone marks this dock as not showing the
    // running recording.
    detail.setRecording(s("rec-live"), false);
    detail.show();
    settle();
    detail.panel()->editor()->setFocus();
    QTest::keyClicks(detail.panel()->editor(), s("Anaphase"));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Note> quick = quickNote(s("rec-live"), model().notes().state().notes.get());
        // Full equality, unlike the other waits, so a stamp in front of the word would fail it.
        return quick && quick->plainText == s("Anaphase");
    }));
    EXPECT_EQ(asked, 0) << "a recording's page asked for a stamp";
    detail.hide();
    settle();

    // Under the live page a new line starts with the stamp of the running recording.
    RichNoteEditor &editor = *panel().editor();
    editor.setFocus();
    // The note already holds the line typed in the other dock. Return at its end opens a fresh
    // line, which is where a stamp belongs.
    editor.moveCursor(QTextCursor::End);
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, s("Telophase"));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Note> quick = quickNote(s("rec-live"), model().notes().state().notes.get());
        return quick && quick->plainText.contains(s("Telophase"));
    }));
    EXPECT_GT(asked, 0);
    const Note quick = *quickNote(s("rec-live"), model().notes().state().notes.get());
    EXPECT_TRUE(quick.plainText.contains(s("[00:42] Telophase"))) << quick.plainText.toStdString();
    // Both docks wrote to one note, found by the recording's id; neither made a second.
    EXPECT_EQ(model().notes().state().notes.get().size(), 1u);
}

} // namespace
