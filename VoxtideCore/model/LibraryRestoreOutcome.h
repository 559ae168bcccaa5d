#pragma once

#include "model/APIErrorBody.h"

#include <optional>

// What became of an attempt to bring a recording or a note back from Recently Deleted:
// back in the library, or what the restore flow has to do next.
struct LibraryRestoreOutcome
{
    enum class Kind {
        // It cannot go back to its place: `current` is where it was, `originalDeleted`
        // says whether that place was deleted for good (true) or is only unusable, for
        // instance itself in Recently Deleted (false).
        needsDestination,
        restored,
        purgeInProgress, // the server is deleting it for good right now
        gone,            // the server no longer has it
        failed,
    };

    Kind kind = Kind::failed;
    std::optional<RemoteContainerRef> current;
    bool originalDeleted = false;

    [[nodiscard]] static LibraryRestoreOutcome needsDestination(std::optional<RemoteContainerRef> current,
                                                                bool originalDeleted)
    {
        return {Kind::needsDestination, std::move(current), originalDeleted};
    }
    [[nodiscard]] static LibraryRestoreOutcome of(Kind kind) { return {kind, std::nullopt, false}; }

    friend bool operator==(const LibraryRestoreOutcome &, const LibraryRestoreOutcome &) = default;
};
