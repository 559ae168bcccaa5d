#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <exception>
#include <optional>

class APIClientError;

// Another live session of the same account is still active, so the back end refused
// to start one here (HTTP 429 "session_active"). Thrown as an error by the start.
class SessionConflict final : public std::exception
{
public:
    // The refusal body; both members optional strings, a mistyped one spoils the body.
    struct Body
    {
        std::optional<QString> error;
        std::optional<QString> activeSessionId;

        [[nodiscard]] static std::optional<Body> fromBytes(const QByteArray &bytes);
    };

    // The identifier is trimmed and kept only when something is left.
    explicit SessionConflict(std::optional<QString> activeSessionID = std::nullopt);
    [[nodiscard]] static SessionConflict make(std::optional<QString> activeSessionID);

    // The recognisers answer with no conflict for anything else and never throw.
    [[nodiscard]] static std::optional<SessionConflict> fromResponse(int httpStatus, const QString &bodyText);
    [[nodiscard]] static std::optional<SessionConflict> fromAPIError(const APIClientError &error);
    [[nodiscard]] static std::optional<SessionConflict> fromError(const std::exception_ptr &error);

    [[nodiscard]] const std::optional<QString> &activeSessionID() const { return m_activeSessionID; }
    // The identifier, or "unnamed".
    [[nodiscard]] QString id() const;
    // Only a named session can be stopped from here.
    [[nodiscard]] bool canStopHere() const { return m_activeSessionID.has_value(); }

    [[nodiscard]] static QString title();
    [[nodiscard]] static QString reason();
    [[nodiscard]] QString suggestion() const;
    // The reason, one space, then the suggestion for the given flag.
    [[nodiscard]] static QString message(bool canStopHere);
    [[nodiscard]] QString errorDescription() const { return message(canStopHere()); }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const SessionConflict &a, const SessionConflict &b)
    {
        return a.m_activeSessionID == b.m_activeSessionID;
    }

private:
    std::optional<QString> m_activeSessionID;
    QByteArray m_what;
};

[[nodiscard]] inline size_t qHash(const SessionConflict &conflict, size_t seed = 0) noexcept
{
    return qHashMulti(seed, conflict.activeSessionID().has_value(), conflict.activeSessionID().value_or(QString()));
}
