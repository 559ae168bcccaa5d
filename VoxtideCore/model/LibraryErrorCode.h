/*
 * Names the error codes of the library endpoints and describes how restoring a container ended.
 * The RawValues table ties each code to its wire text. ContainerRestoreOutcome is a kind plus a
 * parent group id that has meaning for one kind only; its factories and its comparison both follow
 * that rule.
 */
#pragma once

#include "foundation/RawEnum.h"

#include <QString>
#include <optional>

// The codes the library endpoints send in "code" or "error".
enum class LibraryErrorCode {
    destinationRequired,
    containerTombstoned,
    containerUnknown,
    containerTrashed,
    purgeInProgress,
    recordingPurged,
    recordingTrashed,
    recordingActive,
    parentTrashed,
    notTrashed,
    nestedGroupPurgeInProgress,
    groupPurged,
    tombstoned,
    noteTrashed,
    noteTombstoned,
};

template <>
struct RawValues<LibraryErrorCode>
{
    using E = LibraryErrorCode;
    // A new code needs an enumerator above and a pair here with the exact text the service sends.
    static constexpr std::array values{
        std::pair{E::destinationRequired, std::string_view{"destination_required"}},
        std::pair{E::containerTombstoned, std::string_view{"container_tombstoned"}},
        std::pair{E::containerUnknown, std::string_view{"container_unknown"}},
        std::pair{E::containerTrashed, std::string_view{"container_trashed"}},
        std::pair{E::purgeInProgress, std::string_view{"purge_in_progress"}},
        std::pair{E::recordingPurged, std::string_view{"recording_purged"}},
        std::pair{E::recordingTrashed, std::string_view{"recording_trashed"}},
        std::pair{E::recordingActive, std::string_view{"recording_active"}},
        std::pair{E::parentTrashed, std::string_view{"parent_trashed"}},
        std::pair{E::notTrashed, std::string_view{"not_trashed"}},
        std::pair{E::nestedGroupPurgeInProgress, std::string_view{"nested_group_purge_in_progress"}},
        std::pair{E::groupPurged, std::string_view{"group_purged"}},
        std::pair{E::tombstoned, std::string_view{"tombstoned"}},
        std::pair{E::noteTrashed, std::string_view{"note_trashed"}},
        std::pair{E::noteTombstoned, std::string_view{"note_tombstoned"}},
    };
};

// What became of an attempt to restore a trashed course space, notebook or recording.
struct ContainerRestoreOutcome
{
    enum class Kind {
        parentTrashed,
        restored,
        purgeInProgress,
        purged,
        failed,
    };

    // Starts as failed, so an outcome that nobody filled in does not read as a success.
    Kind kind = Kind::failed;
    // It can be unset even for parentTrashed, so check it before use.
    std::optional<QString> parentGroupId; // only with parentTrashed

    [[nodiscard]] static ContainerRestoreOutcome parentTrashed(std::optional<QString> parentGroupId)
    {
        return {Kind::parentTrashed, std::move(parentGroupId)};
    }
    // Meant for the kinds without an id; of(Kind::parentTrashed) equals
    // parentTrashed(std::nullopt).
    [[nodiscard]] static ContainerRestoreOutcome of(Kind kind) { return {kind, std::nullopt}; }

    friend bool operator==(const ContainerRestoreOutcome &a, const ContainerRestoreOutcome &b)
    {
        // The id counts only for parentTrashed: ids "a" and "b" make two such outcomes differ,
        // while two restored outcomes are equal whatever their ids hold.
        return a.kind == b.kind && (a.kind != Kind::parentTrashed || a.parentGroupId == b.parentGroupId);
    }
};
