// The main window as a screen reader and the keyboard alone meet it: the control it opens
// on, and a name on everything that can take the focus.

#include "kit/WorkbenchButton.h"
#include "MainWindowTestSupport.h"
#include "shell/MainWindowRecordingControls.h"

#include <QAccessible>

using namespace MainWindowTest;

namespace {

QString readerName(QWidget *widget)
{
    QAccessibleInterface *accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QString();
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
        return window->findChild<MainWindowRecordingControls *>()->startStopButton();
    }
};

// The window opens on the first control a Tab reaches, its page's main action (signed out,
// the stage's "Sign in"), named; a screen reader finds a name on everything else that can
// take the focus, and the frame that holds the pages takes none.
TEST_F(ReaderAndKeyboard, TheWindowOpensOnItsFirstNamedControl)
{
    QWidget *signIn = window->findChild<QWidget *>(s("idle-stage-sign-in"));
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), signIn);
    EXPECT_EQ(readerName(QApplication::focusWidget()), s("Sign in"));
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
        model().session().isRecording.set(phase.recording);
        model().session().isTranslationPaused.set(phase.paused);
        model().session().isFinishingRecording.set(phase.finishing);
        settle();
        EXPECT_EQ(others(unnamedFocusables(*window)), QStringList());
        QWidget *focused = window->focusWidget();
        ASSERT_NE(focused, nullptr);
        if (focused->objectName() != captionList) {
            EXPECT_FALSE(readerName(focused).isEmpty()) << focused->metaObject()->className();
        }
    }
}

} // namespace
