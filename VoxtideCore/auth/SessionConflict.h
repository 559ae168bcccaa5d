#pragma once

#include <QString>
#include <optional>

// Another live session of the same account is still active (HTTP 429 "session_active").
struct SessionConflict
{
    std::optional<QString> activeSessionID;

    [[nodiscard]] static std::optional<SessionConflict> fromResponse(int httpStatus, const QString &bodyText);
    [[nodiscard]] QString errorDescription() const;

    friend bool operator==(const SessionConflict &, const SessionConflict &) = default;
};
