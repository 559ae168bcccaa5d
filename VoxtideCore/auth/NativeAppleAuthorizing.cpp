/*
 * Checks the back end's challenge, derives the Apple request from it, and supplies the
 * authorization used where the platform has no Apple sheet. decode() reads the fields and
 * validate() judges their values. The factory validates before it makes anything, so a bad
 * challenge throws to the factory's caller instead of reaching the completion. After that, start()
 * queues one failure, which the event loop delivers unless cancel() or destruction comes first.
 */
#include "auth/NativeAppleAuthorizing.h"

#include "auth/SignInError.h"
#include "foundation/JsonCoding.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QPointer>

#include <cmath>

NativeAppleChallenge NativeAppleChallenge::decode(const QByteArray &body)
{
    const QJsonObject object = Json::requireObject(Json::parse(body), "Apple sign-in challenge");
    return NativeAppleChallenge{
        Json::string(object, QLatin1StringView("challengeId")),
        Json::string(object, QLatin1StringView("nonce")),
        Json::number(object, QLatin1StringView("expiresIn")),
    };
}

void NativeAppleChallenge::validate() const
{
    // NaN makes both comparisons false, so without the finite test it would pass. An expiry of 600
    // is accepted; 0 and 600.5 are refused.
    if (challengeId.isEmpty() || nonce.isEmpty() || !std::isfinite(expiresIn) || expiresIn <= 0 || expiresIn > 600)
        throw NativeAppleAuthError(NativeAppleAuthError::Kind::invalidChallenge);
}

NativeAppleRequest NativeAppleRequest::forChallenge(const NativeAppleChallenge &challenge)
{
    return NativeAppleRequest{{QStringLiteral("email")}, sha256Hex(challenge.nonce), challenge.challengeId};
}

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// errorDescription() runs on the half-built object and reads m_kind, so m_kind must stay declared
// before m_what. Keeping the bytes in a member keeps the pointer from what() valid as long as the
// error lives.
NativeAppleAuthError::NativeAppleAuthError(Kind kind)
    : m_kind(kind)
    , m_what(errorDescription().toUtf8())
{
}

QString NativeAppleAuthError::errorDescription() const
{
    switch (m_kind) {
    case Kind::invalidChallenge:
        return QStringLiteral("Apple sign-in could not start. Please try again.");
    case Kind::stateMismatch:
        return QStringLiteral("Apple sign-in could not be verified. Please try again.");
    case Kind::expiredChallenge:
        return QStringLiteral("Apple sign-in timed out. Please try again.");
    case Kind::missingCredential:
        return QStringLiteral("Apple did not return the credentials needed to sign in. Please try again.");
    case Kind::noWindow:
        return QStringLiteral("Open the app window before signing in with Apple.");
    }
    return {};
}

namespace {

class UnavailableAuthorization final : public NativeAppleAuthorizing
{
public:
    explicit UnavailableAuthorization(Completion completion)
        : m_completion(std::make_shared<Completion>(std::move(completion)))
    {
    }
    ~UnavailableAuthorization() override { cancel(); }

    void start() override
    {
        // A start after cancel() finds the function empty and queues nothing.
        if (m_started || !*m_completion)
            return;
        m_started = true;
        // Reported on a later turn, as the platform's sheet would, never inside start().
        QMetaObject::invokeMethod(
            &m_context,
            [completion = m_completion] {
                // The function is taken out before it is called, so it cannot run twice, and a
                // cancel() made from inside the completion clears only the shared slot, not the
                // callable that is running.
                if (Completion deliver = std::exchange(*completion, nullptr))
                    deliver(std::make_exception_ptr(SignInError(
                        QStringLiteral("AppleAuthorization"), 1000,
                        QStringLiteral("Sign in with Apple is not available on this computer."))));
            },
            Qt::QueuedConnection);
    }

    void cancel() override { *m_completion = nullptr; }

private:
    // Shared with the queued call, so that emptying it in cancel() is seen there.
    std::shared_ptr<Completion> m_completion;
    // Context of the queued call: destroying it drops a call that is still pending.
    QObject m_context;
    bool m_started = false;
};

} // namespace

NativeAppleAuthorizationFactory unavailableNativeAppleAuthorization()
{
    return [](NativeAppleChallenge challenge, NativeAppleAuthorizing::Completion completion) {
        challenge.validate();
        return std::unique_ptr<NativeAppleAuthorizing>(std::make_unique<UnavailableAuthorization>(std::move(completion)));
    };
}
