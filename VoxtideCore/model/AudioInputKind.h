#pragma once

#include "foundation/RawEnum.h"

// The capture source of a live session.
enum class AudioInputKind {
    microphone,
    system, // the whole system, one application or one window
    tab,    // a browser tab
};

template <>
struct RawValues<AudioInputKind>
{
    static constexpr std::array values{
        std::pair{AudioInputKind::microphone, std::string_view{"microphone"}},
        std::pair{AudioInputKind::system, std::string_view{"system"}},
        std::pair{AudioInputKind::tab, std::string_view{"tab"}},
    };
};
