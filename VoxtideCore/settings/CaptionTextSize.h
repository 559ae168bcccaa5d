#pragma once

#include "foundation/RawEnum.h"

// The size of caption text, chosen in the captions settings.
enum class CaptionTextSize {
    s,
    m,
    l,
    xl,
};

template <>
struct RawValues<CaptionTextSize>
{
    static constexpr std::array values{
        std::pair{CaptionTextSize::s, std::string_view{"s"}},
        std::pair{CaptionTextSize::m, std::string_view{"m"}},
        std::pair{CaptionTextSize::l, std::string_view{"l"}},
        std::pair{CaptionTextSize::xl, std::string_view{"xl"}},
    };
};

// The factor the captions display sizes its caption text by; `m` is the unscaled size.
[[nodiscard]] constexpr double scale(CaptionTextSize size)
{
    switch (size) {
    case CaptionTextSize::s:
        return 0.85;
    case CaptionTextSize::m:
        break;
    case CaptionTextSize::l:
        return 1.2;
    case CaptionTextSize::xl:
        return 1.45;
    }
    return 1.0;
}
