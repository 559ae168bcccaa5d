// Where the keyboard rests in the main window after it moves to another page or a live
// session starts or ends: always on a named, visible, enabled control of what shows.

#include "captions/CaptionStageView.h"
#include "captions/IdleStage.h"
#include "captions/LivePage.h"
#include "kit/SignatureRecordButton.h"
#include "LiveCaptionsTestSupport.h"
#include "kit/ContentUnavailableView.h"
#include "kit/KeyboardFocus.h"
#include "library/LibraryEmptyStateView.h"
#include "library/LibraryListView.h"
#include "notes/NotePage.h"
#include "notes/NotesPanel.h"
#include "notes/RichNoteEditor.h"
#include "recordings/RecordingDetailPage.h"
#include "library/LibraryPage.h"
#include "workbench/WorkbenchNavigator.h"

#include <QAbstractItemView>
#include <QAccessible>

#include <functional>

using namespace WorkbenchWindowTest;
using namespace LiveCaptionsTest;

namespace {

QString readerName(QWidget *widget)
{
    QAccessibleInterface *accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QString describe(QWidget *widget)
{
    if (!widget)
        return s("nothing");
    return s("%1 '%2' (%3)%4%5")
        .arg(QString::fromLatin1(widget->metaObject()->className()), readerName(widget), widget->objectName(),
             widget->isVisible() ? QString() : s(" hidden"), widget->isEnabled() ? QString() : s(" disabled"));
}

class WindowFocusTest : public LiveCaptionsWindowTest
{
protected:
    void SetUp() override
    {
        LiveCaptionsWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        page = qobject_cast<LivePage *>(window->livePage());
        ASSERT_NE(page, nullptr);
    }

    // The window's focus once what it does has settled, as a screen reader hears it.
    [[nodiscard]] ::testing::AssertionResult focusRestsOn(QWidget *expected)
    {
        const auto rests = [&] {
            QWidget *focus = window->focusWidget();
            return focus == expected && focus->isVisible() && focus->isEnabled() && !readerName(focus).isEmpty();
        };
        if (waitUntil(rests))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "focus on " << describe(window->focusWidget()).toStdString()
                                             << ", expected " << describe(expected).toStdString();
    }

    [[nodiscard]] QWidget *captionList() const
    {
        return page->stage()->findChild<QWidget *>(s("caption-stage-list"));
    }

    // The rows of the library page shown now.
    [[nodiscard]] QWidget *libraryRows() const
    {
        auto *library = qobject_cast<LibraryPage *>(window->currentPage());
        return library ? library->list()->rows() : nullptr;
    }

    // Opens `detail` from the library page shown, as Return on its highlighted row does.
    void openSelectedRow(const WorkbenchDetail &detail)
    {
        auto *library = qobject_cast<LibraryPage *>(window->currentPage());
        ASSERT_NE(library, nullptr);
        library->list()->setSelection(detail);
        QTest::keyClick(library->list()->rows(), Qt::Key_Return);
    }

    [[nodiscard]] QWidget *noteText() const { return window->notePage()->panel()->editor(); }

    // The sidebar's list, which has the keyboard as the window opens.
    [[nodiscard]] QWidget *sidebarList() const { return window->findChild<QWidget *>(s("mac-sidebar-list")); }

    // The first control of `area` a Tab reaches.
    [[nodiscard]] static QWidget *firstControlOf(QWidget *area) { return area ? firstTabControlIn(*area) : nullptr; }

    static Recording libraryRecording()
    {
        Recording recording;
        recording.id = s("r1");
        recording.ownerId = s("user-1");
        recording.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 30));
        recording.durationMs = 3'125'000;
        recording.sourceLanguage = LanguageCode::english;
        recording.targetLanguages = {LanguageCode::spanish};
        recording.title = s("Cell membranes and transport");
        return recording;
    }

    LivePage *page = nullptr;
};

} // namespace

// Every way to another page, and a session's start and stop, leave the keyboard on the
// control to use next there, named for a screen reader: never on the page's container, a
// control that went with the part the page no longer shows, or the toolbar's next button.
TEST_F(WindowFocusTest, EveryPageSwitchAndEverySessionChangeRestsOnTheShownPagesControl)
{
    signIn();
    ModelTestAccess::state(model().recordings()).recordings.set({libraryRecording()});
    settle();
    WorkbenchCommandActions commands = window->macCommandActions();
    SignatureRecordButton *record = page->idleStage()->recordButton();
    // The student has left the sidebar for the page (the window opens with the keyboard in
    // the sidebar, whose own rows keep it: the last route shows that).
    record->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focusRestsOn(record));

    const auto newNote = [&] {
        commands.newNote();
        ASSERT_TRUE(waitUntil([&] { return window->currentPage() == window->notePage(); }));
    };
    const auto openNewNotesRow = [&] {
        ASSERT_TRUE(waitUntil([&] { return !model().notes().state().notes.get().empty(); }));
        openSelectedRow(WorkbenchDetail::note(model().notes().state().notes.get().front().id));
    };
    const struct
    {
        const char *name;
        std::function<void()> act;
        std::function<QWidget *()> expected;
    } routes[] = {
        {"Ctrl+2 from the idle live page", [&] { commands.showAllRecordings(); }, [&] { return libraryRows(); }},
        {"a recording's row", [&] { openSelectedRow(WorkbenchDetail::recording(s("r1"))); },
         [&] {
             return window->currentPage() == window->recordingDetailPage() ? firstControlOf(window->currentPage())
                                                                             : nullptr;
         }},
        {"Ctrl+N on a recording", newNote, [&] { return noteText(); }},
        {"Ctrl+3 from a note", [&] { commands.showAllNotes(); }, [&] { return libraryRows(); }},
        {"a note's row", openNewNotesRow, [&] { return noteText(); }},
        {"Ctrl+1 from a note", [&] { commands.showLive(); }, [&] { return record; }},
        {"a session starting", [&] { setPhase(LiveSessionPhase::capturing); }, [&] { return page->stage(); }},
        {"Ctrl+3 while recording", [&] { commands.showAllNotes(); }, [&] { return libraryRows(); }},
        {"the toolbar's way back to the recording", [&] { window->showLive(); }, [&] { return page->stage(); }},
        {"the session's stop", [&] { setPhase(LiveSessionPhase::idle); }, [&] { return record; }},
        {"Ctrl+3, then Ctrl+1", [&] {
             commands.showAllNotes();
             settle();
             commands.showLive();
         }, [&] { return record; }},
        {"Ctrl+2 with the keyboard in the sidebar", [&] {
             sidebarList()->setFocus(Qt::TabFocusReason);
             settle();
             commands.showAllRecordings();
         }, [&] { return window->currentPage() == window->livePage() ? nullptr : sidebarList(); }},
    };
    for (const auto &route : routes) {
        SCOPED_TRACE(route.name);
        route.act();
        settle();
        QWidget *expected = route.expected();
        ASSERT_NE(expected, nullptr);
        EXPECT_TRUE(focusRestsOn(expected));
    }
}

// A library page with nothing in it has no rows: the keyboard rests on the message in their
// place, which a screen reader reads out.
TEST_F(WindowFocusTest, AnEmptyLibraryPageRestsOnItsMessage)
{
    signIn();
    settle();
    page->idleStage()->recordButton()->setFocus(Qt::TabFocusReason);
    window->macCommandActions().showAllNotes();
    settle();
    auto *library = qobject_cast<LibraryPage *>(window->currentPage());
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->list()->showsEmptyState());
    EXPECT_TRUE(focusRestsOn(&library->list()->emptyStateView()->content()));
}

// A sign-in that finishes while the window is in the background (the browser has the
// keyboard) hides "Sign in" under the focus; back in the window the keyboard is on the
// record button that took its place.
TEST_F(WindowFocusTest, ASignInFinishedInTheBackgroundLeavesTheKeyboardOnTheRecordButton)
{
    QWidget *signInButton = page->idleStage()->signInButton();
    signInButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focusRestsOn(signInButton));
    QWidget browser;
    browser.show();
    browser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));

    signIn();
    settle();
    EXPECT_FALSE(signInButton->isVisible());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(focusRestsOn(page->idleStage()->recordButton()));
}

// Stopping from the toolbar's button keeps the keyboard there, where the person put it.
TEST_F(WindowFocusTest, AFocusPutOnTheToolbarStaysThroughAStop)
{
    signIn();
    setPhase(LiveSessionPhase::capturing);
    auto *button = window->findChild<QWidget *>(s("start-stop-recording"));
    ASSERT_NE(button, nullptr);
    button->setFocus(Qt::TabFocusReason);
    setPhase(LiveSessionPhase::idle);
    settle();
    EXPECT_TRUE(focusRestsOn(button));
}

// The idle live page has no caption stage; the one a session makes is reached by Tab among
// the page's own controls, after the idle stage's and before the rest of the window's, as
// if it had been there from the start.
TEST_F(WindowFocusTest, TheStageASessionMakesIsReachedByTabAmongThePagesControls)
{
    signIn();
    settle();
    EXPECT_EQ(page->findChild<CaptionStageView *>(), nullptr);
    setPhase(LiveSessionPhase::capturing);
    settle();
    ASSERT_NE(page->findChild<CaptionStageView *>(), nullptr);

    // Which of the window's Tab controls are the page's, in the order Tab reaches them.
    QList<bool> onPage;
    for (QWidget *widget = window->nextInFocusChain(); widget != nullptr && widget != window.get();
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->focusProxy() == nullptr)
            onPage.append(page->isAncestorOf(widget));
    }
    const qsizetype first = onPage.indexOf(true);
    const qsizetype last = onPage.lastIndexOf(true);
    ASSERT_GE(first, 0);
    EXPECT_EQ(onPage.mid(first, last - first + 1).count(false), 0)
        << "a control of another part of the window comes between two of the page's";
    EXPECT_TRUE(page->isAncestorOf(captionList()));
}
