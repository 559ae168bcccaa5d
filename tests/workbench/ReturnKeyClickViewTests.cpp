// Return and the keypad's Enter on the painted buttons: a focused button answers them as it
// answers Space, while a card's default action and a dialog's default button keep Return.

#include "auth/EmailSignInControls.h"
#include "auth/SignInProviderButtons.h"
#include "kit/BorderlessButton.h"
#include "kit/ReturnKeyClick.h"
#include "kit/SignatureRecordButton.h"
#include "kit/WorkbenchButton.h"
#include "settings/SettingsFormSwitch.h"
#include "support/TestStrings.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Pairs a label for failure traces with a factory. The factory hands the new button to the given
// parent, and Qt's parent ownership deletes it with that window or card, so no test deletes a
// button itself.
struct ReturnKeyButtonKind
{
    const char *name;
    std::function<QAbstractButton *(QWidget *parent)> make;
};

// Both table-driven tests walk this list, so a row added here is checked for the clicks and for
// the card's precedence alike. The lambdas return different button types; std::function converts
// each to QAbstractButton *, which is why the tests can use only what that base class offers.
const ReturnKeyButtonKind returnKeyButtonKinds[] = {
    {"primary workbench button",
     [](QWidget *parent) { return new WorkbenchButton(WorkbenchButton::Style::primary, s("Start"), parent); }},
    {"secondary workbench button",
     [](QWidget *parent) { return new WorkbenchButton(WorkbenchButton::Style::secondary, s("Copy"), parent); }},
    {"icon workbench button",
     [](QWidget *parent) {
         auto *button = new WorkbenchButton(WorkbenchButton::Style::icon, QString(), parent);
         button->setSymbol(s("mic"));
         return button;
     }},
    {"borderless button",
     [](QWidget *parent) {
         auto *button = new BorderlessButton(parent);
         button->setText(s("Open Settings"));
         return button;
     }},
    {"signature record button", [](QWidget *parent) { return new SignatureRecordButton(parent); }},
    {"settings switch", [](QWidget *parent) { return new SettingsSwitch(parent); }},
    {"sign-in provider button",
     [](QWidget *parent) { return new LoginProviderButton(HostedAuthProvider::google, true, false, false, parent); }},
    {"e-mail link button", [](QWidget *parent) { return new EmailLinkButton(s("Forgot password?"), parent); }},
    {"password reveal button", [](QWidget *parent) { return new PasswordRevealButton(parent); }},
};

// A card whose default action answers Return from any of its controls.
class ReturnAnsweringCard final : public QWidget
{
public:
    // The mark is set on the card itself, not on its buttons, so a button has to find it by
    // looking at the widgets around it.
    ReturnAnsweringCard() { ReturnKeyClick::setAnsweredByContainer(*this); }

    int returns = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Returning without calling ignore() leaves the event accepted, so it travels no further.
        // Other keys go to QWidget, which passes them on to the parent.
        if (ReturnKeyClick::isPlainReturn(*event)) {
            ++returns;
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// A window that counts the key presses no control took.
class ReturnKeyWindow final : public QWidget
{
public:
    // Set back to zero by the test before each press, because one window serves a whole series of
    // presses.
    int unansweredKeys = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A key gets this far only if the focused button ignored it, since Qt offers an ignored
        // key press to the parent widget next.
        ++unansweredKeys;
        event->ignore();
    }
};

// QTest::keyClick sends a fresh press and its release, so a repeat has to be built by hand: the
// last constructor argument marks the event as auto-repeat. sendEvent delivers before it returns,
// so the event can live on the stack.
void sendHeldReturn(QWidget &widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&widget, &press);
}

} // namespace

TEST(ReturnKeyClickView, EveryPaintedButtonAnswersReturnAndEnterOnceAsItAnswersSpace)
{
    struct Press
    {
        const char *name;
        std::function<void(QWidget &)> send;
        int clicks;
        // Tells a key that was swallowed from one that was passed on. Return's repeat gives 0
        // clicks and false: the button does nothing but still takes the key. Ctrl+Return gives 0
        // clicks and true.
        bool reachesWindow;
    };
    const Press presses[] = {
        {"Return", [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Return); }, 1, false},
        {"keypad Enter", [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Enter, Qt::KeypadModifier); }, 1, false},
        {"Space", [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Space); }, 1, false},
        // A held key: its repeats neither click again nor fall through to a default action.
        {"Return's repeat", sendHeldReturn, 0, false},
        // Return with a modifier belongs to a command, not to the button.
        {"Ctrl+Return", [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Return, Qt::ControlModifier); }, 0, true},
        {"Shift+Enter", [](QWidget &w) { QTest::keyClick(&w, Qt::Key_Enter, Qt::ShiftModifier); }, 0, true},
    };
    for (const ReturnKeyButtonKind &kind : returnKeyButtonKinds) {
        ReturnKeyWindow window;
        QAbstractButton *button = kind.make(&window);
        // No layout sizes the button here. expandedTo takes the larger value in each direction, so
        // a hint of 10 by 40 would become 24 by 40.
        button->resize(button->sizeHint().expandedTo(QSize(24, 24)));
        window.show();
        // The keys are sent straight to the button, so this is not what routes them; it puts the
        // button in the state it has after being reached with Tab.
        button->setFocus(Qt::TabFocusReason);
        for (const Press &press : presses) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << press.name);
            // A new spy for each press starts at zero, so the counts of earlier presses on the
            // same button do not add up.
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            window.unansweredKeys = 0;
            press.send(*button);
            EXPECT_EQ(clicked.count(), press.clicks);
            // Only zero or not zero matters: for Ctrl+Return QTest also presses the Ctrl key
            // itself, so the window may count more than one press.
            EXPECT_EQ(window.unansweredKeys > 0, press.reachesWindow);
        }
    }
}

TEST(ReturnKeyClickView, InACardThatAnswersReturnTheButtonsLeaveItToTheCard)
{
    for (const ReturnKeyButtonKind &kind : returnKeyButtonKinds) {
        SCOPED_TRACE(kind.name);
        ReturnAnsweringCard card;
        // Makes the button a grandchild of the card, so looking at the direct parent alone would
        // not find the card's mark.
        auto *inner = new QWidget(&card); // the card's footer row
        QAbstractButton *button = kind.make(inner);
        card.show();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        // One for Return and one for the keypad's Enter; both climb from the button through the
        // row to the card.
        EXPECT_EQ(card.returns, 2);
        EXPECT_EQ(clicked.count(), 0);
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(clicked.count(), 1) << "Space still presses the button itself";
    }
}

TEST(ReturnKeyClickView, ADialogsDefaultButtonAndItsFieldsKeepReturn)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *field = new QLineEdit(&dialog);
    auto *defaultButton = new QPushButton(s("OK"), &dialog);
    // QDialog clicks this button when a Return arrives that the focused widget did not take.
    defaultButton->setDefault(true);
    auto *painted = new WorkbenchButton(WorkbenchButton::Style::secondary, s("Details"), &dialog);
    layout->addWidget(field);
    layout->addWidget(defaultButton);
    layout->addWidget(painted);
    // The dialog must be visible first, because QDialog clicks its default button only while that
    // button is shown.
    dialog.show();

    struct Case
    {
        const char *name;
        QWidget *focus;
        int defaultClicks;
        int paintedClicks;
    };
    const Case cases[] = {
        // The field passes Return on to the dialog, which presses its default button.
        {"the field", field, 1, 0},
        {"the default button", defaultButton, 1, 0},
        // A focused button answers Return itself, as the dialog's own buttons do.
        {"the painted button", painted, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog is shared by the cases while the spies are new in each. Nothing is connected
        // to the OK button, so clicking it does not close the dialog before the next case.
        QSignalSpy defaultClicked(defaultButton, &QPushButton::clicked);
        QSignalSpy paintedClicked(painted, &QAbstractButton::clicked);
        QSignalSpy returnPressed(field, &QLineEdit::returnPressed);
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_Return);
        EXPECT_EQ(defaultClicked.count(), c.defaultClicks);
        EXPECT_EQ(paintedClicked.count(), c.paintedClicks);
        // QLineEdit emits this signal and still lets the key go on, so in the first case both this
        // count and the default button's are 1.
        EXPECT_EQ(returnPressed.count(), c.focus == field ? 1 : 0);
    }
}
