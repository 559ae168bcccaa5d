/*
 * Turns a failed back-end call into a text for the user and into codes callers can branch on.
 * errorBody() parses the stored body anew at each call; errorCode() reads its result, and
 * libraryErrorCode() and signInReason() build on that. These readers give nullopt for kinds other
 * than httpStatus, which have no answer to read. errorDescription() tries the specific answers
 * first and ends with the status.
 */
#include "model/APIClientError.h"

#include "model/ClientUpdateRequired.h"
#include "model/SessionConflict.h"

// m_what is computed by errorDescription() from the other members, so it must stay declared last
// in the class: declaration order, not this list, decides what is initialised first.
APIClientError::APIClientError(Kind kind, int statusCode, QString bodyText, bool servedAsWebPage)
    : m_kind(kind)
    , m_statusCode(statusCode)
    , m_bodyText(std::move(bodyText))
    , m_servedAsWebPage(servedAsWebPage)
    , m_what(errorDescription().toUtf8())
{
}

APIClientError APIClientError::httpStatus(int statusCode, QString bodyText, bool servedAsWebPage)
{
    return APIClientError(Kind::httpStatus, statusCode, std::move(bodyText), servedAsWebPage);
}

bool APIClientError::bodyIsWebPage() const
{
    if (m_servedAsWebPage)
        return true;
    const QStringView start = QStringView(m_bodyText).trimmed();
    return start.startsWith(u"<!doctype", Qt::CaseInsensitive) || start.startsWith(u"<html", Qt::CaseInsensitive);
}

std::optional<int> APIClientError::statusCode() const
{
    // The other factories leave m_statusCode at 0, which must not pass for a status.
    if (m_kind == Kind::httpStatus)
        return m_statusCode;
    return std::nullopt;
}

QString APIClientError::errorDescription() const
{
    switch (m_kind) {
    case Kind::invalidBaseURL:
        return QStringLiteral("The API base URL is invalid");
    case Kind::invalidResponse:
        return QStringLiteral("The API returned an invalid response");
    case Kind::noAcceptedTargets:
        return QStringLiteral("The server accepted no target languages");
    case Kind::httpStatus:
        break;
    }

    const int status = m_statusCode;
    if (const auto demand = ClientUpdateRequired::fromResponse(status, m_bodyText.toUtf8()))
        return demand->message;
    if (const auto restriction = AccountRestriction::fromResponse(status, m_bodyText))
        return restriction->reason();
    if (const auto conflict = SessionConflict::fromResponse(status, m_bodyText))
        return conflict->errorDescription();

    const auto body = errorBody();
    // An empty message falls through to the cases below, so the text is never empty.
    if (status == 409 && body && body->error == u"session_ended" && body->message && !body->message->isEmpty())
        return *body->message;
    // Tested ahead of the plain 401, so a 401 carrying this code gives the service's demand for an
    // account.
    if (body && body->effectiveCode() == u"sign_in_required")
        return signInRequiredDescription();
    if (status == 401)
        return notSignedInDescription();
    // A web page in place of an answer (a proxy's error page) says nothing a person can
    // read in a banner: the status alone does.
    if (bodyIsWebPage())
        return QStringLiteral("API request failed (%1)").arg(status);
    // Status 500 with the body "busy" gives "API request failed (500): busy".
    return QStringLiteral("API request failed (%1): ").arg(status) + m_bodyText;
}

QString APIClientError::signInRequiredDescription()
{
    return QStringLiteral("Sign in to use this.");
}

QString APIClientError::notSignedInDescription()
{
    return QStringLiteral("Sign in with your Cognito account to use the service");
}

bool APIClientError::asksToSignIn(const QString &description)
{
    // Compares whole texts, so a description that was wrapped or extended no longer matches.
    return description == signInRequiredDescription() || description == notSignedInDescription();
}

std::optional<APIErrorBody> APIClientError::errorBody() const
{
    if (m_kind != Kind::httpStatus)
        return std::nullopt;
    return APIErrorBody::fromBytes(m_bodyText.toUtf8());
}

std::optional<QString> APIClientError::errorCode() const
{
    if (const auto body = errorBody())
        return body->effectiveCode();
    return std::nullopt;
}

std::optional<LibraryErrorCode> APIClientError::libraryErrorCode() const
{
    if (const auto code = errorCode())
        return fromRawValue<LibraryErrorCode>(*code);
    return std::nullopt;
}

std::optional<SignInReason> APIClientError::signInReason() const
{
    // An empty optional equals no string, so an answer without a code gives nullopt.
    if (errorCode() == u"sign_in_required")
        return SignInReason::startTranslation;
    return std::nullopt;
}

std::optional<AccountRestriction> APIClientError::accountRestriction() const
{
    if (m_kind != Kind::httpStatus)
        return std::nullopt;
    return AccountRestriction::fromResponse(m_statusCode, m_bodyText);
}
