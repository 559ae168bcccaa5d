#pragma once

#include "foundation/RawEnum.h"

#include <QString>

// The ways a user can sign in. The raw value is also the hosted service's
// "identity_provider" value. Declared outside the sign-in manager so that the e-mail
// sign-in can name providers without it; the manager knows it as HostedAuthManager::Provider.
enum class HostedAuthProvider {
    email,
    apple,
    microsoft,
    google,
};

template <>
struct RawValues<HostedAuthProvider>
{
    static constexpr std::array values{
        std::pair{HostedAuthProvider::email, std::string_view{"COGNITO"}},
        std::pair{HostedAuthProvider::apple, std::string_view{"SignInWithApple"}},
        std::pair{HostedAuthProvider::microsoft, std::string_view{"Microsoft"}},
        std::pair{HostedAuthProvider::google, std::string_view{"Google"}},
    };
};

namespace SignInProviders {

// "Email", "Apple", "Microsoft", "Google".
[[nodiscard]] QString displayName(HostedAuthProvider provider);
// "Continue with email", "Continue with Apple", …
[[nodiscard]] QString buttonLabel(HostedAuthProvider provider);

} // namespace SignInProviders
