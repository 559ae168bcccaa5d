#pragma once

#include "model/AccountIdentity.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The user's sign-in as the token store keeps it. Where it is kept is the token
// store's business; this is only the value.
struct StoredAuthSession
{
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> expiresAt;
    std::optional<AccountIdentity> identity;

    // QDateTime compares instants, so the same moment in two time zones is equal.
    friend bool operator==(const StoredAuthSession &, const StoredAuthSession &) = default;
};
