#pragma once

#include "auth/HostedAuthProvider.h"
#include "auth/EmailSignInControls.h"
#include "auth/EmailSignInFlow.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class EmailCodeBoxes;
class EmailFieldChrome;
class EmailLinkButton;
class EmailPasswordField;
class LoginProviderButton;
class PasswordChecklist;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class WorkbenchButton;

// The e-mail sign-in, one step at a time, over an EmailSignInFlow: the address (with the
// provider buttons), a password, a new password, the e-mailed code, the new account's
// name, a password reset, or the provider an address already uses. The screen holds no
// sign-in logic: it shows the flow's step, binds its entries to the flow's fields, starts
// the flow's steps from its buttons and from Return (without waiting for them), moves the
// focus from step to step and announces errors. It owns only which entry has the focus.
// Its window title is the title of the step it shows. Main thread only.
class EmailSignInSteps final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailSignInSteps)

public:
    using Field = EmailSignInField;
    using Step = EmailSignInFlow::Step;

    struct Options
    {
        // A provider button was pressed; the host decides what happens.
        std::function<void(HostedAuthProvider)> onProvider;
        // Whether a provider is set up for this build.
        std::function<bool(HostedAuthProvider)> isProviderEnabled;
        // While true, every provider button is disabled.
        bool isProviderSignInRunning = false;
        // The greeting above the email step.
        bool showsGreeting = true;
        // Replaces the greeting's default subtitle.
        std::optional<QString> reason;
        // Titles, messages and errors centred rather than leading.
        bool centered = true;
    };

    // The widgets of the step on screen that tests and the host look at; null where the
    // step has none.
    struct Parts
    {
        QLabel *title = nullptr; // the greeting's title on the email step
        QLabel *subtitle = nullptr;
        QLabel *message = nullptr;
        QLabel *address = nullptr;
        QLabel *error = nullptr;
        QLabel *notice = nullptr; // the flow's notice, under the email step's form
        EmailLinkButton *back = nullptr;
        EmailLinkButton *edit = nullptr;
        WorkbenchButton *primary = nullptr;
        EmailLinkButton *forgotPassword = nullptr;
        EmailLinkButton *useDifferentEmail = nullptr;
        EmailLinkButton *resend = nullptr;
        QLineEdit *emailEntry = nullptr;
        QLineEdit *nameEntry = nullptr;
        EmailPasswordField *passwordField = nullptr;
        PasswordChecklist *checklist = nullptr;
        EmailCodeBoxes *codeBoxes = nullptr;
        std::vector<std::pair<HostedAuthProvider, LoginProviderButton *>> providers;
    };

    static constexpr int spacing = 14;
    static constexpr int headerSpacing = 10;
    static constexpr int minimumButtonHeight = 28;
    static constexpr qreal disabledProviderOpacity = 0.55;
    // Back and Edit while the flow works.
    static constexpr qreal workingOpacity = 0.5;
    // The providers of the email step, in order.
    static constexpr std::array emailStepProviders{HostedAuthProvider::apple, HostedAuthProvider::google,
                                                   HostedAuthProvider::microsoft};

    static const QString greetingTitle;
    static const QString defaultSubtitle;

    // The flow must outlive the screen or be destroyed with it.
    EmailSignInSteps(EmailSignInFlow &flow, Options options, QWidget *parent = nullptr);
    ~EmailSignInSteps() override;

    [[nodiscard]] EmailSignInFlow &flow() const { return *m_flow; }
    [[nodiscard]] EmailSignInFocus &focusState() const { return *m_focus; }
    [[nodiscard]] const Parts &parts() const { return m_parts; }

    void setProviderSignInRunning(bool running);

    // The title of a step's header (the email step's is the greeting's).
    [[nodiscard]] static QString title(const Step &step);
    // The entry a step focuses when it appears; none for the forgot and provider steps.
    [[nodiscard]] static std::optional<Field> focusField(const Step &step);
    // The text under a step's header, for an address; none where the step has none.
    [[nodiscard]] static std::optional<QString> message(const Step &step, const QString &email);
    // "Resend code", or "Resend code in 30 s" while the wait runs.
    [[nodiscard]] static QString resendTitle(int secondsLeft);
    // What assistive technologies read for a provider button.
    [[nodiscard]] static QString providerAccessibleName(HostedAuthProvider provider, bool enabled);
    // "login-provider-" and the provider's raw value in lower case.
    [[nodiscard]] static QString providerIdentifier(HostedAuthProvider provider);

private:
    void rebuild();
    void buildGreeting(QVBoxLayout *layout);
    void buildHeader(QVBoxLayout *layout, bool withBack);
    void buildAddressRow(QVBoxLayout *layout);
    void buildMessage(QVBoxLayout *layout);
    void buildError(QVBoxLayout *layout);
    void buildPrimary(QVBoxLayout *layout, const QString &title, QCoro::Task<void> (EmailSignInFlow::*operation)());
    EmailLinkButton *buildLink(QVBoxLayout *layout, const QString &title, const std::function<void()> &action);
    void buildResend(QVBoxLayout *layout);
    void buildUseDifferentEmail(QVBoxLayout *layout);
    void buildProviderButton(QVBoxLayout *layout, HostedAuthProvider provider);
    void buildPasswordField(QVBoxLayout *layout, const QString &title, bool isNew,
                            QCoro::Task<void> (EmailSignInFlow::*submit)());
    void buildCodeBoxes(QVBoxLayout *layout, bool submits);
    QLineEdit *buildTextEntry(QVBoxLayout *layout, Field field, const QString &placeholder,
                              const QString &identifier);

    // Starts one of the flow's steps without waiting for it.
    void start(QCoro::Task<void> (EmailSignInFlow::*operation)());
    // Enabled states and texts that follow the flow's values.
    void refresh();
    void restoreFocus();
    // The address on one line, cut in the middle when it does not fit.
    void elideAddress();
    void onStepChanged();
    void onErrorMessageChanged();
    void followFocus(std::optional<Field> field);
    // On a step without an entry: the keyboard on the step's main action.
    void focusStepAction();

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<EmailSignInFlow> m_flow;
    Options m_options;
    EmailSignInFocus *m_focus = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    Parts m_parts;
    std::vector<EmailFieldChrome *> m_entryChromes; // of the email and name entries
};
