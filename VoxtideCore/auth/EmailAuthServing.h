#pragma once

#include "auth/HostedAuthProvider.h"

#include <QByteArray>
#include <QString>
#include <optional>

#include <QCoroTask>

// What the back end says about an address at the start of an e-mail sign-in.
struct EmailStartOutcome
{
    enum class Kind {
        password, // the address has an account with a password
        create,   // no account yet
        provider, // the address signs in through `provider`'s own route
    };

    Kind kind = Kind::password;
    std::optional<HostedAuthProvider> provider; // set exactly when kind is `provider`

    [[nodiscard]] static EmailStartOutcome password() { return {Kind::password, std::nullopt}; }
    [[nodiscard]] static EmailStartOutcome create() { return {Kind::create, std::nullopt}; }
    [[nodiscard]] static EmailStartOutcome withProvider(HostedAuthProvider provider)
    {
        return {Kind::provider, provider};
    }

    friend bool operator==(const EmailStartOutcome &, const EmailStartOutcome &) = default;
};

// The interactive steps of the e-mail sign-in, one server call each. The sign-in flow
// holds its steps through this interface so that tests can script them.
//
// Every step throws EmailAuthFailure, AccountRestriction, a cancelled TransportError
// (isCancellation(); never shown), or passes another error on unchanged. The answer bytes
// of "sign-in", "confirm", "reset" and "name" are the session's token answer, handed on
// undecoded. Values are sent exactly as given: the caller trims and validates them.
class EmailAuthServing
{
public:
    virtual ~EmailAuthServing() = default;

    [[nodiscard]] virtual QCoro::Task<EmailStartOutcome> start(QString email) const = 0;
    [[nodiscard]] virtual QCoro::Task<QByteArray> signIn(QString email, QString password) const = 0;
    [[nodiscard]] virtual QCoro::Task<void> signUp(QString email, QString password) const = 0;
    [[nodiscard]] virtual QCoro::Task<QByteArray> confirm(QString email, QString code, QString password) const = 0;
    [[nodiscard]] virtual QCoro::Task<void> resend(QString email) const = 0;
    [[nodiscard]] virtual QCoro::Task<void> forgot(QString email) const = 0;
    [[nodiscard]] virtual QCoro::Task<QByteArray> reset(QString email, QString code, QString password) const = 0;
    // Sent with the new account's access token as the bearer token.
    [[nodiscard]] virtual QCoro::Task<QByteArray> setName(QString name, QString refreshToken,
                                                          QString accessToken) const = 0;
};
