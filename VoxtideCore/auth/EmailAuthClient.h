#pragma once

#include "auth/AuthTransport.h"
#include "auth/EmailAuthFailure.h"
#include "auth/EmailAuthServing.h"

#include <QList>
#include <QUrl>
#include <chrono>
#include <utility>

// The client of the back end's e-mail sign-in: one JSON POST to
// "<base URL>/v1/auth/email/<step>" per step, sent through the sign-in transport.
//
// A value without state: it may be copied, dropped at any time (a step under way keeps
// what it needs) and serve several calls at once, from any thread. Every step throws
// EmailAuthFailure, AccountRestriction, the cancelled TransportError, or passes any other
// error on unchanged.
struct EmailAuthClient final : EmailAuthServing
{
    // The string members of a request body.
    using Members = QList<std::pair<QString, QString>>;

    // The start step's answer; a member of the wrong type spoils the record.
    struct Answer
    {
        std::optional<QString> next;
        std::optional<QString> provider;

        [[nodiscard]] static std::optional<Answer> fromBytes(const QByteArray &bytes);
    };

    // A refusal's body; a member of the wrong type spoils the record.
    struct Body
    {
        std::optional<QString> error;
        std::optional<QString> message;
        std::optional<QString> provider;

        [[nodiscard]] static std::optional<Body> fromBytes(const QByteArray &bytes);
    };

    EmailAuthClient(QUrl baseURL, AuthTransport dataForRequest);

    QUrl baseURL;
    AuthTransport dataForRequest;

    static constexpr std::chrono::milliseconds timeout{20'000};

    // Sends `members` to `step` and returns the body of a successful answer, undecoded.
    // Nothing is retried.
    [[nodiscard]] QCoro::Task<QByteArray> post(QString step, Members members,
                                               std::optional<QString> bearerToken = std::nullopt) const;

    // The request post() sends.
    [[nodiscard]] HTTPRequest request(const QString &step, const Members &members,
                                      const std::optional<QString> &bearerToken) const;

    // The provider an answer or a refusal names: "Apple", "SignInWithApple", "Google" or
    // "Microsoft", exactly; never the e-mail route.
    [[nodiscard]] static std::optional<HostedAuthProvider> providerNamed(QStringView name);
    // The failure a refusal body stands for, once the update gate and the account
    // restriction have had their say.
    [[nodiscard]] static EmailAuthFailure failure(const QByteArray &body);
    // The start step's outcome; throws the "unknown" failure for an answer it cannot use.
    [[nodiscard]] static EmailStartOutcome startOutcome(const QByteArray &body);

    [[nodiscard]] QCoro::Task<EmailStartOutcome> start(QString email) const override;
    [[nodiscard]] QCoro::Task<QByteArray> signIn(QString email, QString password) const override;
    [[nodiscard]] QCoro::Task<void> signUp(QString email, QString password) const override;
    [[nodiscard]] QCoro::Task<QByteArray> confirm(QString email, QString code, QString password) const override;
    [[nodiscard]] QCoro::Task<void> resend(QString email) const override;
    [[nodiscard]] QCoro::Task<void> forgot(QString email) const override;
    [[nodiscard]] QCoro::Task<QByteArray> reset(QString email, QString code, QString password) const override;
    [[nodiscard]] QCoro::Task<QByteArray> setName(QString name, QString refreshToken,
                                                  QString accessToken) const override;
};
