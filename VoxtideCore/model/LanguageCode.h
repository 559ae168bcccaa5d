#pragma once

#include "foundation/RawEnum.h"

#include <QString>

// The languages that can be spoken, captioned and translated. The raw values are
// the service's wire codes.
enum class LanguageCode {
    english,
    mandarin,
    cantonese,
    japanese,
    korean,
    spanish,
    french,
    german,
    portuguese,
    arabic,
};

template <>
struct RawValues<LanguageCode>
{
    using E = LanguageCode;
    static constexpr std::array values{
        std::pair{E::english, std::string_view{"en"}},       std::pair{E::mandarin, std::string_view{"zh-CN"}},
        std::pair{E::cantonese, std::string_view{"zh-HK"}},  std::pair{E::japanese, std::string_view{"ja"}},
        std::pair{E::korean, std::string_view{"ko"}},        std::pair{E::spanish, std::string_view{"es"}},
        std::pair{E::french, std::string_view{"fr"}},        std::pair{E::german, std::string_view{"de"}},
        std::pair{E::portuguese, std::string_view{"pt"}},    std::pair{E::arabic, std::string_view{"ar"}},
    };
};

// The language's own name in its own script, as pickers, rows and exports show it.
[[nodiscard]] QString nativeName(LanguageCode language);
