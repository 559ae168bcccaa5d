#include "standin/AccountRoutes.h"

#include "standin/RouteHelpers.h"
#include "standin/RouteJson.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QMessageAuthenticationCode>

namespace {

using L = QLatin1StringView;

// Builds the one settings object that both the GET and the PUT answer with, so a client reads a
// change back in the shape it already knows.
QJsonObject emailSettings(const StandInAccount &account, const AccountState &accounts)
{
    QJsonObject settings{
        {QStringLiteral("available"), account.emailAvailable},
        {QStringLiteral("addressStatus"), account.addressStatus},
        {QStringLiteral("balanceReminders"), account.balanceReminders},
        {QStringLiteral("promotions"), account.promotions},
        {QStringLiteral("sender"), QJsonObject{{QStringLiteral("name"), accounts.senderName},
                                               {QStringLiteral("address"), accounts.senderAddress},
                                               {QStringLiteral("contact"), accounts.senderContact}}},
    };
    // An account without an address omits the member altogether; it is not sent as null.
    if (account.email)
        settings.insert(QStringLiteral("address"), *account.email);
    return settings;
}

// Guests have no account, so no e-mail settings; without any caller the request is unauthorised.
std::optional<StandInAnswer> refuseEmailSettings(const std::optional<RouteHelpers::Caller> &caller)
{
    if (!caller)
        return RouteHelpers::unauthorized();
    if (!caller->signedIn)
        return RouteJson::refusal(404, QStringLiteral("not_found"));
    return std::nullopt;
}

StandInAnswer readEmailPreferences(const RecordedRequest &request, StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (const auto refused = refuseEmailSettings(caller))
        return *refused;
    const StandInAccount &account = state.account.account(caller->subject);
    if (!account.hasEmailSettings)
        return RouteJson::refusal(404, QStringLiteral("not_found"));
    return RouteJson::answer(200, emailSettings(account, state.account));
}

// Checks everything before writing anything, so a refused request leaves the settings as they
// were, even when only one of its members was wrong.
StandInAnswer changeEmailPreferences(const RecordedRequest &request, StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (const auto refused = refuseEmailSettings(caller))
        return *refused;
    // This refers into the `accounts` hash, so nothing may insert or remove accounts while it is
    // in use.
    StandInAccount &account = state.account.account(caller->subject);
    if (!account.hasEmailSettings)
        return RouteJson::refusal(404, QStringLiteral("not_found"));

    const auto body = RouteJson::objectBody(request);
    if (!body)
        return RouteJson::refusal(400, QStringLiteral("invalid_request"), QStringLiteral("The body must be a JSON object."));
    const QJsonValue source = body->value(L("source"));
    // A missing source is an undefined value, which equals neither string and is refused as well.
    if (source != QJsonValue(QStringLiteral("macos")) && source != QJsonValue(QStringLiteral("ios")))
        return RouteJson::refusal(400, QStringLiteral("invalid_request"), QStringLiteral("source must be macos or ios."));
    const QJsonValue balanceReminders = body->value(L("balanceReminders"));
    const QJsonValue promotions = body->value(L("promotions"));
    const QJsonValue wording = body->value(L("wording"));
    // Undefined means "leave this setting alone", whereas an explicit JSON null is neither
    // undefined nor a bool or string and is refused.
    if ((!balanceReminders.isUndefined() && !balanceReminders.isBool())
        || (!promotions.isUndefined() && !promotions.isBool()) || (!wording.isUndefined() && !wording.isString()))
        return RouteJson::refusal(400, QStringLiteral("invalid_request"), QStringLiteral("A setting has the wrong type."));
    if (balanceReminders.isUndefined() && promotions.isUndefined())
        return RouteJson::refusal(400, QStringLiteral("invalid_request"), QStringLiteral("Nothing to change."));
    // Promotional mail needs the user's consent to the current wording.
    if (promotions.toBool() && wording.toString() != state.account.consentWording)
        return RouteJson::refusal(400, QStringLiteral("consent_required"),
                                  QStringLiteral("Agree to the current wording to receive news and offers."));
    // Checked after the body, so a malformed request gets its 400 even while the settings are
    // unavailable.
    if (!account.emailAvailable)
        return RouteJson::refusal(409, QStringLiteral("email_unavailable"),
                                  QStringLiteral("E-mail settings cannot be changed right now."));

    if (balanceReminders.isBool())
        account.balanceReminders = balanceReminders.toBool();
    // The switch and its consent move together: with consent wording "v1", true and "v1" stores
    // both, false clears the stored wording, and a request without `promotions` touches neither.
    if (promotions.isBool()) {
        account.promotions = promotions.toBool();
        account.promotionsConsentWording =
            account.promotions ? std::optional<QString>(wording.toString()) : std::nullopt;
    }
    account.lastChangeSource = source.toString();
    return RouteJson::answer(200, emailSettings(account, state.account));
}

StandInAnswer supportChatIdentity(const RecordedRequest &request, StandInState &state)
{
    const auto caller = RouteHelpers::signedInCaller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    // The body must parse as an object, but none of its members are read; the identity comes from
    // the caller and the stored account alone.
    if (!RouteJson::objectBody(request))
        return RouteJson::refusal(400, QStringLiteral("invalid_request"), QStringLiteral("The body must be a JSON object."));
    const StandInAccount &account = state.account.account(caller->subject);
    // HMAC-SHA256 over the UTF-8 subject, keyed with the chat secret and sent as 64 hex digits. It
    // covers only the identifier, not the e-mail or name added below.
    const QByteArray signature = QMessageAuthenticationCode::hash(caller->subject.toUtf8(),
                                                                  state.account.supportChatSecret,
                                                                  QCryptographicHash::Sha256);
    QJsonObject identity{
        {QStringLiteral("identifier"), caller->subject},
        {QStringLiteral("identifierHash"), QString::fromLatin1(signature.toHex())},
    };
    if (account.email)
        identity.insert(QStringLiteral("email"), *account.email);
    if (account.name)
        identity.insert(QStringLiteral("name"), *account.name);
    return RouteJson::answer(200, identity);
}

StandInAnswer deleteAccount(const RecordedRequest &request, StandInState &state)
{
    // Only the account's own bearer token deletes it, whatever "x-user-id" claims.
    const auto caller = RouteHelpers::signedInCaller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const auto body = RouteJson::objectBody(request);
    // The comparison is exact in type and case: "delete" or true is refused like a missing member.
    if (!body || body->value(L("confirmation")) != QJsonValue(QStringLiteral("DELETE")))
        return RouteJson::refusal(400, QStringLiteral("confirmation_required"),
                                  QStringLiteral("Confirm the deletion with \"DELETE\"."));

    const QString subject = caller->subject;
    // A subject can hold several tokens, so the whole hash is walked. `erase` returns the next
    // entry, which is why only the other branch advances.
    for (auto token = state.subjectByToken.begin(); token != state.subjectByToken.end();) {
        if (*token == subject)
            token = state.subjectByToken.erase(token);
        else
            ++token;
    }
    state.account.accounts.remove(subject);
    state.account.deletedSubjects.insert(subject);
    // Runs last, so a callback finds the tokens and the entry gone and the subject in
    // `deletedSubjects`. A callback that called `account(subject)` would create a fresh default
    // entry again.
    for (const auto &purge : state.account.onAccountDeleted)
        purge(subject);
    return StandInAnswer::empty(204);
}

} // namespace

// The patterns are anchored at both ends, so DELETE on "/v1/account" does not also match the
// longer e-mail path.
void installAccountRoutes(StandInServer &server, StandInState &state)
{
    server.addRoute("GET", QRegularExpression(QStringLiteral("^/v1/account/email-preferences$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &) {
                        return readEmailPreferences(request, state);
                    });
    server.addRoute("PUT", QRegularExpression(QStringLiteral("^/v1/account/email-preferences$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &) {
                        return changeEmailPreferences(request, state);
                    });
    server.addRoute("POST", QRegularExpression(QStringLiteral("^/v1/support/chat-identity$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &) {
                        return supportChatIdentity(request, state);
                    });
    server.addRoute("DELETE", QRegularExpression(QStringLiteral("^/v1/account$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &) {
                        return deleteAccount(request, state);
                    });
}
