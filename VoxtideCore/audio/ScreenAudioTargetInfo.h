/*
 * Pairs a capture target with the id and title shown for it, and gives its kinds raw text values.
 */
#pragma once

#include "audio/ScreenAudioCaptureTarget.h"
#include "foundation/RawEnum.h"

#include <QString>

// One entry of the "Share audio from" list.
struct ScreenAudioTargetInfo
{
    enum class Kind { display, application, window };

    QString id; // "display:1", "application:<identity>", "window:<id>"
    QString title;
    Kind kind = Kind::display;
    // The target type has no default constructor, so this initialiser keeps the struct
    // default-constructible.
    ScreenAudioCaptureTarget target = ScreenAudioCaptureTarget::display(0);

    // Compares titles too: a retitled window makes a different entry.
    friend bool operator==(const ScreenAudioTargetInfo &, const ScreenAudioTargetInfo &) = default;
};

template <>
struct RawValues<ScreenAudioTargetInfo::Kind>
{
    static constexpr std::array values{
        std::pair{ScreenAudioTargetInfo::Kind::display, std::string_view{"display"}},
        std::pair{ScreenAudioTargetInfo::Kind::application, std::string_view{"application"}},
        std::pair{ScreenAudioTargetInfo::Kind::window, std::string_view{"window"}},
    };
};
