#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// Reading the claims of an access token. Nothing here verifies a signature: the claims
// only tell the client whose token it holds, and the back end decides what it accepts.
// Never log a token or its claims.

// The claims of a JWT: the middle of exactly three dot-separated parts, Base64 in either the
// URL-safe or the standard alphabet (missing padding restored) holding a JSON object.
// nullopt when the token is malformed.
[[nodiscard]] std::optional<QJsonObject> jwtClaims(const QString &token);

// The "sub" claim trimmed of white space and line breaks; nullopt when the token is
// malformed or the claim is missing, not text, or empty.
[[nodiscard]] std::optional<QString> jwtSubject(const QString &token);
