/*
 * Recognises the answer that refuses a second live session, and words it according to whether the
 * other session's identifier is known.
 */
#include "auth/SessionConflict.h"

#include "model/JsonCoding.h"

std::optional<SessionConflict> SessionConflict::fromResponse(int httpStatus, const QString &bodyText)
{
    if (httpStatus != 429)
        return std::nullopt;
    const auto body = Json::parseObject(bodyText.toUtf8());
    if (!body)
        return std::nullopt;

    std::optional<QString> error;
    std::optional<QString> activeSessionId;
    // A DecodingError from either field rejects the whole body, even when the error text was
    // already read as a conflict.
    try {
        error = Json::optionalString(*body, QLatin1StringView("error"));
        activeSessionId = Json::optionalString(*body, QLatin1StringView("activeSessionId"));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    // An absent error is unequal too, since an empty optional never equals a value.
    if (error != u"session_active")
        return std::nullopt;

    SessionConflict conflict;
    // A missing or blank identifier still makes a conflict, only without an identifier;
    // errorDescription() then advises stopping on the other device or waiting.
    if (activeSessionId) {
        const QString trimmed = activeSessionId->trimmed();
        if (!trimmed.isEmpty())
            conflict.activeSessionID = trimmed;
    }
    return conflict;
}

QString SessionConflict::errorDescription() const
{
    const QString lead = QStringLiteral(
        "This account is already recording, on another device or in a session that did not end properly. ");
    if (activeSessionID)
        return lead + QStringLiteral("Stop that recording and start here. If it is still streaming, this can take up to a minute.");
    return lead + QStringLiteral("Stop it on that device, or wait a few minutes for it to end on its own, then try again.");
}
