#pragma once

#include "foundation/RawEnum.h"

#include <QJsonValue>

// The state of a trash group. The back end may add states; an unfamiliar text
// reads as `unknown` so that one new state does not fail a whole listing.
enum class TrashGroupState {
    trashed,
    purging,
    purged,
    restored,
    unknown,
};

template <>
struct RawValues<TrashGroupState>
{
    using E = TrashGroupState;
    static constexpr std::array values{
        std::pair{E::trashed, std::string_view{"trashed"}},   std::pair{E::purging, std::string_view{"purging"}},
        std::pair{E::purged, std::string_view{"purged"}},     std::pair{E::restored, std::string_view{"restored"}},
        std::pair{E::unknown, std::string_view{"unknown"}},
    };
};

// Any string reads (unfamiliar text as `unknown`); a value that is not a string
// throws DecodingError.
[[nodiscard]] TrashGroupState trashGroupStateFromJson(const QJsonValue &value);
