#pragma once

#include "foundation/RawEnum.h"

#include <QHash>

// Why a stored note change was refused; the raw values are the server's conflict codes.
enum class NoteConflictReason {
    revisionMismatch,
    notFound,
    validationError,
    destinationRequired,
    containerTrashed,
    containerTombstoned,
    noteTrashed,
};

template <>
struct RawValues<NoteConflictReason>
{
    using E = NoteConflictReason;
    static constexpr std::array values{
        std::pair{E::revisionMismatch, std::string_view{"revision_mismatch"}},
        std::pair{E::notFound, std::string_view{"not_found"}},
        std::pair{E::validationError, std::string_view{"validation_error"}},
        std::pair{E::destinationRequired, std::string_view{"destination_required"}},
        std::pair{E::containerTrashed, std::string_view{"container_trashed"}},
        std::pair{E::containerTombstoned, std::string_view{"container_tombstoned"}},
        std::pair{E::noteTrashed, std::string_view{"note_trashed"}},
    };
};

// The reasons whose remedy is to give the note a new course space and notebook.
[[nodiscard]] constexpr bool needsDestination(NoteConflictReason reason)
{
    return reason == NoteConflictReason::destinationRequired || reason == NoteConflictReason::containerTrashed
        || reason == NoteConflictReason::containerTombstoned;
}

// Hashes like its raw text.
[[nodiscard]] inline size_t qHash(NoteConflictReason reason, size_t seed = 0) noexcept
{
    return qHash(rawValue(reason), seed);
}
