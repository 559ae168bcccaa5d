/*
 * Recognises an account-wide refusal in an HTTP answer and settles the sentence shown for it.
 * fromResponse() parses the body, lets kindFor() judge status and error code together, and then
 * chooses between the server's message and the short sentence. An answer that fails at one of
 * these steps gives no restriction.
 */
#include "auth/AccountRestriction.h"

#include "model/JsonCoding.h"

namespace {

QString standardSentence(AccountRestriction::Kind kind)
{
    if (kind == AccountRestriction::Kind::suspended)
        return QStringLiteral("This account is suspended. You can still view, export and delete your data.");
    return AccountRestriction::shortSentence(kind);
}

// Both halves must agree: 423 with "session_revoked" is no restriction, nor is 401 with
// "account_banned".
std::optional<AccountRestriction::Kind> kindFor(int httpStatus, const QString &error)
{
    using Kind = AccountRestriction::Kind;
    if (httpStatus == 401 && error == u"session_revoked")
        return Kind::signedOut;
    if (httpStatus == 423 && error == u"account_suspended")
        return Kind::suspended;
    if (httpStatus == 423 && error == u"account_banned")
        return Kind::banned;
    return std::nullopt;
}

} // namespace

QString AccountRestriction::shortSentence(Kind kind)
{
    switch (kind) {
    case Kind::suspended:
        return QStringLiteral("This account is suspended.");
    case Kind::banned:
        return QStringLiteral("This account has been banned.");
    case Kind::signedOut:
        return QStringLiteral("You have been signed out. Please sign in again.");
    }
    return {};
}

std::optional<AccountRestriction> AccountRestriction::fromResponse(int httpStatus, const QString &bodyText)
{
    const auto body = Json::parseObject(bodyText.toUtf8());
    if (!body)
        return std::nullopt;

    // Both members are optional strings: a member of another type makes the body
    // unreadable as a whole, like any strict decoding.
    std::optional<QString> error;
    std::optional<QString> message;
    try {
        error = Json::optionalString(*body, QLatin1StringView("error"));
        message = Json::optionalString(*body, QLatin1StringView("message"));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    if (!error)
        return std::nullopt;

    const auto kind = kindFor(httpStatus, *error);
    if (!kind)
        return std::nullopt;

    // An absent, blank or standard message becomes the short sentence, which keeps the reason
    // non-empty. A suspension whose message is the long standard sentence is thus shown as "This
    // account is suspended."; other wording is kept, trimmed.
    QString reason = message.value_or(QString()).trimmed();
    if (reason.isEmpty() || reason == standardSentence(*kind))
        reason = shortSentence(*kind);
    return AccountRestriction{*kind, reason};
}
