/*
 * Recognises the back end's refusal to start a second recording and turns it into an error with
 * wording for the user. A caught exception or an API error is narrowed down to a status and body
 * text, which fromResponse checks before it builds a conflict. Whether a non-blank session
 * identifier came with the refusal then decides which suggestion the texts give.
 */
#include "model/SessionConflict.h"

#include "foundation/JsonCoding.h"
#include "model/APIClientError.h"
#include "model/TrimmedText.h"

namespace {

QString suggestionFor(bool canStopHere)
{
    if (canStopHere)
        return QStringLiteral("Stop that recording and start here. If it is still streaming, this can take up to a minute.");
    return QStringLiteral("Stop it on that device, or wait a few minutes for it to end on its own, then try again.");
}

} // namespace

// The message is built from m_activeSessionID, so that member must stay declared before m_what:
// members are initialised in declaration order. Holding the UTF-8 bytes keeps the pointer from
// what() valid while the object lives.
SessionConflict::SessionConflict(std::optional<QString> activeSessionID)
    : m_activeSessionID(nonBlankTrimmed(activeSessionID))
    , m_what(message(m_activeSessionID.has_value()).toUtf8())
{
}

SessionConflict SessionConflict::make(std::optional<QString> activeSessionID)
{
    return SessionConflict(std::move(activeSessionID));
}

std::optional<SessionConflict::Body> SessionConflict::Body::fromBytes(const QByteArray &bytes)
{
    const auto object = Json::parseObject(bytes);
    if (!object)
        return std::nullopt;
    try {
        return Body{Json::optionalString(*object, QLatin1StringView("error")),
                    Json::optionalString(*object, QLatin1StringView("activeSessionId"))};
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

std::optional<SessionConflict> SessionConflict::fromResponse(int httpStatus, const QString &bodyText)
{
    if (httpStatus != 429)
        return std::nullopt;
    const auto body = Body::fromBytes(bodyText.toUtf8());
    // Status 429 is also the general answer to too many requests, so the body must name this case.
    // A missing error member compares unequal and is turned away too.
    if (!body || body->error != u"session_active")
        return std::nullopt;
    // A missing or blank identifier still makes a conflict, but one that cannot be stopped from
    // here.
    return SessionConflict(body->activeSessionId);
}

std::optional<SessionConflict> SessionConflict::fromAPIError(const APIClientError &error)
{
    if (const auto status = error.statusCode())
        return fromResponse(*status, error.bodyText());
    return std::nullopt;
}

std::optional<SessionConflict> SessionConflict::fromError(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    // Rethrowing is how the type behind an exception_ptr is found. The catch-all keeps unrelated
    // exceptions from escaping and lets them end as nullopt.
    try {
        std::rethrow_exception(error);
    } catch (const SessionConflict &conflict) {
        return conflict;
    } catch (const APIClientError &apiError) {
        return fromAPIError(apiError);
    } catch (...) {
    }
    return std::nullopt;
}

QString SessionConflict::id() const
{
    return m_activeSessionID.value_or(QStringLiteral("unnamed"));
}

QString SessionConflict::title()
{
    return QStringLiteral("Another recording is active");
}

QString SessionConflict::reason()
{
    return QStringLiteral(
        "This account is already recording, on another device or in a session that did not end properly.");
}

QString SessionConflict::suggestion() const
{
    return suggestionFor(canStopHere());
}

QString SessionConflict::message(bool canStopHere)
{
    return reason() + u' ' + suggestionFor(canStopHere);
}
