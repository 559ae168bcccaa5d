/*
 * Turns a refusal into an AccountRestriction and supplies the texts shown for it. A response goes
 * through RefusalBody::fromBytes and then kindForRefusal, whereas fromCode works from a code
 * alone. Both end in the constructor, where normalisedReason settles the wording once, so that
 * id(), titleAndReason() and what() all draw on the same reason.
 */
#include "model/AccountRestriction.h"

#include "foundation/JsonCoding.h"

namespace {

// The server's own wording; the suspended one is longer than the reason the card
// shows, because the card's explanation already says the rest.
QString serverStandardText(AccountRestriction::Kind kind)
{
    if (kind == AccountRestriction::Kind::suspended)
        return QStringLiteral("This account is suspended. You can still view, export and delete your data.");
    return AccountRestriction::standardReason(kind);
}

// Status and code must agree: 423 with "account_banned" is a ban, but 401 with the same code gives
// nullopt, as does a 423 with an unknown code.
std::optional<AccountRestriction::Kind> kindForRefusal(int httpStatus, const QString &error)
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

// Trims before comparing, so the server's long suspension sentence with a trailing line feed still
// becomes "This account is suspended." Any other wording is kept, trimmed. Equal standard reasons
// matter because equality, hashing and id() all include the reason.
QString normalisedReason(AccountRestriction::Kind kind, const std::optional<QString> &reason)
{
    const QString trimmed = reason.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || trimmed == serverStandardText(kind))
        return AccountRestriction::standardReason(kind);
    return trimmed;
}

} // namespace

// Members are initialised in declaration order, and m_what is encoded from m_reason, so m_reason
// must stay declared before it. Holding the UTF-8 bytes in a member keeps the pointer from what()
// valid for as long as the exception object is neither changed nor destroyed.
AccountRestriction::AccountRestriction(Kind kind, std::optional<QString> reason)
    : m_kind(kind)
    , m_reason(normalisedReason(kind, reason))
    , m_what(m_reason.toUtf8())
{
}

AccountRestriction AccountRestriction::make(Kind kind, std::optional<QString> reason)
{
    return AccountRestriction(kind, std::move(reason));
}

std::optional<AccountRestriction::RefusalBody> AccountRestriction::RefusalBody::fromBytes(const QByteArray &bytes)
{
    const auto object = Json::parseObject(bytes);
    if (!object)
        return std::nullopt;
    try {
        // Strict reading of both members: a numeric "message" throws even beside a good "error",
        // and the caller then sees no restriction at all.
        return RefusalBody{Json::optionalString(*object, QLatin1StringView("error")),
                           Json::optionalString(*object, QLatin1StringView("message"))};
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

std::optional<AccountRestriction> AccountRestriction::fromResponse(int httpStatus, const QByteArray &body)
{
    // An unreadable body and a body without an "error" end alike, whatever the status; the message
    // has no say in recognition and only supplies the reason.
    const auto refusal = RefusalBody::fromBytes(body);
    if (!refusal || !refusal->error)
        return std::nullopt;
    const auto kind = kindForRefusal(httpStatus, *refusal->error);
    if (!kind)
        return std::nullopt;
    return AccountRestriction(*kind, refusal->message);
}

std::optional<AccountRestriction> AccountRestriction::fromResponse(int httpStatus, const QString &bodyText)
{
    // Encodes the text so that both overloads share one set of recognition rules.
    return fromResponse(httpStatus, bodyText.toUtf8());
}

std::optional<AccountRestriction> AccountRestriction::fromCode(const std::optional<QString> &code,
                                                               const std::optional<QString> &message)
{
    // The standing reports no revocation: a revoked session is only ever met as a 401.
    if (code == u"account_suspended")
        return AccountRestriction(Kind::suspended, message);
    // An absent code compares unequal to any text, so it falls through to nullopt without a
    // separate test.
    if (code == u"account_banned")
        return AccountRestriction(Kind::banned, message);
    return std::nullopt;
}

QString AccountRestriction::title(Kind kind)
{
    switch (kind) {
    case Kind::suspended:
        return QStringLiteral("Account suspended");
    case Kind::banned:
        return QStringLiteral("Account banned");
    case Kind::signedOut:
        return QStringLiteral("Signed out on all devices");
    }
    return {};
}

// True for banned and signedOut; a suspended account stays signed in, since its owner can still
// view, export and delete data.
bool AccountRestriction::signsOut(Kind kind)
{
    return kind != Kind::suspended;
}

QString AccountRestriction::explanation(Kind kind)
{
    switch (kind) {
    case Kind::suspended:
        return QStringLiteral("You can still view, export and delete your recordings and notes. Recording, live "
                              "translation and new notes are unavailable until the account is restored.");
    case Kind::banned:
        return QStringLiteral("This account can no longer be used. Contact support if you think this is a mistake.");
    case Kind::signedOut:
        return QStringLiteral("This account was signed out by an administrator. Sign in again to continue.");
    }
    return {};
}

QString AccountRestriction::standardReason(Kind kind)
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

QString AccountRestriction::id() const
{
    // The raw kind comes first, so two kinds given the same custom reason still have different
    // identifiers.
    return rawValue(m_kind) + u'\n' + m_reason;
}

QString AccountRestriction::titleAndReason() const
{
    return title(m_kind) + QStringLiteral(": ") + m_reason;
}
