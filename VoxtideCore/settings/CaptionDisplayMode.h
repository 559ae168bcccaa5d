#pragma once

#include "foundation/RawEnum.h"

// What a caption shows: the translation alone, or the source line above it.
enum class CaptionDisplayMode {
    translationOnly,
    sourceAndTranslation,
};

template <>
struct RawValues<CaptionDisplayMode>
{
    static constexpr std::array values{
        std::pair{CaptionDisplayMode::translationOnly, std::string_view{"translationOnly"}},
        std::pair{CaptionDisplayMode::sourceAndTranslation, std::string_view{"sourceAndTranslation"}},
    };
};
