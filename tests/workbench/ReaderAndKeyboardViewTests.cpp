// The main window as a screen reader and the keyboard alone meet it: the control it opens
// on, a name on everything that can take the focus, and its sheets (the sign-in, the red
// cards): each a dialog named for what it asks, opening on the control to use first, and
// handing the keyboard back to the window when it goes.

#include "audio/MicrophoneStartFailureCard.h"
#include "audio/MicrophoneStartFailureSheet.h"
#include "auth/AccountRestrictionCard.h"
#include "auth/AccountRestrictionSheet.h"
#include "auth/EmailSignInSteps.h"
#include "auth/SessionConflictCard.h"
#include "auth/SessionConflictSheet.h"
#include "kit/RedPopupSheet.h"
#include "kit/WorkbenchButton.h"
#include "model/AccountRestriction.h"
#include "shell/WorkbenchRecordingControls.h"
#include "workbench/SignInPromptCard.h"
#include "WorkbenchWindowTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QAccessible>
#include <QDialog>
#include <QLineEdit>

#include <functional>

using namespace WorkbenchWindowTest;

namespace {

QString readerName(QWidget *widget)
{
    QAccessibleInterface *accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QAccessible::Role readerRole(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->role() : QAccessible::NoRole;
}

// What can take the keyboard in `window` and shows, yet has no name for a screen reader: each
// as its class and object name.
QStringList unnamedFocusables(QWidget &window)
{
    QStringList unnamed;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        if (widget->window() != &window || widget->focusPolicy() == Qt::NoFocus || !widget->isVisible())
            continue;
        if (readerName(widget).isEmpty())
            unnamed << QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
    }
    return unnamed;
}

// The objects a screen reader passes between `widget` and its window that are neither named
// nor a plain container it reads through: a nameless frame around a field, for one.
QStringList unnamedWrappers(QWidget *widget)
{
    QStringList wrappers;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    for (QAccessibleInterface *up = accessible ? accessible->parent() : nullptr; up != nullptr; up = up->parent()) {
        if (up->object() == widget->window())
            break;
        if (up->role() != QAccessible::Client && up->text(QAccessible::Name).isEmpty())
            wrappers << QString::number(up->role());
    }
    return wrappers;
}

class ReaderAndKeyboard : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    [[nodiscard]] WorkbenchButton *startButton() const
    {
        return window->findChild<WorkbenchRecordingControls *>()->startStopButton();
    }

    [[nodiscard]] SignInPromptCard *signInCard() const
    {
        return window->signInSheet() ? window->signInSheet()->findChild<SignInPromptCard *>() : nullptr;
    }

    // Opens the sign-in sheet and waits until it has the keyboard.
    void openSignIn()
    {
        window->presentSignIn(SignInReason::account);
        settle();
        ASSERT_NE(window->signInSheet(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window->signInSheet(); }));
    }

    // The main window has the keyboard again, in `control`.
    [[nodiscard]] ::testing::AssertionResult backIn(QWidget *control)
    {
        if (waitUntil([&] { return QApplication::activeWindow() == window.get()
                                && QApplication::focusWidget() == control; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "active " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
            << ", focus " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
            << " '" << readerName(QApplication::focusWidget()).toStdString() << "'";
    }
};

// The window opens on the sidebar's list, named, so that the arrow keys walk its rows at
// once; a screen reader finds a name on everything else that can take the focus, and the
// frame that holds the pages takes none.
TEST_F(ReaderAndKeyboard, TheWindowOpensOnItsFirstNamedControl)
{
    QWidget *list = window->findChild<QWidget *>(s("mac-sidebar-list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(readerName(QApplication::focusWidget()), s("Sidebar"));
    EXPECT_EQ(window->centralWidget()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(unnamedFocusables(*window), QStringList());
}

// Whatever the session is doing, every control of the window that can take the focus has a
// name for a screen reader. The caption list is left to the caption stage, which reads its
// captions out through an interface of its own.
TEST_F(ReaderAndKeyboard, EveryControlThatCanTakeTheFocusHasANameInEveryPhase)
{
    const QString captionList = s("caption-stage-list");
    const auto others = [&](QStringList unnamed) {
        unnamed.removeIf([&](const QString &entry) { return entry.endsWith(u' ' + captionList); });
        return unnamed;
    };
    const struct
    {
        const char *name;
        bool recording;
        bool paused;
        bool finishing;
    } phases[] = {
        {"recording", true, false, false},
        {"paused", true, true, false},
        {"finishing", false, false, true},
        {"idle again", false, false, false},
    };
    for (const auto &phase : phases) {
        SCOPED_TRACE(phase.name);
        ModelTestAccess::session(model().live()).isRecording.set(phase.recording);
        ModelTestAccess::session(model().live()).isTranslationPaused.set(phase.paused);
        ModelTestAccess::session(model().live()).isFinishingRecording.set(phase.finishing);
        settle();
        EXPECT_EQ(others(unnamedFocusables(*window)), QStringList());
        QWidget *focused = window->focusWidget();
        ASSERT_NE(focused, nullptr);
        if (focused->objectName() != captionList) {
            EXPECT_FALSE(readerName(focused).isEmpty()) << focused->metaObject()->className();
        }
    }
}

// The sign-in sheet is a dialog named by its step's title that opens with the keyboard in
// the e-mail address, not on its close button, and the field sits in no nameless frame.
TEST_F(ReaderAndKeyboard, TheSignInSheetIsANamedDialogOpeningOnTheEmailAddress)
{
    ASSERT_NO_FATAL_FAILURE(openSignIn());
    QDialog *sheet = window->signInSheet();
    EXPECT_EQ(readerRole(sheet), QAccessible::Dialog);
    EXPECT_EQ(readerName(sheet), EmailSignInSteps::greetingTitle);

    QLineEdit *email = signInCard()->steps()->parts().emailEntry;
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), email);
    EXPECT_EQ(readerName(email), s("Email address"));
    EXPECT_EQ(unnamedWrappers(email), QStringList());
    EXPECT_EQ(unnamedFocusables(*sheet), QStringList());
}

// However the sheet goes, the main window is active again with the keyboard where it was
// before the sheet came: the next key needs no Tab first.
TEST_F(ReaderAndKeyboard, TheKeyboardReturnsToTheWindowWhenTheSignInSheetGoes)
{
    const struct
    {
        const char *name;
        std::function<void()> close;
    } closings[] = {
        {"Escape", [this] { QTest::keyClick(window->signInSheet(), Qt::Key_Escape); }},
        {"the close button", [this] { signInCard()->closeButton()->click(); }},
        {"a finished sign-in", [this] {
             window->dismissSignIn();
             window->refreshNow();
         }},
    };
    for (const auto &closing : closings) {
        for (const bool fromStageButton : {false, true}) {
            SCOPED_TRACE(testing::Message() << closing.name << (fromStageButton ? ", opened from the stage" : ""));
            QWidget *before = startButton();
            if (fromStageButton) {
                before = window->findChild<QWidget *>(s("idle-stage-sign-in"));
                ASSERT_NE(before, nullptr);
                before->setFocus(Qt::TabFocusReason);
            } else {
                startButton()->setFocus(Qt::TabFocusReason);
            }
            ASSERT_NO_FATAL_FAILURE(openSignIn());
            closing.close();
            settle();
            ASSERT_TRUE(waitUntil([&] { return window->signInSheet() == nullptr; }));
            EXPECT_TRUE(backIn(before));
        }
    }
}

// The red cards' sheets follow the same rules: named by the card's title, the keyboard on
// the card's button, and back in the window once the card is answered.
TEST_F(ReaderAndKeyboard, TheRedCardSheetsAreNamedAndHandTheKeyboardBack)
{
    const struct
    {
        const char *name;
        std::function<void()> present;
        std::function<RedPopupSheet &()> sheet;
        std::function<WorkbenchButton *()> answer;
        // A restriction that stays disables Start: the keyboard waits on its group instead.
        bool startStaysEnabled;
    } cards[] = {
        {"session conflict",
         [this] { ModelTestAccess::session(model().live()).sessionConflict.set(SessionConflict::make(s("session-7"))); },
         [this]() -> RedPopupSheet & { return window->sessionConflictSheet().sheet(); },
         [this] { return window->sessionConflictSheet().card()->notNowButton(); },
         true},
        {"microphone start failure",
         [this] {
             ModelTestAccess::session(model().live()).microphoneFailure.set(MicrophoneStartFailure::make(-10868, s("Desk")));
         },
         [this]() -> RedPopupSheet & { return window->microphoneFailureSheet().sheet(); },
         [this] { return window->microphoneFailureSheet().card()->okButton(); },
         true},
        {"account restriction",
         [this] {
             ModelTestAccess::setAnonymousWorkspace(model().account(), false);
             ModelTestAccess::state(model().account()).accountRestrictions.modify([](AccountRestrictionState &state) {
                 (void)state.record(AccountRestriction::make(AccountRestriction::Kind::suspended));
             });
         },
         [this]() -> RedPopupSheet & { return window->restrictionSheet().sheet(); },
         [this] { return window->restrictionSheet().card()->okButton(); },
         false},
    };
    for (const auto &card : cards) {
        SCOPED_TRACE(card.name);
        startButton()->setFocus(Qt::TabFocusReason);
        card.present();
        settle();
        RedPopupSheet &sheet = card.sheet();
        ASSERT_TRUE(sheet.isPresented());
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheet.dialog(); }));
        EXPECT_EQ(readerRole(sheet.dialog()), QAccessible::Dialog);
        EXPECT_FALSE(readerName(sheet.dialog()).isEmpty());
        EXPECT_EQ(readerName(sheet.dialog()), sheet.card()->windowTitle());
        QWidget *focused = QApplication::focusWidget();
        EXPECT_TRUE(focused != nullptr && sheet.dialog()->isAncestorOf(focused));
        EXPECT_FALSE(readerName(focused).isEmpty());

        card.answer()->click();
        settle();
        ASSERT_TRUE(waitUntil([&] { return !sheet.isPresented(); }));
        if (card.startStaysEnabled) {
            EXPECT_TRUE(backIn(startButton()));
        } else {
            EXPECT_TRUE(backIn(window->findChild<WorkbenchRecordingControls *>()));
            EXPECT_EQ(readerName(QApplication::focusWidget()), s("Start recording"));
        }
    }
}

// A card withdrawn by the model while the user works in another window leaves the keyboard
// in that window; the main window has its focus back for when the user returns to it.
TEST_F(ReaderAndKeyboard, AWithdrawnSheetLeavesTheKeyboardInTheWindowInUse)
{
    startButton()->setFocus(Qt::TabFocusReason);
    ModelTestAccess::session(model().live()).microphoneFailure.set(MicrophoneStartFailure::make(-10868, s("Desk")));
    settle();
    RedPopupSheet &sheet = window->microphoneFailureSheet().sheet();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheet.dialog(); }));

    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &elsewhere; }));
    ModelTestAccess::session(model().live()).microphoneFailure.set(std::nullopt);
    settle();
    ASSERT_FALSE(sheet.isPresented());
    settle();
    EXPECT_EQ(QApplication::activeWindow(), &elsewhere);
    EXPECT_EQ(window->focusWidget(), startButton());
}

} // namespace
