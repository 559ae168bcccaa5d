#pragma once

#include "foundation/RawEnum.h"

#include <QHash>

// The user's choice for a stored sync conflict.
enum class NoteConflictResolution {
    keepLocal,  // this device's version wins and is queued again on top of the server's
    keepRemote, // the server's version replaces the local note and its queued edits
    saveCopy,   // this device's version becomes a new note; the original takes the server's
};

template <>
struct RawValues<NoteConflictResolution>
{
    using E = NoteConflictResolution;
    static constexpr std::array values{
        std::pair{E::keepLocal, std::string_view{"keepLocal"}},
        std::pair{E::keepRemote, std::string_view{"keepRemote"}},
        std::pair{E::saveCopy, std::string_view{"saveCopy"}},
    };
};

// Hashes like its raw text.
[[nodiscard]] inline size_t qHash(NoteConflictResolution resolution, size_t seed = 0) noexcept
{
    return qHash(rawValue(resolution), seed);
}
