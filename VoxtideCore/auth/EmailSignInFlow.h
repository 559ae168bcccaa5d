#pragma once

#include "auth/AuthClock.h"
#include "auth/HostedAuthProvider.h"
#include "auth/EmailAuthServing.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

struct EmailAuthClient;

// The state machine behind the e-mail sign-in screens: from the address to a password
// sign-in, a new account (password, e-mailed code, name), a password reset (code, new
// password) or the provider the address already signs in with.
//
// It checks what was typed (EmailSignInFieldRules), runs one server step at a time and
// hands every session answer to `complete`. Main thread only. The flow may be destroyed
// while a step is under way: the step then ends without touching it, and its countdown
// stops with it.
class EmailSignInFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailSignInFlow)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(int resendAvailableIn READ resendAvailableIn NOTIFY resendAvailableInChanged)

public:
    // The screen to show.
    struct Step
    {
        enum class Kind {
            provider, // the address signs in through `provider`'s own route
            email,
            password, // an existing account's password
            create,   // a new account's password
            code,     // the code sent to the new account's address
            name,     // the new account's name; the user is already signed in
            forgot,   // the address whose password is to be reset
            reset,    // the reset code and the new password
        };

        Step(Kind kind = Kind::email, std::optional<HostedAuthProvider> provider = std::nullopt)
            : kind(kind)
            , provider(provider)
        {
        }
        [[nodiscard]] static Step withProvider(HostedAuthProvider provider) { return {Kind::provider, provider}; }

        Kind kind;
        std::optional<HostedAuthProvider> provider; // set exactly when kind is `provider`

        friend bool operator==(const Step &, const Step &) = default;
    };

    struct PendingSignUp
    {
        QString email;
        QString password;

        friend bool operator==(const PendingSignUp &, const PendingSignUp &) = default;
    };

    struct SessionTokens
    {
        QString accessToken;
        QString refreshToken;

        friend bool operator==(const SessionTokens &, const SessionTokens &) = default;
    };

    // The two members the flow reads from the answer to "confirm".
    struct Answer
    {
        std::optional<QString> accessToken;  // "access_token"
        std::optional<QString> refreshToken; // "refresh_token"

        [[nodiscard]] static std::optional<Answer> fromBytes(const QByteArray &bytes);
        // Both tokens, when both are there and not empty.
        [[nodiscard]] std::optional<SessionTokens> tokens() const;
    };

    // Adopts the session an answer carries, so that the user is signed in when it
    // returns, or throws (EmailAuthFailure "unknown" for an answer without a session).
    using Completion = std::function<QCoro::Task<void>(QByteArray)>;

    // Wait before a code may be sent again.
    static constexpr int resendWaitSeconds = 30;

    // `clock` runs the resend countdown and must outlive the flow.
    EmailSignInFlow(std::shared_ptr<const EmailAuthServing> service, Completion complete, AuthClock &clock,
                    QObject *parent = nullptr);
    EmailSignInFlow(EmailAuthClient client, Completion complete, AuthClock &clock, QObject *parent = nullptr);
    ~EmailSignInFlow() override;

    [[nodiscard]] const Step &step() const { return m_step; }
    [[nodiscard]] const QString &email() const { return m_email; }
    [[nodiscard]] const QString &password() const { return m_password; }
    [[nodiscard]] const QString &code() const { return m_code; }
    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] bool isWorking() const { return m_isWorking; }
    [[nodiscard]] const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    [[nodiscard]] int resendAvailableIn() const { return m_resendAvailableIn; }

    [[nodiscard]] const std::optional<PendingSignUp> &pendingSignUp() const { return m_pendingSignUp; }
    [[nodiscard]] const std::optional<QString> &resetEmail() const { return m_resetEmail; }
    [[nodiscard]] const std::optional<SessionTokens> &nameTokens() const { return m_nameTokens; }
    [[nodiscard]] const std::optional<QDateTime> &resendDeadline() const { return m_resendDeadline; }

    // The screens bind their fields to these both ways.
    void setEmail(const QString &email);
    void setPassword(const QString &password);
    void setCode(const QString &code);
    void setName(const QString &name);

    // A line the first step shows under the form, about the sign-in as a whole (that it
    // will not be remembered); none by default.
    [[nodiscard]] const std::optional<QString> &notice() const { return m_notice; }
    void setNotice(std::optional<QString> notice);

    // Called after a completed sign-in, once the fields are cleared.
    void setOnSignedIn(std::function<void()> onSignedIn) { m_onSignedIn = std::move(onSignedIn); }

    // The asynchronous steps. Each returns once the whole step, server call included, is
    // over; while one runs the others return at once without doing anything. They do not
    // look at the current step: the screens offer each on its own steps only.
    QCoro::Task<void> continueWithEmail();
    QCoro::Task<void> signIn();
    QCoro::Task<void> createAccount();
    QCoro::Task<void> verifyCode();
    QCoro::Task<void> resendCode();
    QCoro::Task<void> saveName();
    QCoro::Task<void> sendResetCode();
    QCoro::Task<void> resetPassword();

    // Immediate, also while a step runs (whose transition still applies when it ends).
    void showForgotPassword();
    void useDifferentEmail();
    void goBack();

Q_SIGNALS:
    void stepChanged();
    void emailChanged();
    void passwordChanged();
    void codeChanged();
    void nameChanged();
    void isWorkingChanged();
    void errorMessageChanged();
    void resendAvailableInChanged();
    void noticeChanged();

private:
    void setStep(Step step);
    void setWorking(bool working);
    void setErrorMessage(std::optional<QString> message);
    void setResendAvailableIn(int seconds);
    void clearSecrets(); // password and code fields
    // Forgets a sign-up or password reset under way (its countdown too) and the secrets typed.
    void forgetPendingSteps();
    // The code typed, trimmed, for a step that confirms what `underWay` says is under way;
    // none when nothing is (the flow goes back to the first step) or the code is not six
    // digits (the message says so).
    [[nodiscard]] std::optional<QString> codeToConfirm(bool underWay);

    void present(const std::exception_ptr &failure);
    // Runs the user's hand-over and clears everything; false when the flow went away.
    [[nodiscard]] bool finishSignIn();
    // Awaits a step whose answer is a session, hands it to `complete` and finishes the
    // sign-in, or presents the failure; then the step is over.
    [[nodiscard]] QCoro::Task<void> completeWithSession(std::shared_ptr<const EmailAuthServing> service,
                                                        QCoro::Task<QByteArray> step);

    void startCountdown();
    void updateCountdown();
    void stopCountdown();
    void scheduleTick();

    // Shared so that a step under way keeps its service even when the flow goes away.
    std::shared_ptr<const EmailAuthServing> m_service;
    Completion m_complete;
    AuthClock &m_clock;
    std::function<void()> m_onSignedIn;

    Step m_step;
    QString m_email;
    QString m_password;
    QString m_code;
    QString m_name;
    bool m_isWorking = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_notice;
    int m_resendAvailableIn = 0;

    std::optional<PendingSignUp> m_pendingSignUp;
    std::optional<QString> m_resetEmail;
    std::optional<SessionTokens> m_nameTokens;
    std::optional<QDateTime> m_resendDeadline;
    std::unique_ptr<AuthClock::Timer> m_countdownTick;
};
