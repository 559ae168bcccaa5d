#pragma once

#include "api/LibraryCapabilityProbe.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// What the library model keeps so that an older listing never undoes a newer local change,
// and what it learned of the server: which trashes it offers, which containers it reported,
// which recordings may have been purged. Private to the model; a change of account clears it
// but for the listing numbers.
struct LibraryBookkeeping
{
    // The course and notebook lists were loaded in full for the account shown.
    bool activeLibraryListsLoaded = false;
    // Every course and notebook id the server has reported.
    QSet<QString> knownServerContainerIDs;
    // Seen in the recordings trash before and gone from it since: perhaps deleted for good.
    QSet<QString> purgedRecordingCandidates;
    // The newest listing of each kind applied, and the last local change of a container.
    qint64 appliedRecordingTrashListing = 0;
    qint64 appliedContainerListing = 0;
    qint64 appliedContainerTrashListing = 0;
    qint64 lastContainerMutation = 0;
    // Per recording, the recordings trash listing that last showed it.
    QHash<QString, qint64> recordingTrashListingByRecording;
    // Per course space or notebook being deleted for good, its members.
    QHash<QString, QSet<QString>> purgingContainerMembers;
    std::optional<LibraryCapabilityProbe> recordingTrashProbe;
    std::optional<LibraryCapabilityProbe> containerTrashProbe;
    std::optional<QDateTime> lastLibraryReloadAt;
};
