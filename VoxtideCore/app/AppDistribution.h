#pragma once

#include "model/RawEnum.h"

#include <optional>

// The channel this build was distributed through.
enum class AppDistribution {
    appStore,
    direct,
};

template <>
struct RawValues<AppDistribution>
{
    static constexpr std::array values{
        std::pair{AppDistribution::appStore, std::string_view{"appstore"}},
        std::pair{AppDistribution::direct, std::string_view{"direct"}},
    };
};

namespace Distribution {

// `direct` exactly when the build's distribution setting is the text "direct";
// anything else, or no setting at all, is the store edition.
[[nodiscard]] AppDistribution fromSetting(const std::optional<QString> &setting);

// The process-wide channel, from the build configuration, read once.
[[nodiscard]] AppDistribution current();

} // namespace Distribution
