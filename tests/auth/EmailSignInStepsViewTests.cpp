/*
 * Drives the sign-in screen over a real flow and an instant service, and checks what the screen
 * shows, enables, focuses and draws at each step. A scene bundles the clock, service, flow and
 * screen and walks the flow to the wanted step through its own operations; the tests then read the
 * screen's current widgets from its parts. To see a step at work, a test holds the service's
 * calls, starts the operation, checks the busy state, then releases the calls and waits for the
 * flow to become idle. The drawing tests move the screen from the scene's window to a screenshot
 * stage.
 */
#include "auth/EmailSignInControls.h"
#include "auth/EmailSignInFlow.h"
#include "auth/EmailSignInSteps.h"
#include "auth/FakeAuthClock.h"
#include "auth/SignInProviderButtons.h"
#include "InstantEmailAuthService.h"
#include "kit/FinishingIndicator.h"
#include "kit/WorkbenchButton.h"
#include "style/AnimationTicker.h"
#include "support/RunCoro.h"
#include "support/ScreenshotStage.h"
#include "auth/EmailSignInTestTexts.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kind = EmailSignInFlow::Step::Kind;
using Field = EmailSignInField;
using namespace std::chrono_literals;

const QString address = QStringLiteral("ada@example.com");
using EmailSignInTest::goodPassword;

// Accepts whatever session it is given, so completing a sign-in cannot fail here.
QCoro::Task<void> acceptSession(QByteArray) { co_return; }


// A flow over the instant service, taken to a step the way a user gets there, and the
// screen that shows it.
struct Scene
{
    // The initialisers follow the order of the members below: the flow needs the service and
    // clock, and the screen needs the flow. The screen is created without a parent, so the body
    // has to give it one.
    explicit Scene(EmailSignInSteps::Options options = defaultOptions())
        : service(std::make_shared<InstantEmailAuthService>())
        , flow(service, acceptSession, clock)
        , steps(new EmailSignInSteps(flow, std::move(options)))
        , window(std::make_unique<QWidget>())
    {
        // From here the window owns the screen and deletes it, unless a test takes the screen out
        // again.
        steps->setParent(window.get());
        window->resize(380, 640);
    }

    static EmailSignInSteps::Options defaultOptions()
    {
        EmailSignInSteps::Options options;
        // One provider is left unconfigured so that the same screen shows both an enabled and a
        // disabled button.
        options.isProviderEnabled = [](HostedAuthProvider provider) { return provider != HostedAuthProvider::google; };
        return options;
    }

    // Reaches a step by way of the steps before it, calling itself for those. For reset it goes to
    // forgot, which goes to password, which sends the address; then showForgotPassword and
    // sendResetCode run in turn. It is meant for a flow still on its first step, because it does
    // not go back first.
    void goTo(Kind kind)
    {
        // The outcome has to be set before the address is sent, since it is the service's answer
        // that chooses the next step.
        const auto startWith = [this](EmailStartOutcome outcome) {
            service->setStartOutcome(outcome);
            flow.setEmail(address);
            runCoro(flow.continueWithEmail());
        };
        switch (kind) {
        case Kind::email:
            break;
        case Kind::password:
            startWith(EmailStartOutcome::password());
            break;
        case Kind::create:
            startWith(EmailStartOutcome::create());
            break;
        case Kind::code:
            goTo(Kind::create);
            flow.setPassword(goodPassword);
            runCoro(flow.createAccount());
            break;
        case Kind::name:
            goTo(Kind::code);
            flow.setCode(QStringLiteral("123456"));
            runCoro(flow.verifyCode());
            break;
        case Kind::forgot:
            goTo(Kind::password);
            flow.showForgotPassword();
            break;
        case Kind::reset:
            goTo(Kind::forgot);
            runCoro(flow.sendResetCode());
            break;
        case Kind::provider:
            startWith(EmailStartOutcome::withProvider(HostedAuthProvider::microsoft));
            break;
        }
        // Runs for the nested calls too, so a walk that goes astray is reported at the first step
        // that was missed. It does not stop the test.
        EXPECT_EQ(flow.step().kind, kind);
    }

    // A control the current step lacks is null here. Read the parts again after a step change,
    // since widgets taken earlier may belong to the step that was left.
    const EmailSignInSteps::Parts &parts() const { return steps->parts(); }

    // The order matters in both directions. The clock and service exist before the flow that uses
    // them, and the window, being last, is destroyed first and deletes the screen while its flow
    // is still alive.
    FakeAuthClock clock;
    std::shared_ptr<InstantEmailAuthService> service;
    EmailSignInFlow flow;
    // Not owned through this pointer: the parent widget deletes the screen, which is the window at
    // first and the stage in the drawing tests.
    EmailSignInSteps *steps;
    std::unique_ptr<QWidget> window;
};

// What one step should look like. The flags say whether a control exists on the step at all, not
// whether it is enabled.
struct StepCase
{
    const char *name;
    Kind kind;
    const char *title;
    const char *message; // empty: no message
    // Empty: no main button, which also skips the working check for that step.
    const char *primary;
    bool back;
    bool edit;
    bool forgotPassword;
    bool resend;
    bool useDifferentEmail;
    std::optional<Field> focus; // after arriving on the step
};

// One row for each step but the email step, which has tests of its own. The name row is the only
// one without a way back or any other extra control. In the code row, resend is expected to exist
// even though its countdown is still running on arrival.
const StepCase stepCases[] = {
    {"password", Kind::password, "Enter your password", "", "Sign in", true, true, true, false, false, Field::password},
    {"create", Kind::create, "Create a password", "", "Continue", true, true, false, false, false, Field::password},
    {"code", Kind::code, "Check your email", "We sent a 6-digit code to ada@example.com.", "Verify", true, false, false,
     true, true, Field::code},
    {"name", Kind::name, "What should we call you?", "Your account is ready. Tell us the name to show on it.",
     "Start translating", false, false, false, false, false, Field::name},
    {"forgot", Kind::forgot, "Reset your password",
     "We'll send a 6-digit code to reset the password for this email.", "Send code", true, true, false, false, false,
     std::nullopt},
    {"reset", Kind::reset, "Check your email",
     "We sent a 6-digit code to ada@example.com. Enter it and choose a new password.", "Reset password", true, false,
     false, true, false, Field::code},
    {"provider", Kind::provider, "This email uses Microsoft",
     "ada@example.com signs in with Microsoft. Continue with Microsoft to sign in.", "", true, false, false, false,
     true, std::nullopt},
};

// Every step after the first: its texts, which controls it has, where the focus goes on
// arrival, and that all its controls are disabled while the flow works.
TEST(EmailSignInStepsView, EachStepShowsItsTextsControlsAndWorkingState)
{
    for (const StepCase &c : stepCases) {
        SCOPED_TRACE(c.name);
        // A new scene for each row, so no input, focus or held call carries over from the step
        // before.
        Scene scene;
        scene.goTo(c.kind);
        const auto &parts = scene.parts();
        ASSERT_NE(parts.title, nullptr);
        EXPECT_EQ(parts.title->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(EmailSignInSteps::title(scene.flow.step()), QString::fromUtf8(c.title));
        // Tests the first character, so "" means that the label must not exist, which is stricter
        // than an empty label.
        if (*c.message) {
            ASSERT_NE(parts.message, nullptr);
            EXPECT_EQ(parts.message->text(), QString::fromUtf8(c.message));
        } else {
            EXPECT_EQ(parts.message, nullptr);
        }
        if (*c.primary) {
            ASSERT_NE(parts.primary, nullptr);
            EXPECT_EQ(parts.primary->text(), QString::fromUtf8(c.primary));
        } else {
            EXPECT_EQ(parts.primary, nullptr);
        }
        EXPECT_EQ(parts.back != nullptr, c.back);
        EXPECT_EQ(parts.edit != nullptr, c.edit);
        EXPECT_EQ(parts.forgotPassword != nullptr, c.forgotPassword);
        EXPECT_EQ(parts.resend != nullptr, c.resend);
        EXPECT_EQ(parts.useDifferentEmail != nullptr, c.useDifferentEmail);
        // The live focus and the static rule below are both compared with the table, so neither
        // can change without the other.
        EXPECT_EQ(scene.steps->focusState().field(), c.focus);
        EXPECT_EQ(EmailSignInSteps::focusField(scene.flow.step()), c.focus);
        if (parts.address) {
            EXPECT_EQ(parts.address->accessibleName(), address);
        }
        ASSERT_NE(parts.error, nullptr);
        // The error label is part of the step from the start and is only hidden, so its pointer
        // must not be null even without an error.
        EXPECT_TRUE(parts.error->isHidden());

        // Working: the step's own controls wait while its operation runs.
        if (!parts.primary)
            continue; // the provider step starts nothing of its own
        // All three inputs are filled whatever the step is, so that its main button has something
        // valid to submit; a step uses those it needs.
        scene.flow.setPassword(goodPassword);
        scene.flow.setCode(QStringLiteral("123456"));
        scene.flow.setName(QStringLiteral("Ada"));
        // Must come before the click. Otherwise the instant service could answer at once and the
        // working state would be over before it is checked.
        scene.service->holdCalls();
        parts.primary->click();
        ASSERT_TRUE(scene.flow.isWorking());
        const auto &busy = scene.parts();
        // The element type is spelled out because the controls are of different widget classes,
        // from which no common type would be deduced. Those the step lacks are null and are
        // skipped.
        for (QWidget *control : std::initializer_list<QWidget *>{
                 busy.primary, busy.back, busy.edit, busy.forgotPassword, busy.resend, busy.useDifferentEmail,
                 busy.passwordField, busy.codeBoxes, busy.nameEntry})
            if (control) {
                EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
            }
        if (busy.back) {
            EXPECT_DOUBLE_EQ(busy.back->opacity(), 0.5);
        }
        if (busy.edit) {
            EXPECT_DOUBLE_EQ(busy.edit->opacity(), 0.5);
        }
        // Lets the held call finish while the scene still exists, so the flow is not destroyed in
        // the middle of an operation.
        scene.service->release();
        QTRY_VERIFY_WITH_TIMEOUT(!scene.flow.isWorking(), 20000);
    }
}

// The first step: greeting, the three provider buttons in order with their names,
// identifiers, dimming and enabled states, and the address entry.
// The flow's notice (that the sign-in will not be remembered) is a line under the email
// step's form, there as soon as the flow has it, and on no later step.
TEST(EmailSignInStepsView, TheEmailStepShowsTheFlowsNotice)
{
    // The parts are read afresh for every check, because setting or clearing the notice adds or
    // removes its label without a change of step.
    Scene scene;
    EXPECT_EQ(scene.parts().notice, nullptr);
    const QString notice = QStringLiteral("There's no keyring on this computer, so you'll need to sign in again next time.");
    scene.flow.setNotice(notice);
    ASSERT_NE(scene.parts().notice, nullptr);
    EXPECT_EQ(scene.parts().notice->text(), notice);
    EXPECT_EQ(scene.parts().notice->objectName(), QStringLiteral("email-sign-in-notice"));
    EXPECT_EQ(scene.parts().primary->text(), QStringLiteral("Continue")) << "the form is still there";

    scene.goTo(Kind::password);
    EXPECT_EQ(scene.parts().notice, nullptr);
    // The notice was not set again, so its return shows that the flow keeps it while other steps
    // are on screen.
    scene.flow.goBack();
    ASSERT_EQ(scene.flow.step().kind, Kind::email);
    ASSERT_NE(scene.parts().notice, nullptr);
    scene.flow.setNotice(std::nullopt);
    EXPECT_EQ(scene.parts().notice, nullptr);
}

TEST(EmailSignInStepsView, TheEmailStepOffersProvidersAndTheAddress)
{
    std::vector<HostedAuthProvider> pressed;
    auto options = Scene::defaultOptions();
    // Set before the scene is built, because the options are handed to the screen in its
    // constructor. The list it captures is declared before the scene and so outlives it.
    options.onProvider = [&pressed](HostedAuthProvider provider) { pressed.push_back(provider); };
    Scene scene(options);
    const auto &parts = scene.parts();
    ASSERT_NE(parts.title, nullptr);
    EXPECT_EQ(parts.title->text(), QStringLiteral("Sign in or create an account"));
    EXPECT_EQ(parts.subtitle->text(), EmailSignInSteps::defaultSubtitle);
    EXPECT_EQ(parts.back, nullptr);
    EXPECT_EQ(parts.primary->text(), QStringLiteral("Continue"));
    EXPECT_EQ(parts.primary->objectName(), QStringLiteral("email-sign-in-continue"));
    EXPECT_EQ(parts.emailEntry->placeholderText(), QStringLiteral("Email address"));
    EXPECT_EQ(parts.emailEntry->objectName(), QStringLiteral("email-sign-in-email"));
    EXPECT_EQ(scene.steps->focusState().field(), Field::email); // the address has the keyboard at once

    struct ProviderCase
    {
        HostedAuthProvider provider;
        const char *identifier;
        const char *accessibleName;
        bool enabled;
    };
    const ProviderCase providers[] = {
        {HostedAuthProvider::apple, "login-provider-signinwithapple", "Continue with Apple", true},
        {HostedAuthProvider::google, "login-provider-google", "Continue with Google, setup required", false},
        {HostedAuthProvider::microsoft, "login-provider-microsoft", "Continue with Microsoft", true},
    };
    // Fatal, because the loop indexes both lists together and would read past the shorter one.
    ASSERT_EQ(parts.providers.size(), std::size(providers));
    for (size_t i = 0; i < std::size(providers); ++i) {
        const ProviderCase &c = providers[i];
        const auto &[provider, button] = parts.providers[i];
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(provider, c.provider);
        EXPECT_EQ(button->objectName(), QString::fromUtf8(c.identifier));
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(c.accessibleName));
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_DOUBLE_EQ(button->opacity(), c.enabled ? 1.0 : 0.55);
        // Clicked whether enabled or not: Qt's click() does nothing on a disabled button, so only
        // the configured providers should end up in the list.
        button->click();
    }
    // The unconfigured provider's click did nothing.
    EXPECT_EQ(pressed, (std::vector{HostedAuthProvider::apple, HostedAuthProvider::microsoft}));

    // A provider sign-in runs outside this flow, so the screen has to be told about it. While it
    // runs even the configured buttons are disabled, and clearing it gives them back.
    scene.steps->setProviderSignInRunning(true);
    for (const auto &[provider, button] : parts.providers)
        EXPECT_FALSE(button->isEnabled());
    scene.steps->setProviderSignInRunning(false);
    EXPECT_TRUE(parts.providers.front().second->isEnabled());

    // Typing goes to the flow; Return starts the step; while it runs nothing is enabled.
    QTest::keyClicks(parts.emailEntry, address);
    EXPECT_EQ(scene.flow.email(), address);
    // Held before Return is pressed, so the disabled state can be looked at while the request is
    // pending.
    scene.service->holdCalls();
    QTest::keyClick(parts.emailEntry, Qt::Key_Return);
    ASSERT_TRUE(scene.flow.isWorking());
    EXPECT_FALSE(parts.emailEntry->isEnabled());
    EXPECT_FALSE(parts.primary->isEnabled());
    for (const auto &[provider, button] : parts.providers)
        EXPECT_FALSE(button->isEnabled());
    scene.service->release();
    // No start outcome was set in this test, so this is the step that the instant service's
    // default answer leads to.
    QTRY_COMPARE_WITH_TIMEOUT(scene.flow.step().kind, Kind::create, 20000);
    EXPECT_EQ(scene.steps->focusState().field(), Field::password);
}

TEST(EmailSignInStepsView, AReasonReplacesOnlyTheSubtitleAndTheGreetingCanBeLeftOut)
{
    auto options = Scene::defaultOptions();
    options.reason = QStringLiteral("Sign in to start translation.");
    // Passed as a copy, so the same options can be changed below and used for the second scene.
    Scene withReason(options);
    EXPECT_EQ(withReason.parts().title->text(), QStringLiteral("Sign in or create an account"));
    EXPECT_EQ(withReason.parts().subtitle->text(), QStringLiteral("Sign in to start translation."));

    // The reason is still set in these options, so this also shows that leaving out the greeting
    // wins over a reason: there is no subtitle at all, while the providers stay.
    options.showsGreeting = false;
    Scene bare(options);
    EXPECT_EQ(bare.parts().title, nullptr);
    EXPECT_EQ(bare.parts().subtitle, nullptr);
    EXPECT_EQ(bare.parts().providers.size(), 3u);
}

TEST(EmailSignInStepsView, TheResendButtonFollowsTheCountdown)
{
    // The seconds are put into the text as they are, and zero switches to the plain title.
    EXPECT_EQ(EmailSignInSteps::resendTitle(30), QStringLiteral("Resend code in 30 s"));
    EXPECT_EQ(EmailSignInSteps::resendTitle(1), QStringLiteral("Resend code in 1 s"));
    EXPECT_EQ(EmailSignInSteps::resendTitle(0), QStringLiteral("Resend code"));

    Scene scene;
    scene.goTo(Kind::code);
    // Kept across the countdown on purpose: the same button must change its text and become
    // enabled, not be replaced by a new one.
    EmailLinkButton *resend = scene.parts().resend;
    EXPECT_EQ(resend->text(), QStringLiteral("Resend code in 30 s"));
    EXPECT_FALSE(resend->isEnabled());
    // Moves the fake clock through the whole countdown at once. No events are processed before the
    // checks, so the button has to follow the clock directly.
    scene.clock.advance(30s);
    EXPECT_EQ(resend->text(), QStringLiteral("Resend code"));
    EXPECT_TRUE(resend->isEnabled());
}

// The ways back to the address: Edit keeps it, "Use a different email" empties it.
TEST(EmailSignInStepsView, EditKeepsTheAddressAndUseADifferentEmailClearsIt)
{
    Scene edit;
    edit.goTo(Kind::password);
    // This click changes the step, so the parts are read again afterwards to reach the email
    // step's entry.
    edit.parts().edit->click();
    ASSERT_EQ(edit.flow.step().kind, Kind::email);
    EXPECT_EQ(edit.parts().emailEntry->text(), address);
    EXPECT_EQ(edit.steps->focusState().field(), Field::email);

    Scene different;
    different.goTo(Kind::code);
    different.parts().useDifferentEmail->click();
    ASSERT_EQ(different.flow.step().kind, Kind::email);
    // Both the flow's address and the text on screen are checked, since one could be cleared
    // without the other.
    EXPECT_TRUE(different.flow.email().isEmpty());
    EXPECT_TRUE(different.parts().emailEntry->text().isEmpty());

    Scene back;
    // Back from the forgot step goes one step back, to the password, and not to the address as
    // Edit does.
    back.goTo(Kind::forgot);
    EXPECT_EQ(back.steps->focusState().field(), std::nullopt);
    back.parts().back->click();
    EXPECT_EQ(back.flow.step().kind, Kind::password);
}

// Arriving on a step puts the keyboard itself (not only the screen's own focus state) in
// the step's entry, on a window the user is typing into: the entries of a new step are
// built while the old ones are still on screen. The first step has the keyboard in the
// address as the screen opens; a step without an entry has it on its main action. The
// step's title names the screen.
TEST(EmailSignInStepsView, ArrivingOnAStepPutsTheKeyboardInItsEntry)
{
    // The names are those of the focused widgets. Password and create share one name, as do code
    // and reset, so the entry alone does not tell these steps apart; goTo checks the step itself.
    const std::pair<Kind, const char *> arrivals[] = {
        {Kind::email, "email-sign-in-email"},
        {Kind::password, "email-sign-in-password"},
        {Kind::create, "email-sign-in-password"},
        {Kind::code, "email-sign-in-code"},
        {Kind::reset, "email-sign-in-code"},
        {Kind::name, "email-sign-in-name"},
        // No entry: the step's main action.
        {Kind::forgot, "email-sign-in-send-code"},
        {Kind::provider, "login-provider-microsoft"},
    };
    for (const auto &[kind, entry] : arrivals) {
        SCOPED_TRACE(entry);
        Scene scene;
        scene.window->show();
        // The window must be active before the steps change: Qt reports no focus widget for the
        // application while none of its windows has the keyboard.
        QApplication::setActiveWindow(scene.window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(scene.window.get()));
        scene.goTo(kind);
        // Lets events posted during the step change run, so that the focus is read after it has
        // settled.
        QApplication::processEvents();
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), QString::fromUtf8(entry));
        // The window title is expected to equal the step's heading, including on the email step.
        EXPECT_EQ(scene.steps->windowTitle(), EmailSignInSteps::title(scene.flow.step()));
    }
}

// A refused step shows its error, and once the work ends the step's entry has the focus
// again.
TEST(EmailSignInStepsView, AnErrorIsShownAndTheEntryRefocused)
{
    Scene scene;
    scene.goTo(Kind::create);
    // Clears the focus first. Without this the last check would pass on the focus left from
    // arriving at the step, even if nothing had refocused the entry.
    scene.steps->focusState().setField(std::nullopt);
    scene.flow.setPassword(QStringLiteral("short"));
    scene.parts().primary->click(); // too weak: the flow refuses it
    // The focus is given back only once the work has ended, so the checks wait for that.
    QTRY_VERIFY_WITH_TIMEOUT(!scene.flow.isWorking(), 20000);
    ASSERT_TRUE(scene.flow.errorMessage().has_value());
    EXPECT_FALSE(scene.parts().error->isHidden());
    EXPECT_EQ(scene.parts().error->text(), *scene.flow.errorMessage());
    EXPECT_EQ(scene.parts().error->objectName(), QStringLiteral("email-sign-in-error"));
    EXPECT_EQ(scene.steps->focusState().field(), Field::password);
}

// The primary button shows its spinner while the flow works, whatever started the work,
// and loses it (and its animation) when the work ends on the same step.
TEST(EmailSignInStepsView, ThePrimaryButtonSpinsOnlyWhileTheFlowWorks)
{
    Scene scene;
    // The code step has a second action, the resend, so work can be started by something other
    // than the main button.
    scene.goTo(Kind::code);
    scene.window->show();
    WorkbenchButton *verify = scene.parts().primary;
    EXPECT_FALSE(verify->showsProgress());
    // Taken before any progress is shown, as the measure for both the wider busy button and the
    // return to normal.
    const QSize idleHint = verify->sizeHint();

    // Runs out the resend countdown; until then the resend button is disabled and its click would
    // start nothing.
    scene.clock.advance(30s);
    scene.service->holdCalls();
    scene.parts().resend->click();
    ASSERT_TRUE(scene.flow.isWorking());
    ASSERT_TRUE(verify->showsProgress());
    FinishingIndicator *spinner = verify->progressIndicator();
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->showsSpinner());
    // At least one, because other animations may be subscribed as well; after the work the count
    // has to be exactly zero.
    EXPECT_GE(AnimationTicker::frames().subscriberCount(), 1);
    // The spinner and the title, 8 pt apart, are centred together on the button.
    verify->grab();
    // The button grows by the spinner's side plus the gap of 8, so the title does not have to give
    // up room.
    EXPECT_EQ(verify->sizeHint().width(), idleHint.width() + WorkbenchButton::progressSide + 8);
    const int titleWidth = verify->fontMetrics().horizontalAdvance(verify->text());
    const QRect mark = spinner->geometry();
    EXPECT_EQ(mark.size(), QSize(16, 16));
    // The spinner's left edge plus half the width of spinner, gap and title must be the button's
    // middle. With a title 40 wide the group is 64, so in a button 200 wide the spinner starts at
    // 68, and 68 + 32 = 100. One pixel is allowed for rounding.
    EXPECT_NEAR(mark.left() + (16 + 8 + titleWidth) / 2.0, verify->width() / 2.0, 1.0);
    EXPECT_NEAR(mark.center().y(), verify->height() / 2.0, 1.0);

    scene.service->release();
    QTRY_VERIFY_WITH_TIMEOUT(!scene.flow.isWorking(), 20000);
    // The same button must still be there, or the checks below would be reading a widget that is
    // no longer on screen.
    ASSERT_EQ(scene.parts().primary, verify); // still the code step
    EXPECT_FALSE(verify->showsProgress());
    EXPECT_FALSE(spinner->isVisible());
    // A spinner that is hidden but still subscribed would keep the ticker running, so visibility
    // alone is not enough.
    EXPECT_EQ(AnimationTicker::frames().subscriberCount(), 0);
    EXPECT_EQ(verify->sizeHint(), idleHint);
}

// What the dimming looks like on screen: a provider that is not set up at 0.55, Back and
// Edit at 0.5 while the flow works, each dimmed once (not also greyed as disabled).
TEST(EmailSignInStepsView, DimmedControlsAreDrawnDimmedOnce)
{
    // Areas are given in the widget's own coordinates and moved to the window's, because the image
    // shows the whole stage. A lower result means darker ink.
    const auto ink = [](const QImage &image, ScreenshotStage &stage, const QWidget *widget, QRectF area) {
        return ScreenshotStage::strongestInk(
            image, area.translated(widget->mapTo(&stage.window(), QPoint(0, 0))), false);
    };
    // The ink of a colour drawn over white at `opacity`.
    const auto faded = [](int ink, qreal opacity) { return 255 - opacity * (255 - ink); };

    {
        Scene scene;
        // Declared after the scene so that it is destroyed first, taking the screen with it while
        // the flow still exists.
        ScreenshotStage stage(QSize(380, 640));
        // Takes the screen out of the scene's window, which would otherwise still be its parent
        // and owner.
        scene.steps->setParent(nullptr);
        stage.setContent(scene.steps, Qt::AlignTop | Qt::AlignHCenter);
        scene.steps->setFixedWidth(340);
        const QImage image = stage.shoot(QStringLiteral("email-sign-in-email"), Appearance::light);
        const auto &providers = scene.parts().providers;
        // Fatal, because the labels below are picked by position and a different order would
        // compare the wrong buttons.
        ASSERT_EQ(providers[1].first, HostedAuthProvider::google);
        const LoginProviderLabel *apple = providers[0].second->label();
        const LoginProviderLabel *google = providers[1].second->label();
        const int setUp = ink(image, stage, apple, apple->layout().title);
        // The undimmed title has to be really dark. With pale ink the dimmed and undimmed values
        // would lie so close together that the next check would prove little.
        EXPECT_LT(setUp, 60);
        EXPECT_NEAR(ink(image, stage, google, google->layout().title), faded(setUp, 0.55), 10);
        scene.steps = nullptr;
    }

    Scene scene;
    scene.goTo(Kind::password);
    ScreenshotStage stage(QSize(380, 640));
    scene.steps->setParent(nullptr);
    stage.setContent(scene.steps, Qt::AlignTop | Qt::AlignHCenter);
    scene.steps->setFixedWidth(340);
    const EmailLinkButton *back = scene.parts().back;
    const EmailLinkButton *edit = scene.parts().edit;
    // Shot before any work starts, so each control is later compared with its own undimmed ink and
    // not with a fixed colour.
    const QImage idle = stage.shoot(QStringLiteral("email-sign-in-password"), Appearance::light);
    const int backInk = ink(idle, stage, back, back->rect());
    const int editInk = ink(idle, stage, edit, edit->rect());
    EXPECT_LT(backInk, 60);
    EXPECT_LT(editInk, 60);

    scene.flow.setPassword(goodPassword);
    // Keeps the sign-in pending for as long as the working shots take.
    scene.service->holdCalls();
    scene.parts().primary->click();
    ASSERT_TRUE(scene.flow.isWorking());
    const QImage working = stage.shoot(QStringLiteral("email-sign-in-password-working"), Appearance::light);
    // At 0.5 the ink should lie halfway to white: from 40 it becomes 147.5.
    EXPECT_NEAR(ink(working, stage, back, back->rect()), faded(backInk, 0.5), 10);
    EXPECT_NEAR(ink(working, stage, edit, edit->rect()), faded(editInk, 0.5), 10);
    (void)stage.shoot(QStringLiteral("email-sign-in-password-working"), Appearance::dark);
    scene.service->release();
    QTRY_VERIFY_WITH_TIMEOUT(!scene.flow.isWorking(), 20000);
    scene.steps = nullptr;
}

TEST(EmailSignInStepsView, Screenshots)
{
    const Kind kinds[] = {Kind::email, Kind::password, Kind::create, Kind::code,
                          Kind::name,  Kind::forgot,   Kind::reset,  Kind::provider};
    for (const Kind kind : kinds) {
        Scene scene;
        scene.goTo(kind);
        // Upper case, lower case and a digit but no symbol, so the form is pictured with its
        // password rules partly met.
        if (kind == Kind::create || kind == Kind::reset)
            scene.flow.setPassword(QStringLiteral("Abcdef1"));
        // Three of the six digits, to show the code entry half filled.
        if (kind == Kind::reset)
            scene.flow.setCode(QStringLiteral("123"));
        ScreenshotStage stage(QSize(380, 640));
        scene.steps->setParent(nullptr);
        stage.setContent(scene.steps, Qt::AlignTop | Qt::AlignHCenter);
        scene.steps->setFixedWidth(340);
        // Indexed by the step's numeric value, so the order must follow the enumeration and not
        // the list of kinds above; provider comes first here and last there. If the enumeration
        // changes, this list has to change with it, or pictures get the wrong names or the index
        // runs past the end.
        const char *names[] = {"provider", "email", "password", "create", "code", "name", "forgot", "reset"};
        for (const Appearance appearance : {Appearance::light, Appearance::dark})
            (void)stage.shoot(QStringLiteral("email-sign-in-") + QString::fromUtf8(names[static_cast<int>(kind)]),
                              appearance);
        // The stage owns the screen now; the flow must outlive it.
        scene.steps = nullptr;
    }

    // The code step while its code is being checked.
    Scene scene;
    scene.goTo(Kind::code);
    scene.flow.setCode(QStringLiteral("123456"));
    ScreenshotStage stage(QSize(380, 640));
    scene.steps->setParent(nullptr);
    stage.setContent(scene.steps, Qt::AlignTop | Qt::AlignHCenter);
    scene.steps->setFixedWidth(340);
    // Held before the click, so that the button is still busy for both the light and the dark
    // picture.
    scene.service->holdCalls();
    scene.parts().primary->click();
    // Fatal, because without the spinner the pictures would show the idle step under the name of
    // the busy one.
    ASSERT_TRUE(scene.parts().primary->showsProgress());
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        (void)stage.shoot(QStringLiteral("email-sign-in-code-verifying"), appearance);
    // The held check has to finish before the stage and the scene go away at the end of the test.
    scene.service->release();
    QTRY_VERIFY_WITH_TIMEOUT(!scene.flow.isWorking(), 20000);
    scene.steps = nullptr;
}

} // namespace
