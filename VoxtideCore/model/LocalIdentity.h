#pragma once

#include <QLatin1StringView>
#include <QString>

class QSettings;

// The owner of the local workspace while no account is signed in.
namespace LocalIdentity {

inline constexpr QLatin1StringView anonymousOwnerIDKey{"com.voxtide.anonymous-owner-id"};
inline constexpr QLatin1StringView anonymousOwnerIDPrefix{"guest:"};

// "guest:" followed by a new random UUID in lower case (42 characters).
[[nodiscard]] QString makeAnonymousOwnerID();

// Whether a stored value can stand as the anonymous owner identifier.
[[nodiscard]] bool isAnonymousOwnerID(QStringView text);

// The stored identifier; a missing, mistyped or malformed value is silently replaced
// by a new one, which is stored and returned. Called once at start-up on the main
// thread, before the long-lived models are built.
[[nodiscard]] QString anonymousOwnerID(QSettings &settings);

} // namespace LocalIdentity
