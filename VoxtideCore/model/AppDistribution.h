#pragma once

#include "foundation/RawEnum.h"

#include <QVariant>
#include <optional>

// The edition of the running application. Every behaviour that differs between the
// store edition and the directly distributed one is decided from Distribution::current().
enum class AppDistribution {
    appStore,
    direct, // updates itself
};

template <>
struct RawValues<AppDistribution>
{
    static constexpr std::array values{
        std::pair{AppDistribution::appStore, std::string_view{"appstore"}},
        std::pair{AppDistribution::direct, std::string_view{"direct"}},
    };
};

// How Sign in with Apple is carried out.
enum class AppleSignInRoute {
    native, // the platform's own sign-in, exchanged with the back end
    hosted, // Apple as one provider of the hosted sign-in in the browser
};

namespace Distribution {

// The name of the setting that carries the edition.
[[nodiscard]] QString infoKey();

// `direct` exactly when the value is the text "direct" (case-sensitive, untrimmed);
// no value, a value of another type or any other text is the store edition. Never fails.
[[nodiscard]] AppDistribution from(const std::optional<QVariant> &infoValue);

// The channel of this process: the build's setting, resolved once on first use
// (thread-safe) and never re-read.
[[nodiscard]] AppDistribution current();

[[nodiscard]] AppleSignInRoute appleSignInRoute(AppDistribution distribution);

} // namespace Distribution
