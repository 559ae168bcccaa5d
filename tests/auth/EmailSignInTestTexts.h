#pragma once

#include <QString>

namespace EmailSignInTest {

// What the sign-in says when the service fails in a way it does not explain.
inline const QString genericMessage = QStringLiteral("Something went wrong. Try again.");
// A password every rule accepts.
inline const QString goodPassword = QStringLiteral("Abcdefghij1!");

} // namespace EmailSignInTest
