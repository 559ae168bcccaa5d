/*
 * Shows the current step of the sign-in flow as one column of widgets and passes what the user
 * types and clicks back to that flow. A step change throws the column away and builds a new one,
 * while other changes of the flow are mostly copied into the existing widgets by `refresh`.
 * `m_parts` holds the widgets of the step on screen and is null for parts the step does not have,
 * so code that uses a part tests it first. Keyboard focus goes through the shared `m_focus`, which
 * names a field; `followFocus` then moves the real focus for the e-mail and name entries. A step
 * must therefore be built before its field is named, and its controls enabled before they can take
 * the keyboard.
 */
#include "auth/EmailSignInSteps.h"

#include "auth/SignInProviderButtons.h"
#include "kit/AccessibilityAnnouncement.h"
#include "kit/AccessibleText.h"
#include "kit/PlainTextLabel.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchButtonMetrics.h"
#include "style/WorkbenchStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <QCoroTask>

namespace {

using Kind = EmailSignInFlow::Step::Kind;

const QString errorIdentifier = QStringLiteral("email-sign-in-error");
// Serves as a tag as well as a value: labels whose "role" property holds it are found by `refresh`
// and given the secondary grey. A new grey label needs only this property to follow later colour
// changes.
const QString subtitleRole = QStringLiteral("secondary");

// A hairline of the divider: 1 pt high, as wide as it is given.
class Hairline final : public QWidget
{
public:
    explicit Hairline(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The appearance is read at each paint rather than stored, so a repaint is enough to pick
        // up a change between light and dark.
        const bool dark = ViewEnvironment::of(this).isDark();
        QPainter painter(this);
        painter.fillRect(rect(), dark ? QColor::fromRgbF(1, 1, 1, 0.14) : QColor::fromRgbF(0, 0, 0, 0.12));
    }
};

// Makes the multi-line labels of the steps. Callers pass just the horizontal alignment; the
// vertical part is added here because `setAlignment` replaces both at once. Of the text styles,
// only `title2` is made bold.
QLabel *wrappingLabel(const QString &text, TextStyle style, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new PlainTextLabel(text, parent);
    label->setFont(style == TextStyle::title2 ? textStyleFont(TextStyle::title2, QFont::Bold) : textStyleFont(style));
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // A wrapping label is as tall as its lines at the width it gets; a policy set without
    // height-for-width would size it by its preferred, narrower shape instead and leave
    // gaps around the text.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// The symbol above the greeting's title, 28 pt semibold, in the label colour.
class GreetingSymbol final : public QWidget
{
public:
    static constexpr int side = 28;

    explicit GreetingSymbol(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("email-sign-in-greeting-symbol"));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(rect()), u"captions.bubble",
                          ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::primary));
    }
};

} // namespace

// Used for the greeting's visible title and, through `title`, for the window title of the e-mail
// step, so the two stay the same. The window title is set even when the greeting itself is
// switched off.
const QString EmailSignInSteps::greetingTitle = QStringLiteral("Sign in or create an account");
// Stands under the greeting's title only when the options carry no `reason` of their own.
const QString EmailSignInSteps::defaultSubtitle =
    QStringLiteral("Sign in to keep your translations and notes in sync across your devices.");

// The flow is taken by reference and not owned, which is why later callbacks test `m_flow` before
// using it. The signals are connected before the first `rebuild` and `setField`, so that naming
// the opening field already reaches `followFocus`.
EmailSignInSteps::EmailSignInSteps(EmailSignInFlow &flow, Options options, QWidget *parent)
    : QWidget(parent)
    , m_flow(&flow)
    , m_options(std::move(options))
    , m_focus(new EmailSignInFocus(this))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the height left over below the step. `rebuild` inserts its content at
    // index 0, above this stretch, which keeps each step at the top of the screen.
    m_layout->addStretch(1);
    connect(m_focus, &EmailSignInFocus::changed, this, &EmailSignInSteps::followFocus);
    connect(&flow, &EmailSignInFlow::stepChanged, this, &EmailSignInSteps::onStepChanged);
    connect(&flow, &EmailSignInFlow::errorMessageChanged, this, &EmailSignInSteps::onErrorMessageChanged);
    // A notice has a label only in the e-mail step and only while there is one, so a change needs
    // a rebuild, not a refresh. The rebuilt entry is a new widget although the named field is
    // still the same, so `followFocus` is called directly to give it the keyboard.
    connect(&flow, &EmailSignInFlow::noticeChanged, this, [this] {
        if (m_flow && m_flow->step().kind == Kind::email) {
            rebuild();
            followFocus(m_focus->field());
        }
    });
    // The order matters: `refresh` enables the controls first, because a disabled widget cannot
    // take the focus that the calls after it hand out.
    connect(&flow, &EmailSignInFlow::isWorkingChanged, this, [this] {
        refresh();
        restoreFocus();
        // A step arrives while its flow still works, so its entry was disabled when it was
        // named; now enabled, it takes the keyboard.
        if (m_flow && !m_flow->isWorking()) {
            m_focus->reapply();
            focusStepAction();
        }
    });
    // These signals change values inside a step but not which widgets it has, so updating in place
    // is enough. The list compiles only while the signals share one signature; a signal with other
    // parameters needs its own `connect`.
    for (const auto signal : {&EmailSignInFlow::emailChanged, &EmailSignInFlow::passwordChanged,
                              &EmailSignInFlow::codeChanged, &EmailSignInFlow::nameChanged,
                              &EmailSignInFlow::resendAvailableInChanged})
        connect(&flow, signal, this, &EmailSignInSteps::refresh);
    // The widgets must exist before the field is named below, since `followFocus` looks for the
    // entry in `m_parts`.
    rebuild();
    // The screen opens as a step arrives: on the entry the step asks for first.
    m_focus->setField(focusField(m_flow->step()));
}

EmailSignInSteps::~EmailSignInSteps() = default;

// Tells the screen that a sign-in with a provider is under way elsewhere. Only the provider
// buttons react to it; the e-mail controls depend on the flow's own working state.
void EmailSignInSteps::setProviderSignInRunning(bool running)
{
    if (m_options.isProviderSignInRunning == running)
        return;
    m_options.isProviderSignInRunning = running;
    refresh();
}

// MARK: - Texts

QString EmailSignInSteps::title(const Step &step)
{
    switch (step.kind) {
    case Kind::email:
        return greetingTitle;
    case Kind::password:
        return QStringLiteral("Enter your password");
    case Kind::create:
        return QStringLiteral("Create a password");
    case Kind::code:
    case Kind::reset:
        return QStringLiteral("Check your email");
    case Kind::name:
        return QStringLiteral("What should we call you?");
    case Kind::forgot:
        return QStringLiteral("Reset your password");
    // A provider step that carries no provider falls back to `HostedAuthProvider::email`, here as
    // well as in `message` and in the button that `rebuild` makes, so the three name the same one.
    case Kind::provider:
        return QStringLiteral("This email uses ")
               + SignInProviders::displayName(step.provider.value_or(HostedAuthProvider::email));
    }
    return {};
}

// Names the entry a step asks for first. The reset step has both a code and a password and starts
// with the code; Return there moves on to the password. An empty result means that the step has no
// entry, and `focusStepAction` then picks a button instead.
std::optional<EmailSignInSteps::Field> EmailSignInSteps::focusField(const Step &step)
{
    switch (step.kind) {
    case Kind::email:
        return Field::email;
    case Kind::password:
    case Kind::create:
        return Field::password;
    case Kind::code:
    case Kind::reset:
        return Field::code;
    case Kind::name:
        return Field::name;
    case Kind::forgot:
    case Kind::provider:
        return std::nullopt;
    }
    return std::nullopt;
}

// The sentence under the step's title. The steps that give no text here are the ones that
// `rebuild` builds without a message label, so a step that gains a text also needs a
// `buildMessage` call.
std::optional<QString> EmailSignInSteps::message(const Step &step, const QString &email)
{
    switch (step.kind) {
    case Kind::code:
        return QStringLiteral("We sent a 6-digit code to ") + email + u'.';
    case Kind::name:
        return QStringLiteral("Your account is ready. Tell us the name to show on it.");
    case Kind::forgot:
        return QStringLiteral("We'll send a 6-digit code to reset the password for this email.");
    case Kind::reset:
        return QStringLiteral("We sent a 6-digit code to ") + email
               + QStringLiteral(". Enter it and choose a new password.");
    case Kind::provider: {
        const QString name = SignInProviders::displayName(step.provider.value_or(HostedAuthProvider::email));
        return email + QStringLiteral(" signs in with ") + name + QStringLiteral(". Continue with ") + name
               + QStringLiteral(" to sign in.");
    }
    case Kind::email:
    case Kind::password:
    case Kind::create:
        return std::nullopt;
    }
    return std::nullopt;
}

// Counts down in the link's own title: 12 gives "Resend code in 12 s", while 0 or less gives plain
// "Resend code". `refresh` enables the link by the same limit, so a title with seconds in it
// belongs to a disabled link.
QString EmailSignInSteps::resendTitle(int secondsLeft)
{
    if (secondsLeft < 1)
        return QStringLiteral("Resend code");
    return QStringLiteral("Resend code in %1 s").arg(secondsLeft);
}

// A provider that is not set up keeps its button label and gets ", setup required" after it, so a
// screen reader user hears why the button is disabled.
QString EmailSignInSteps::providerAccessibleName(HostedAuthProvider provider, bool enabled)
{
    const QString label = SignInProviders::buttonLabel(provider);
    return enabled ? label : label + QStringLiteral(", setup required");
}

QString EmailSignInSteps::providerIdentifier(HostedAuthProvider provider)
{
    return QStringLiteral("login-provider-") + rawValue(provider).toLower();
}

// MARK: - Building

void EmailSignInSteps::rebuild()
{
    // Drops the pointers to the old step before its widgets go, so that nothing below, `refresh`
    // included, can reach a widget that is about to be deleted.
    m_parts = Parts{};
    m_entryChromes.clear();
    // A rebuild can be reached from a click on one of these very widgets, such as Back, so they
    // are deleted later, once control is back in the event loop. Until then they still exist, and
    // hiding them keeps the old step from showing beside the new one.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    m_layout->insertWidget(0, m_content);

    const Step step = m_flow->step();
    // The step's title names the screen (and the sheet that holds it) for a screen reader.
    setWindowTitle(title(step));
    // The build calls append to the layout, so their order within a case is the order on screen
    // from top to bottom. Each case also settles which members of `m_parts` are set for that step.
    switch (step.kind) {
    case Kind::email:
        if (m_options.showsGreeting)
            buildGreeting(layout);
        for (const HostedAuthProvider provider : emailStepProviders)
            buildProviderButton(layout, provider);
        {
            auto *divider = new QWidget(m_content);
            auto *row = new QHBoxLayout(divider);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(headerSpacing);
            auto *orLabel = new QLabel(QStringLiteral("or"), divider);
            orLabel->setFont(textStyleFont(TextStyle::caption));
            orLabel->setProperty("role", subtitleRole);
            // Both lines get stretch 1 and the word between them gets none, so they share the
            // remaining width equally and the word stays in the middle.
            row->addWidget(new Hairline(divider), 1, Qt::AlignVCenter);
            row->addWidget(orLabel);
            row->addWidget(new Hairline(divider), 1, Qt::AlignVCenter);
            layout->addWidget(divider);
        }
        m_parts.emailEntry = buildTextEntry(layout, Field::email, QStringLiteral("Email address"),
                                            QStringLiteral("email-sign-in-email"));
        buildError(layout);
        buildPrimary(layout, QStringLiteral("Continue"), &EmailSignInFlow::continueWithEmail);
        m_parts.primary->setObjectName(QStringLiteral("email-sign-in-continue"));
        if (const std::optional<QString> &notice = m_flow->notice()) {
            m_parts.notice = wrappingLabel(*notice, TextStyle::caption,
                                           m_options.centered ? Qt::AlignHCenter : Qt::AlignLeft, m_content);
            m_parts.notice->setObjectName(QStringLiteral("email-sign-in-notice"));
            m_parts.notice->setProperty("role", subtitleRole);
            layout->addWidget(m_parts.notice);
        }
        break;
    case Kind::password:
        buildHeader(layout, true);
        buildAddressRow(layout);
        buildPasswordField(layout, QStringLiteral("Password"), false, &EmailSignInFlow::signIn);
        buildError(layout);
        buildPrimary(layout, QStringLiteral("Sign in"), &EmailSignInFlow::signIn);
        m_parts.forgotPassword = buildLink(layout, QStringLiteral("Forgot password?"), [this] {
            if (m_flow)
                m_flow->showForgotPassword();
        });
        break;
    case Kind::create:
        buildHeader(layout, true);
        buildAddressRow(layout);
        buildPasswordField(layout, QStringLiteral("Password"), true, &EmailSignInFlow::createAccount);
        m_parts.checklist = new PasswordChecklist(m_content);
        layout->addWidget(m_parts.checklist);
        buildError(layout);
        buildPrimary(layout, QStringLiteral("Continue"), &EmailSignInFlow::createAccount);
        break;
    case Kind::code:
        buildHeader(layout, true);
        buildMessage(layout);
        buildCodeBoxes(layout, true);
        buildError(layout);
        buildPrimary(layout, QStringLiteral("Verify"), &EmailSignInFlow::verifyCode);
        buildResend(layout);
        buildUseDifferentEmail(layout);
        break;
    case Kind::name:
        // The one step whose header has no Back button, so `m_parts.back` stays null while it is
        // shown.
        buildHeader(layout, false);
        buildMessage(layout);
        m_parts.nameEntry =
            buildTextEntry(layout, Field::name, QStringLiteral("Name"), QStringLiteral("email-sign-in-name"));
        buildError(layout);
        buildPrimary(layout, QStringLiteral("Start translating"), &EmailSignInFlow::saveName);
        break;
    case Kind::forgot:
        buildHeader(layout, true);
        buildMessage(layout);
        buildAddressRow(layout);
        buildError(layout);
        buildPrimary(layout, QStringLiteral("Send code"), &EmailSignInFlow::sendResetCode);
        m_parts.primary->setObjectName(QStringLiteral("email-sign-in-send-code"));
        break;
    case Kind::reset:
        buildHeader(layout, true);
        buildMessage(layout);
        buildCodeBoxes(layout, false);
        buildPasswordField(layout, QStringLiteral("New password"), true, &EmailSignInFlow::resetPassword);
        m_parts.checklist = new PasswordChecklist(m_content);
        layout->addWidget(m_parts.checklist);
        buildError(layout);
        buildPrimary(layout, QStringLiteral("Reset password"), &EmailSignInFlow::resetPassword);
        buildResend(layout);
        break;
    case Kind::provider:
        buildHeader(layout, true);
        buildMessage(layout);
        buildProviderButton(layout, step.provider.value_or(HostedAuthProvider::email));
        buildError(layout);
        buildUseDifferentEmail(layout);
        break;
    }
    // The message, error and address labels are built empty. This call fills them, hides the error
    // label when there is no error and sets the enabled states, all before the content is shown.
    refresh();
    // A widget added to a parent that is already visible stays hidden until it is shown
    // explicitly, which is the case for each step after the first.
    m_content->show();
}

// The greeting is centred whatever `m_options.centered` says; that option governs the headers,
// messages, errors and notices.
void EmailSignInSteps::buildGreeting(QVBoxLayout *layout)
{
    auto *greeting = new QWidget(m_content);
    auto *column = new QVBoxLayout(greeting);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(headerSpacing);
    column->addWidget(new GreetingSymbol(greeting), 0, Qt::AlignHCenter);
    m_parts.title = wrappingLabel(greetingTitle, TextStyle::title2, Qt::AlignHCenter, greeting);
    m_parts.title->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(m_parts.title);
    m_parts.subtitle =
        wrappingLabel(m_options.reason.value_or(defaultSubtitle), TextStyle::subheadline, Qt::AlignHCenter, greeting);
    m_parts.subtitle->setProperty("role", subtitleRole);
    column->addWidget(m_parts.subtitle);
    layout->addWidget(greeting);
}

// Builds the optional Back button and the step's title. Only the title follows
// `m_options.centered`; Back keeps its content at the leading edge.
void EmailSignInSteps::buildHeader(QVBoxLayout *layout, bool withBack)
{
    const Qt::Alignment alignment = m_options.centered ? Qt::AlignHCenter : Qt::AlignLeft;
    auto *header = new QWidget(m_content);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(headerSpacing);
    if (withBack) {
        // One button, chevron and title, across the whole width and clickable anywhere
        // on it, its content at the leading edge.
        m_parts.back = new EmailLinkButton(QStringLiteral("Back"), header);
        m_parts.back->setLook(EmailLinkButton::Look::plain);
        m_parts.back->setSymbol(QStringLiteral("chevron.left"));
        m_parts.back->setContentAlignment(Qt::AlignLeft);
        m_parts.back->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_parts.back->setObjectName(QStringLiteral("email-sign-in-back"));
        connect(m_parts.back, &EmailLinkButton::clicked, this, [this] {
            if (m_flow)
                m_flow->goBack();
        });
        column->addWidget(m_parts.back);
    }
    m_parts.title = wrappingLabel(title(m_flow->step()), TextStyle::title2, alignment, header);
    m_parts.title->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(m_parts.title);
    layout->addWidget(header);
}

void EmailSignInSteps::buildAddressRow(QVBoxLayout *layout)
{
    auto *row = new QWidget(m_content);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_parts.address = new PlainTextLabel(row);
    m_parts.address->setFont(textStyleFont(TextStyle::subheadline));
    // The label's text must not decide its width, or a long address would widen the whole screen
    // instead of being shortened. With the width ignored and stretch 1, the label takes what the
    // Edit button leaves, and changing its text does not change that width.
    m_parts.address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Lets `eventFilter` shorten the address again whenever the label gets another width.
    m_parts.address->installEventFilter(this);
    line->addWidget(m_parts.address, 1);
    m_parts.edit = new EmailLinkButton(QStringLiteral("Edit"), row);
    m_parts.edit->setLook(EmailLinkButton::Look::plain);
    m_parts.edit->setAccessibleName(QStringLiteral("Edit email"));
    m_parts.edit->setObjectName(QStringLiteral("email-sign-in-edit"));
    connect(m_parts.edit, &EmailLinkButton::clicked, this, [this] {
        if (m_flow)
            m_flow->useDifferentEmail();
    });
    line->addWidget(m_parts.edit);
    layout->addWidget(row);
}

void EmailSignInSteps::buildMessage(QVBoxLayout *layout)
{
    m_parts.message = wrappingLabel({}, TextStyle::subheadline,
                                    m_options.centered ? Qt::AlignHCenter : Qt::AlignLeft, m_content);
    m_parts.message->setProperty("role", subtitleRole);
    layout->addWidget(m_parts.message);
}

void EmailSignInSteps::buildError(QVBoxLayout *layout)
{
    m_parts.error =
        wrappingLabel({}, TextStyle::caption, m_options.centered ? Qt::AlignHCenter : Qt::AlignLeft, m_content);
    m_parts.error->setObjectName(errorIdentifier);
    layout->addWidget(m_parts.error);
}

// `operation` is kept as a member pointer and called on the flow at click time through `start`.
// The height adds the vertical padding twice, and the padding is cut to a whole number before
// doubling: 6.5 would add 2 * 6 = 12, not 13.
void EmailSignInSteps::buildPrimary(QVBoxLayout *layout, const QString &title,
                                    QCoro::Task<void> (EmailSignInFlow::*operation)())
{
    m_parts.primary = new WorkbenchButton(WorkbenchButton::Style::primary, title, m_content);
    m_parts.primary->setFont(textStyleFont(TextStyle::subheadline, QFont::DemiBold));
    // The label is at least 28 pt tall; the button's padding comes around it.
    m_parts.primary->setMinimumHeight(
        minimumButtonHeight + 2 * int(WorkbenchButtonMetrics::padding(m_parts.primary->controlSize()).vertical));
    m_parts.primary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_parts.primary, &WorkbenchButton::clicked, this, [this, operation] { start(operation); });
    layout->addWidget(m_parts.primary);
}

// Adds a centred link and returns it, so that the caller can keep it in `m_parts` for `refresh`.
// The connection uses this screen as its context, so `action` cannot run once the screen is
// destroyed.
EmailLinkButton *EmailSignInSteps::buildLink(QVBoxLayout *layout, const QString &title,
                                             const std::function<void()> &action)
{
    auto *link = new EmailLinkButton(title, m_content);
    connect(link, &EmailLinkButton::clicked, this, action);
    layout->addWidget(link, 0, Qt::AlignHCenter);
    return link;
}

void EmailSignInSteps::buildResend(QVBoxLayout *layout)
{
    // The title set here is only the first one; `refresh` rewrites it each time the flow reports
    // new remaining seconds.
    m_parts.resend = buildLink(layout, resendTitle(m_flow->resendAvailableIn()),
                               [this] { start(&EmailSignInFlow::resendCode); });
    m_parts.resend->setObjectName(QStringLiteral("email-sign-in-resend"));
}

void EmailSignInSteps::buildUseDifferentEmail(QVBoxLayout *layout)
{
    m_parts.useDifferentEmail = buildLink(layout, QStringLiteral("Use a different email"), [this] {
        if (!m_flow)
            return;
        m_flow->useDifferentEmail();
        // Edit in the address row calls `useDifferentEmail` alone, while this link also empties
        // the address, so the user starts again with a blank entry.
        m_flow->setEmail(QString());
    });
}

void EmailSignInSteps::buildProviderButton(QVBoxLayout *layout, HostedAuthProvider provider)
{
    // Without an `isProviderEnabled` callback a provider counts as disabled. The answer goes into
    // the button's constructor and is stored as a property, from which `refresh` reads it back, so
    // both go by the same answer until the next rebuild.
    const bool enabled = m_options.isProviderEnabled && m_options.isProviderEnabled(provider);
    auto *button = new LoginProviderButton(provider, enabled, false, false, m_content);
    button->setObjectName(providerIdentifier(provider));
    button->setProperty("providerEnabled", enabled);
    connect(button, &LoginProviderButton::clicked, this, [this, provider] {
        if (m_options.onProvider)
            m_options.onProvider(provider);
    });
    // The order of this list counts: in a step without a primary button, `focusStepAction` gives
    // the keyboard to the first entry.
    m_parts.providers.emplace_back(provider, button);
    layout->addWidget(button);
}

// `submit` runs on Return in the field. The steps pass the same operation here as to their primary
// button, so both ways of going on do the same thing.
void EmailSignInSteps::buildPasswordField(QVBoxLayout *layout, const QString &title, bool isNew,
                                          QCoro::Task<void> (EmailSignInFlow::*submit)())
{
    m_parts.passwordField = new EmailPasswordField(title, isNew, m_focus, m_content);
    // Takes over what the flow already holds, so a rebuild does not lose a typed password.
    m_parts.passwordField->setText(m_flow->password());
    connect(m_parts.passwordField, &EmailPasswordField::textEdited, this, [this](const QString &text) {
        if (m_flow)
            m_flow->setPassword(text);
    });
    connect(m_parts.passwordField, &EmailPasswordField::submitted, this, [this, submit] { start(submit); });
    layout->addWidget(m_parts.passwordField);
}

void EmailSignInSteps::buildCodeBoxes(QVBoxLayout *layout, bool submits)
{
    m_parts.codeBoxes = new EmailCodeBoxes(m_focus, m_content);
    m_parts.codeBoxes->setCode(m_flow->code());
    connect(m_parts.codeBoxes, &EmailCodeBoxes::codeEdited, this, [this](const QString &code) {
        if (m_flow)
            m_flow->setCode(code);
    });
    // Return does what comes next in the step. In the code step the code is all there is, so it is
    // verified; in the reset step a new password is still to be entered, so the focus moves there.
    connect(m_parts.codeBoxes, &EmailCodeBoxes::submitted, this, [this, submits] {
        if (submits)
            start(&EmailSignInFlow::verifyCode);
        else
            m_focus->setField(Field::password);
    });
    layout->addWidget(m_parts.codeBoxes);
}

// Builds the e-mail or the name entry; any `field` other than `email` is treated as the name. The
// password and code controls have builders of their own and are handed `m_focus` to work with
// directly.
QLineEdit *EmailSignInSteps::buildTextEntry(QVBoxLayout *layout, Field field, const QString &placeholder,
                                            const QString &identifier)
{
    auto *entry = new QLineEdit;
    entry->setPlaceholderText(placeholder);
    entry->setAccessibleName(placeholder);
    entry->setObjectName(identifier);
    entry->setFrame(false);
    entry->setFont(textStyleFont(TextStyle::body));
    entry->setProperty("field", static_cast<int>(field));
    entry->setText(field == Field::email ? m_flow->email() : m_flow->name());
    if (field == Field::email)
        entry->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    auto *chrome = new EmailFieldChrome(entry, m_content);
    // `followFocus` compares this number with the focused field to decide which frame to
    // highlight.
    chrome->setProperty("field", static_cast<int>(field));
    m_entryChromes.push_back(chrome);
    // Catches focus that the user moves by click or Tab, so that `m_focus` learns of it as well.
    entry->installEventFilter(this);
    // `textEdited` comes only from the user's typing, not from `setText`. The values `refresh`
    // writes into the entry are therefore not sent back to the flow as edits.
    connect(entry, &QLineEdit::textEdited, this, [this, field](const QString &text) {
        if (!m_flow)
            return;
        if (field == Field::email)
            m_flow->setEmail(text);
        else
            m_flow->setName(text);
    });
    connect(entry, &QLineEdit::returnPressed, this, [this, field] {
        start(field == Field::email ? &EmailSignInFlow::continueWithEmail : &EmailSignInFlow::saveName);
    });
    layout->addWidget(chrome);
    return entry;
}

// MARK: - Behaviour

void EmailSignInSteps::start(QCoro::Task<void> (EmailSignInFlow::*operation)())
{
    // The flow guards against overlapping steps, presents its own failures and outlives
    // none of its steps' effects: nothing here waits for the step.
    if (m_flow)
        QCoro::connect((m_flow.data()->*operation)(), this, [] {});
}

// Brings the widgets on screen in line with the flow. It may run at any time and any number of
// times, and parts the step does not have are skipped.
void EmailSignInSteps::refresh()
{
    if (!m_flow)
        return;
    const EmailSignInFlow &flow = *m_flow;
    const bool working = flow.isWorking();
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    const QColor secondary = environment.color(EmailSignInColors::secondaryGrey());

    for (EmailLinkButton *plain : {m_parts.back, m_parts.edit})
        if (plain) {
            plain->setEnabled(!working);
            plain->setOpacity(working ? workingOpacity : 1.0);
        }
    if (m_parts.primary)
        m_parts.primary->setShowsProgress(working);

    // The element type is spelled out because the pointers are of different classes, from which
    // the compiler could not deduce a common one.
    for (QWidget *widget : std::initializer_list<QWidget *>{m_parts.primary, m_parts.forgotPassword,
                                                            m_parts.useDifferentEmail, m_parts.passwordField,
                                                            m_parts.codeBoxes, m_parts.emailEntry, m_parts.nameEntry})
        if (widget)
            widget->setEnabled(!working);
    if (m_parts.resend) {
        m_parts.resend->setText(resendTitle(flow.resendAvailableIn()));
        setAccessibleNameIfChanged(*m_parts.resend, m_parts.resend->text());
        // The link needs both an idle flow and an elapsed wait: with 12 seconds left it stays
        // disabled even though nothing is running.
        m_parts.resend->setEnabled(!working && flow.resendAvailableIn() <= 0);
        // The title changes its length as it counts, and the layout must ask for the new size or
        // the link would keep its old width.
        m_parts.resend->updateGeometry();
    }

    for (const auto &[provider, button] : m_parts.providers) {
        // Asked once per build, as the button's label shows it.
        const bool enabled = button->property("providerEnabled").toBool();
        setAccessibleNameIfChanged(*button, providerAccessibleName(provider, enabled));
        // Three things must hold for a click: the provider is set up, no provider sign-in is
        // running and the flow is idle. The opacity follows only the first, so a set-up provider
        // does not fade while the screen is merely busy.
        button->setEnabled(enabled && !m_options.isProviderSignInRunning && !working);
        button->setOpacity(enabled ? 1.0 : disabledProviderOpacity);
    }

    if (m_parts.address) {
        // The visible text may be shortened in the middle, so the accessible name carries the full
        // address.
        setAccessibleNameIfChanged(*m_parts.address, flow.email());
        elideAddress();
    }
    if (m_parts.message)
        m_parts.message->setText(message(flow.step(), flow.email()).value_or(QString()));
    if (m_parts.error) {
        m_parts.error->setText(flow.errorMessage().value_or(QString()));
        m_parts.error->setVisible(flow.errorMessage().has_value());
        setTextColor(m_parts.error, environment.color(WorkbenchStyle::danger()));
    }
    // `QLineEdit::setText` moves the cursor to the end and clears the undo history, so it is
    // called only on a real difference. Otherwise, correcting the third letter of a 20-letter
    // address would send the cursor to position 20 as soon as the flow reported the edit.
    if (m_parts.emailEntry && m_parts.emailEntry->text() != flow.email())
        m_parts.emailEntry->setText(flow.email());
    if (m_parts.nameEntry && m_parts.nameEntry->text() != flow.name())
        m_parts.nameEntry->setText(flow.name());
    if (m_parts.passwordField)
        m_parts.passwordField->setText(flow.password());
    if (m_parts.codeBoxes && m_parts.codeBoxes->code() != flow.code())
        m_parts.codeBoxes->setCode(flow.code());
    if (m_parts.checklist)
        m_parts.checklist->setPassword(flow.password());

    // The search goes through all levels, since some tagged labels sit in a nested widget, such as
    // the "or" inside the divider. The colour is set anew on each refresh because it depends on
    // the appearance.
    if (m_content)
        for (QWidget *label : m_content->findChildren<QWidget *>())
            if (label->property("role") == subtitleRole)
                setTextColor(label, secondary);
}

// The step is rebuilt first, so that the field named next has its widget. `followFocus` is also
// called directly, because the new entry and its frame must match the named field even when the
// name is the same as before.
void EmailSignInSteps::onStepChanged()
{
    rebuild();
    m_focus->setField(focusField(m_flow->step()));
    followFocus(m_focus->field());
    focusStepAction();
}

void EmailSignInSteps::focusStepAction()
{
    // A step without an entry (the password reset's offer, an address that signs in with a
    // provider) puts the keyboard on what it offers to do, unless it is on the step already:
    // the controls of the step before are gone, and Qt would pass their focus on to
    // whatever follows in the chain.
    if (m_focus->field() || m_content == nullptr)
        return;
    // The window's focus widget is known even while the window is inactive, so a choice the user
    // made within this step is respected then too.
    const QWidget *focused = window()->focusWidget();
    if (focused != nullptr && m_content->isAncestorOf(focused))
        return;
    // The primary button comes first; the provider step has none, so its provider button is used.
    // A button that is disabled because the flow is working is left alone here, and the
    // `isWorkingChanged` handler tries again once the work ends.
    QWidget *action = m_parts.primary;
    if (action == nullptr && !m_parts.providers.empty())
        action = m_parts.providers.front().second;
    if (action != nullptr && action->isEnabled())
        action->setFocus(Qt::OtherFocusReason);
}

// The label is updated before the text is announced. When the error is merely cleared, nothing is
// announced.
void EmailSignInSteps::onErrorMessageChanged()
{
    refresh();
    if (m_flow && m_flow->errorMessage())
        announceForAccessibility(this, *m_flow->errorMessage());
    restoreFocus();
}

// Puts the keyboard back on the step's entry after a failure, when no field is named any more. It
// runs both when the error changes and when the working state does, so it does not matter which
// the flow reports first: the call that finds an error and an idle flow does the work.
void EmailSignInSteps::restoreFocus()
{
    if (!m_flow || !m_flow->errorMessage() || m_flow->isWorking() || m_focus->field())
        return;
    const Kind kind = m_flow->step().kind;
    if (kind == Kind::forgot || kind == Kind::provider)
        return;
    m_focus->setField(focusField(m_flow->step()));
}

void EmailSignInSteps::followFocus(std::optional<Field> field)
{
    // With no field named, all the frames lose their highlight.
    for (EmailFieldChrome *chrome : m_entryChromes)
        chrome->setFocused(field && chrome->property("field").toInt() == static_cast<int>(*field));
    // An empty `field` equals neither value, so the entry is null and the keyboard stays where it
    // is. The same happens for the password and the code, whose controls are not moved from here.
    QLineEdit *entry = field == Field::email ? m_parts.emailEntry : field == Field::name ? m_parts.nameEntry : nullptr;
    // The check ends the circle in which a focused entry reports itself through `eventFilter`,
    // which sets the field and leads back here.
    if (entry && !entry->hasFocus())
        entry->setFocus(Qt::OtherFocusReason);
}

// Starts from the flow's full address and not from the text on show, so letters cut away in a
// narrow window return when it widens. Cutting in the middle keeps the start of the address and
// the end of its domain readable.
void EmailSignInSteps::elideAddress()
{
    if (m_parts.address && m_flow)
        m_parts.address->setText(
            m_parts.address->fontMetrics().elidedText(m_flow->email(), Qt::ElideMiddle, m_parts.address->width()));
}

// Only watches: the events still reach the label and the entries, as the result comes from the
// base class.
bool EmailSignInSteps::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_parts.address)
        elideAddress();
    // Losing the focus is not reported here; the field stays named, which lets `reapply` hand the
    // keyboard back to an entry that was disabled for a while.
    if (event->type() == QEvent::FocusIn && (watched == m_parts.emailEntry || watched == m_parts.nameEntry))
        m_focus->setField(watched == m_parts.emailEntry ? Field::email : Field::name);
    return QWidget::eventFilter(watched, event);
}

bool EmailSignInSteps::event(QEvent *event)
{
    // The text colours were resolved when they were last set, so a new appearance needs them set
    // again. A new parent is treated alike, since it can bring another environment with it.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        refresh();
    // The window the screen shows in keeps the step's entry as its focus, however the
    // screen came into it.
    if (event->type() == QEvent::Show)
        m_focus->reapply();
    return QWidget::event(event);
}
