#pragma once

#include "foundation/RawEnum.h"

#include <QString>

// The ways a user can sign in. The raw value is also the hosted service's
// "identity_provider" value. Declared outside the sign-in manager so that the e-mail
// sign-in can name providers without it; the manager knows it as CognitoAuthManager::Provider.
enum class CognitoAuthProvider {
    email,
    apple,
    microsoft,
    google,
};

template <>
struct RawValues<CognitoAuthProvider>
{
    static constexpr std::array values{
        std::pair{CognitoAuthProvider::email, std::string_view{"COGNITO"}},
        std::pair{CognitoAuthProvider::apple, std::string_view{"SignInWithApple"}},
        std::pair{CognitoAuthProvider::microsoft, std::string_view{"Microsoft"}},
        std::pair{CognitoAuthProvider::google, std::string_view{"Google"}},
    };
};

namespace SignInProviders {

// "Email", "Apple", "Microsoft", "Google".
[[nodiscard]] QString displayName(CognitoAuthProvider provider);
// "Continue with email", "Continue with Apple", …
[[nodiscard]] QString buttonLabel(CognitoAuthProvider provider);

} // namespace SignInProviders
