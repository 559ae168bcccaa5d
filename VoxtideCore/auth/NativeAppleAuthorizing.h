#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// A one-time challenge from the back end for a native Apple sign-in.
struct NativeAppleChallenge
{
    QString challengeId; // sent to Apple as the request's state and back in the exchange
    QString nonce;       // its SHA-256 goes to Apple as the request's nonce
    double expiresIn = 0; // seconds

    // Reads {"challengeId", "nonce", "expiresIn"}, all required. Throws DecodingError.
    [[nodiscard]] static NativeAppleChallenge decode(const QByteArray &body);
    // Throws NativeAppleAuthError::invalidChallenge unless both texts are present and
    // 0 < expiresIn <= 600.
    void validate() const;
};

// What an Apple authorization yields. Holds secrets: never log it.
struct NativeAppleCredential
{
    std::optional<QString> state;
    QString identityToken;
    QString authorizationCode;
};

// The Apple ID request an authorization sends: the e-mail scope only, the hashed nonce
// and the challenge as the state.
struct NativeAppleRequest
{
    QStringList scopes;
    QString nonce;
    QString state;

    [[nodiscard]] static NativeAppleRequest forChallenge(const NativeAppleChallenge &challenge);
};

// Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes (64 characters).
[[nodiscard]] QString sha256Hex(const QString &text);

// The failures of the native Apple route before the back end's exchange.
class NativeAppleAuthError final : public std::exception
{
public:
    enum class Kind {
        invalidChallenge,
        stateMismatch,
        expiredChallenge,
        missingCredential,
        noWindow,
    };

    explicit NativeAppleAuthError(Kind kind);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString errorDescription() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QByteArray m_what;
};

// One Apple authorization (the platform's Apple account sheet). It delivers exactly one
// result through the completion it was made with, unless it is cancelled first.
// Main thread only.
class NativeAppleAuthorizing
{
public:
    // A credential, or the sheet's error: SignInError of the domain "AppleAuthorization",
    // code 1001 when the user dismissed the sheet, or any other error.
    using Result = std::variant<NativeAppleCredential, std::exception_ptr>;
    using Completion = std::function<void(Result)>;

    virtual ~NativeAppleAuthorizing() = default;

    // Performs the request once; later calls do nothing.
    virtual void start() = 0;
    // Abandons the request; the completion is never called.
    virtual void cancel() = 0;
};

// Makes the authorization for a challenge; throws NativeAppleAuthError (invalidChallenge,
// noWindow) when it cannot.
using NativeAppleAuthorizationFactory =
    std::function<std::unique_ptr<NativeAppleAuthorizing>(NativeAppleChallenge, NativeAppleAuthorizing::Completion)>;

// The platform's Apple account sheet does not exist on Linux: the authorization this
// makes reports itself unavailable (an "AppleAuthorization" error other than a dismissal).
[[nodiscard]] NativeAppleAuthorizationFactory unavailableNativeAppleAuthorization();
