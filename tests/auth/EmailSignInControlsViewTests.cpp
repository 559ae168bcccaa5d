// The e-mail sign-in controls: the code boxes' filter, highlight and click-to-focus, the
// password field's show/hide, the live checklist and the link button's colours; with
// screenshots of all of them in light and dark.

#include "auth/EmailSignInControls.h"
#include "kit/ViewEnvironment.h"
#include "support/ScreenshotStage.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// One window with all the controls, wired to a single focus object. Each test builds its own page,
// so no text or focus carries over.
struct ControlsPage
{
    ScreenshotStage stage{QSize(360, 420)};
    EmailSignInFocus focus;
    // Plain observers: the layout parents the controls put into it to the page, so nothing here
    // deletes them.
    EmailFieldChrome *emailChrome = nullptr;
    QLineEdit *emailEntry = nullptr;
    EmailPasswordField *password = nullptr;
    PasswordChecklist *checklist = nullptr;
    EmailCodeBoxes *code = nullptr;
    EmailLinkButton *link = nullptr;
    EmailLinkButton *disabledLink = nullptr;

    ControlsPage()
    {
        auto *page = new QWidget;
        // Built with the page as parent, so widgets added below become children of the page at
        // once.
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        emailEntry = new QLineEdit;
        emailEntry->setPlaceholderText(QStringLiteral("Email"));
        emailEntry->setFrame(false);
        emailChrome = new EmailFieldChrome(emailEntry);
        column->addWidget(emailChrome);
        // The password field and the code boxes share this focus object, so naming one field in it
        // takes the highlight from the other. The e-mail entry knows nothing of it and needs the
        // connection at the end.
        password = new EmailPasswordField(QStringLiteral("New password"), true, &focus);
        column->addWidget(password);
        checklist = new PasswordChecklist;
        column->addWidget(checklist);
        code = new EmailCodeBoxes(&focus);
        column->addWidget(code);
        link = new EmailLinkButton(QStringLiteral("Resend code"));
        disabledLink = new EmailLinkButton(QStringLiteral("Forgot password?"));
        disabledLink->setEnabled(false);
        column->addWidget(link, 0, Qt::AlignHCenter);
        column->addWidget(disabledLink, 0, Qt::AlignHCenter);
        column->addStretch();
        stage.setContent(page);
        // Shown and activated now because Qt gives keyboard focus only within an active window.
        // Activation may take a while, so tests that check hasFocus() wait for it first.
        stage.window().show();
        stage.window().activateWindow();
        // The email entry's frame follows the entry's focus as the steps screen does it.
        QObject::connect(&focus, &EmailSignInFocus::changed, emailChrome,
                         [this](auto field) { emailChrome->setFocused(field == EmailSignInField::email); });
    }
};

TEST(EmailCodeBoxesView, TypingAndPastingKeepSixDigits)
{
    ControlsPage page;
    QSignalSpy edits(page.code, &EmailCodeBoxes::codeEdited);
    // Set through the shared state instead of the widget, the way a surrounding screen would move
    // between fields.
    page.focus.setField(EmailSignInField::code);
    QLineEdit *entry = page.code->entry();

    QTest::keyClicks(entry, QStringLiteral("12"));
    QTest::keyClick(entry, Qt::Key_A); // a letter leaves the code as it was
    EXPECT_EQ(page.code->code(), QStringLiteral("12"));
    // Two digits, two signals: the rejected letter must not report an edit.
    EXPECT_EQ(edits.count(), 2);

    // Pasting replaces the selection like any edit, then passes the filter.
    entry->selectAll();
    // The filter drops the dash and the blank, leaving 9876543, and then keeps the first six
    // digits, 987654.
    QApplication::clipboard()->setText(QStringLiteral("987-65 43"));
    entry->paste();
    EXPECT_EQ(page.code->code(), QStringLiteral("987654"));
    // The signal carries the filtered code, not the pasted text.
    EXPECT_EQ(edits.last().at(0).toString(), QStringLiteral("987654"));

    // Full: further digits change nothing, and Backspace removes the last one.
    QTest::keyClick(entry, Qt::Key_1);
    EXPECT_EQ(page.code->code(), QStringLiteral("987654"));
    QTest::keyClick(entry, Qt::Key_Backspace);
    EXPECT_EQ(page.code->code(), QStringLiteral("98765"));

    // The steps screen's own writes are filtered too but report no edit.
    const qsizetype before = edits.count();
    // The first digit and its combining accent form one character that is no digit, so both go, as
    // does the "a"; "23" remains.
    page.code->setCode(QStringLiteral("1\u030123a"));
    EXPECT_EQ(page.code->code(), QStringLiteral("23"));
    EXPECT_EQ(edits.count(), before);

    QSignalSpy submits(page.code, &EmailCodeBoxes::submitted);
    // The code is only "23" at this point, so Return submits an incomplete code as well; whoever
    // receives the signal has to check the length.
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(submits.count(), 1);
}

// With the code field focused, the lit box is the next one to fill, its index being the code's
// length capped at 5: "123" lights box 3, "123456" box 5. With another field or none focused, no
// box is lit.
TEST(EmailCodeBoxesView, HighlightFollowsTheCodeWhileFocused)
{
    ControlsPage page;
    struct Case
    {
        std::optional<EmailSignInField> focus;
        QString code;
        std::optional<int> highlighted;
    };
    const Case cases[] = {
        {EmailSignInField::code, QString(), 0},
        {EmailSignInField::code, QStringLiteral("123"), 3},
        {EmailSignInField::code, QStringLiteral("12345"), 5},
        {EmailSignInField::code, QStringLiteral("123456"), 5}, // the last box stays lit
        {EmailSignInField::password, QStringLiteral("123"), std::nullopt},
        {std::nullopt, QStringLiteral("123"), std::nullopt},
    };
    for (const Case &c : cases) {
        // Both values are set in every round, since the page is reused and would otherwise keep
        // the previous row's state.
        page.focus.setField(c.focus);
        page.code->setCode(c.code);
        EXPECT_EQ(page.code->highlightedBox(), c.highlighted) << c.code.toStdString();
    }
}

TEST(EmailCodeBoxesView, AClickOnAnyBoxFocusesTheEntry)
{
    ControlsPage page;
    // hasFocus() is false for every widget of an inactive window, so going on without activation
    // would fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.stage.window()));
    for (const int index : {0, 5}) {
        // Both the state and the widget focus are moved away first; otherwise the second round
        // could pass on what the first click left behind.
        page.focus.setField(EmailSignInField::email);
        page.emailEntry->setFocus();
        // The click goes to the boxes widget itself, and boxRect() is in that widget's
        // coordinates.
        QTest::mouseClick(page.code, Qt::LeftButton, {}, page.code->boxRect(index).center());
        EXPECT_EQ(page.focus.field(), EmailSignInField::code) << index;
        EXPECT_TRUE(page.code->entry()->hasFocus()) << index;
    }
}

TEST(EmailPasswordFieldView, RevealKeepsTheTextAndRenamesTheButton)
{
    ControlsPage page;
    QSignalSpy edits(page.password, &EmailPasswordField::textEdited);
    QTest::keyClicks(page.password->entry(), QStringLiteral("Secret 1"));
    // One signal for each of the eight characters, the blank included.
    EXPECT_EQ(edits.count(), 8);
    EXPECT_EQ(page.password->entry()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page.password->revealButton()->accessibleName(), QStringLiteral("Show password"));

    QTest::mouseClick(page.password->revealButton(), Qt::LeftButton);
    // Revealing switches only the echo mode; the text has to come through both switches unchanged.
    EXPECT_TRUE(page.password->isRevealed());
    EXPECT_EQ(page.password->entry()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(page.password->text(), QStringLiteral("Secret 1"));
    EXPECT_EQ(page.password->revealButton()->accessibleName(), QStringLiteral("Hide password"));

    QTest::mouseClick(page.password->revealButton(), Qt::LeftButton);
    EXPECT_FALSE(page.password->isRevealed());
    EXPECT_EQ(page.password->text(), QStringLiteral("Secret 1"));

    // A new field, as after leaving the step and coming back, starts masked.
    EmailPasswordField again(QStringLiteral("Password"), false, &page.focus);
    // Revealing is state of the single widget. The first field was revealed and hidden again
    // above, so a new one must begin masked on its own account.
    EXPECT_FALSE(again.isRevealed());
    EXPECT_EQ(again.entry()->objectName(), QStringLiteral("email-sign-in-password"));

    QSignalSpy submits(page.password, &EmailPasswordField::submitted);
    QTest::keyClick(page.password->entry(), Qt::Key_Return);
    EXPECT_EQ(submits.count(), 1);
}

// Three things have to agree: the shared focus state, the widget that has the keyboard, and the
// drawn frame. The test moves them from the state first and from the widget last.
TEST(EmailPasswordFieldView, FocusStateAndFrameAgree)
{
    ControlsPage page;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.stage.window()));
    page.focus.setField(EmailSignInField::password);
    EXPECT_TRUE(page.password->entry()->hasFocus());
    EXPECT_TRUE(page.password->chrome()->isFocused());

    // Needed besides the next line: on this page a change to the e-mail field only recolours its
    // frame and does not move the keyboard.
    page.emailEntry->setFocus();
    page.focus.setField(EmailSignInField::email);
    EXPECT_FALSE(page.password->chrome()->isFocused());

    // Clicking into the entry reports the focus back.
    QTest::mouseClick(page.password->entry(), Qt::LeftButton);
    // The other direction: no setField() call precedes this, so the state can only have come from
    // the click.
    EXPECT_EQ(page.focus.field(), EmailSignInField::password);
    EXPECT_TRUE(page.password->chrome()->isFocused());
}

TEST(PasswordChecklistView, RulesFollowThePassword)
{
    PasswordChecklist checklist;
    struct Case
    {
        QString password;
        // Read by index against PasswordChecklist::rules, so a change to the order of the rules
        // must be made here too.
        std::array<bool, 5> met; // length, upper, lower, number, symbol
    };
    const Case cases[] = {
        {QStringLiteral("abc"), {false, false, true, false, false}},
        {QStringLiteral("Abcdefghijk1"), {true, true, true, true, false}},
        {QStringLiteral("Abcdefghij1!"), {true, true, true, true, true}},
        {QString(), {false, false, false, false, false}},
    };
    for (const Case &c : cases) {
        checklist.setPassword(c.password);
        for (std::size_t i = 0; i < PasswordChecklist::rules.size(); ++i)
            EXPECT_EQ(checklist.isMet(PasswordChecklist::rules[i]), c.met[i]) << c.password.toStdString() << i;
        // The count is case-sensitive and includes the colon. "Abcdefghijk1" meets four rules, so
        // the description must hold ": Met" four times.
        EXPECT_EQ(checklist.accessibleDescription().count(QStringLiteral(": Met")),
                  qsizetype(std::count(c.met.begin(), c.met.end(), true)));
    }
    EXPECT_EQ(PasswordChecklist::ruleText(PasswordRule::length), QStringLiteral("At least 12 characters"));
    EXPECT_EQ(PasswordChecklist::ruleText(PasswordRule::symbol), QStringLiteral("A symbol"));
}

TEST(EmailSignInControlsView, ScreenshotsInLightAndDark)
{
    ControlsPage page;
    page.emailEntry->setText(QStringLiteral("ada@example.com"));
    page.password->setText(QStringLiteral("Abcdefghijk1"));
    page.checklist->setPassword(page.password->text());
    // Three digits fill boxes 0 to 2, light box 3 and leave 4 and 5 idle; the indices sampled
    // below depend on this.
    page.code->setCode(QStringLiteral("482"));
    page.focus.setField(EmailSignInField::code);

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const bool dark = appearance == Appearance::dark;
        const QImage image = page.stage.shoot(QStringLiteral("email-sign-in-controls"), appearance);
        const ViewEnvironment &environment = page.stage.environment();
        // Turns a point of a widget into window coordinates and reads that pixel from the current
        // round's image.
        auto at = [&](QWidget *widget, QPoint point) {
            return ScreenshotStage::colorAt(image, widget->mapTo(&page.stage.window(), point));
        };

        // Field and boxes are filled white in light and black in dark.
        const QColor fill = at(page.code, page.code->boxRect(5).center() + QPoint(0, 15));
        // Box 5 is neither filled nor lit, so the sample shows the plain fill.
        EXPECT_EQ(fill.lightness(), dark ? 0 : 255);

        // The highlighted box (index 3) has a label-coloured border; the others a faint one.
        const QRect lit = page.code->boxRect(3);
        const QRect idle = page.code->boxRect(4);
        // One pixel below the top edge in the middle of the side, so that the sample hits the
        // border line.
        const QColor litBorder = at(page.code, QPoint(lit.center().x(), lit.top() + 1));
        const QColor idleBorder = at(page.code, QPoint(idle.center().x(), idle.top() + 1));
        // Compares distances from the label colour's lightness, 0 in light and 255 in dark, so one
        // test serves both appearances: the lit border must be the nearer one.
        EXPECT_LT(std::abs(litBorder.lightness() - (dark ? 255 : 0)), std::abs(idleBorder.lightness() - (dark ? 255 : 0)));

        // The digits are drawn into the first three boxes only.
        auto inkIn = [&](int index) {
            // Drawn in by six pixels on each side so that the border is not taken for a digit.
            const QRect box = page.code->boxRect(index).adjusted(6, 6, -6, -6);
            return ScreenshotStage::strongestInk(
                image, QRectF(page.code->mapTo(&page.stage.window(), box.topLeft()), box.size()), dark);
        };
        // A box without a digit yields the fill's own lightness.
        const int blank = dark ? 0 : 255;
        EXPECT_NE(inkIn(2), blank);
        EXPECT_EQ(inkIn(3), blank);

        // The disabled link is grey, the enabled one in the label colour.
        EXPECT_EQ(page.link->titleColor(), environment.labelColor(ViewEnvironment::LabelLevel::primary));
        EXPECT_EQ(page.disabledLink->titleColor(), environment.color(EmailSignInColors::secondaryGrey()));
        EXPECT_NE(page.disabledLink->titleColor(), page.link->titleColor());
    }
}

} // namespace
