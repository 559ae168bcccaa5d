#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A token answer: from the hosted token endpoint, the native Apple exchange and refresh, and
// the e-mail sign-in steps. Holds secrets: never log it.
struct TokenResponse
{
    QString accessToken; // trimmed, never empty once decoded
    std::optional<QString> refreshToken;
    std::optional<double> expiresIn; // seconds
    std::optional<QString> idToken;

    // Reads {"access_token", "refresh_token", "expires_in", "id_token"}. Throws DecodingError
    // for a body that is not such an object (its message names the key, never a value), and
    // SignInError::emptyAccessToken() when the access token is blank.
    [[nodiscard]] static TokenResponse decode(const QByteArray &body);
};
