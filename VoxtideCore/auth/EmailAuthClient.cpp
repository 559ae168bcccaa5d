/*
 * Turns each step of the e-mail sign-in into one JSON POST and sorts the answer into bytes, an
 * outcome or a thrown error. The step methods only name the step and its members; post() builds
 * the request and passes it to send(), which holds the whole policy for statuses and errors. Where
 * the raw body is not what the caller needs, a second coroutine wraps the task from post() and
 * decodes or drops the answer. Calls share no changing state: each works on its own copy of the
 * transport and the request.
 */
#include "auth/EmailAuthClient.h"

#include "api/ClientIdentity.h"
#include "api/ClientUpdateGate.h"
#include "api/URLPaths.h"
#include "auth/ServerMessage.h"
#include "foundation/JsonCoding.h"
#include "model/AccountRestriction.h"

#include <QJsonObject>

namespace {

QString member(const char *name)
{
    return QString::fromLatin1(name);
}

// The steps are free coroutines over values so that a step under way needs nothing of
// the client that started it.
QCoro::Task<QByteArray> send(AuthTransport transport, HTTPRequest request)
{
    HTTPResponse response;
    try {
        response = co_await transport(std::move(request));
    } catch (const TransportError &error) {
        // A cancellation goes on unchanged so that the flow can tell it from a lost connection and
        // stay silent; the other transport errors all become "offline".
        if (error.isCancellation())
            throw;
        throw EmailAuthFailure::offline();
    }

    // Without a status code the answer can be classed neither as success nor as refusal, so it
    // counts as unreadable, not as offline.
    if (!response.statusCode)
        throw EmailAuthFailure::unknown();
    const int status = *response.statusCode;
    if (status >= 200 && status <= 299)
        co_return std::move(response.body);

    // The gate must hear of the refusal first, since both ways out below throw. A restriction then
    // goes before the ordinary failure, so a body that reads as both surfaces as
    // AccountRestriction.
    ClientUpdateGate::shared().report(status, response.body);
    if (const auto restriction = AccountRestriction::fromResponse(status, response.body))
        throw *restriction;
    throw EmailAuthClient::failure(response.body);
}

// A coroutine of its own, so that an error from startOutcome() reaches the caller through the
// awaited task, just as one from send() does.
QCoro::Task<EmailStartOutcome> readStart(QCoro::Task<QByteArray> answer)
{
    co_return EmailAuthClient::startOutcome(co_await std::move(answer));
}

// Steps whose answer carries nothing: any successful body will do.
QCoro::Task<void> discardAnswer(QCoro::Task<QByteArray> answer)
{
    (void)co_await std::move(answer);
}

} // namespace

std::optional<EmailAuthClient::Answer> EmailAuthClient::Answer::fromBytes(const QByteArray &bytes)
{
    const auto object = Json::parseObject(bytes);
    if (!object)
        return std::nullopt;
    try {
        return Answer{Json::optionalString(*object, QLatin1StringView("next")),
                      Json::optionalString(*object, QLatin1StringView("provider"))};
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

// One bad member costs the whole record: with a readable "error" but a number as "message" the
// result is nullopt, and failure() then reports "unknown" instead of the server's code.
std::optional<EmailAuthClient::Body> EmailAuthClient::Body::fromBytes(const QByteArray &bytes)
{
    const auto object = Json::parseObject(bytes);
    if (!object)
        return std::nullopt;
    try {
        return Body{Json::optionalString(*object, QLatin1StringView("error")),
                    Json::optionalString(*object, QLatin1StringView("message")),
                    Json::optionalString(*object, QLatin1StringView("provider"))};
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

EmailAuthClient::EmailAuthClient(QUrl baseURL, AuthTransport dataForRequest)
    : baseURL(std::move(baseURL))
    , dataForRequest(std::move(dataForRequest))
{
}

HTTPRequest EmailAuthClient::request(const QString &step, const Members &members,
                                     const std::optional<QString> &bearerToken) const
{
    // Percent-encoding keeps the step a single path segment: "sign-in" comes through unchanged,
    // while a "/" would become "%2F".
    QNetworkRequest request(appendingPath(
        baseURL, QStringLiteral("v1/auth/email/") + QString::fromLatin1(QUrl::toPercentEncoding(step))));
    request.setTransferTimeout(int(timeout.count()));
    // A sign-in answer is never fit to be served again.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Content-Type", "application/json");
    // Of the step methods only setName() passes a token; the others go out without this header.
    if (bearerToken)
        request.setRawHeader("Authorization", "Bearer " + bearerToken->toUtf8());
    ClientIdentity::apply(request, Distribution::current());

    QJsonObject body;
    // insert() replaces an existing key, so of two members with the same name the later one is
    // sent.
    for (const auto &[name, value] : members)
        body.insert(name, value);
    return HTTPRequest{request, QByteArrayLiteral("POST"), Json::serialize(body), std::nullopt};
}

// Not a coroutine itself: the request is built before the task is returned, and send() owns its
// arguments, so the task holds no reference to this client.
QCoro::Task<QByteArray> EmailAuthClient::post(QString step, Members members, std::optional<QString> bearerToken) const
{
    return send(dataForRequest, request(step, members, bearerToken));
}

// Case counts, so "google" gives nullopt. An unfamiliar name is no error by itself: failure()
// carries on without a provider, whereas startOutcome() throws.
std::optional<HostedAuthProvider> EmailAuthClient::providerNamed(QStringView name)
{
    if (name == u"Apple" || name == u"SignInWithApple")
        return HostedAuthProvider::apple;
    if (name == u"Google")
        return HostedAuthProvider::google;
    if (name == u"Microsoft")
        return HostedAuthProvider::microsoft;
    return std::nullopt;
}

EmailAuthFailure EmailAuthClient::failure(const QByteArray &body)
{
    const auto refusal = Body::fromBytes(body);
    if (!refusal)
        return EmailAuthFailure::unknown();

    // The flow compares codes exactly, so stray blanks must go: " account_exists " still matches.
    // A missing or blank code becomes "unknown".
    QString code = refusal->error.value_or(QString()).trimmed();
    if (code.isEmpty())
        code = QStringLiteral("unknown");

    // Only the text falls back to the generic one here; the server's code and provider are kept,
    // so the flow can still act on them.
    const QString message = shownServerMessage(refusal->message).value_or(EmailAuthFailure::unknown().message());

    const auto provider = refusal->provider ? providerNamed(*refusal->provider) : std::nullopt;
    return EmailAuthFailure(code, message, provider);
}

EmailStartOutcome EmailAuthClient::startOutcome(const QByteArray &body)
{
    const auto answer = Answer::fromBytes(body);
    if (answer && answer->next == u"password")
        return EmailStartOutcome::password();
    if (answer && answer->next == u"create")
        return EmailStartOutcome::create();
    // A missing or unfamiliar provider name falls through to the throw, so this kind of outcome is
    // never returned without its provider.
    if (answer && answer->next == u"provider" && answer->provider) {
        if (const auto provider = providerNamed(*answer->provider))
            return EmailStartOutcome::withProvider(*provider);
    }
    throw EmailAuthFailure::unknown();
}

QCoro::Task<EmailStartOutcome> EmailAuthClient::start(QString email) const
{
    return readStart(post(member("start"), {{member("email"), email}}));
}

QCoro::Task<QByteArray> EmailAuthClient::signIn(QString email, QString password) const
{
    return post(member("sign-in"), {{member("email"), email}, {member("password"), password}});
}

QCoro::Task<void> EmailAuthClient::signUp(QString email, QString password) const
{
    // Success yields no session: the caller still has to send the code through confirm(), which
    // returns one.
    return discardAnswer(post(member("sign-up"), {{member("email"), email}, {member("password"), password}}));
}

QCoro::Task<QByteArray> EmailAuthClient::confirm(QString email, QString code, QString password) const
{
    return post(member("confirm"),
                {{member("email"), email}, {member("code"), code}, {member("password"), password}});
}

QCoro::Task<void> EmailAuthClient::resend(QString email) const
{
    return discardAnswer(post(member("resend"), {{member("email"), email}}));
}

QCoro::Task<void> EmailAuthClient::forgot(QString email) const
{
    return discardAnswer(post(member("forgot"), {{member("email"), email}}));
}

QCoro::Task<QByteArray> EmailAuthClient::reset(QString email, QString code, QString password) const
{
    return post(member("reset"), {{member("email"), email}, {member("code"), code}, {member("password"), password}});
}

QCoro::Task<QByteArray> EmailAuthClient::setName(QString name, QString refreshToken, QString accessToken) const
{
    // The two tokens travel apart: the refresh token as a body member, the access token in the
    // header.
    return post(member("name"), {{member("name"), name}, {member("refreshToken"), refreshToken}}, accessToken);
}
