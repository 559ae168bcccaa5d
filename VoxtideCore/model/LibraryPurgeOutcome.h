#pragma once

// What a permanent deletion of a recording or container came to.
struct LibraryPurgeOutcome
{
    enum class Kind {
        purged,     // gone for good
        inProgress, // accepted; the server completes it later
    };

    Kind kind = Kind::purged;
    bool alreadyPurged = false; // only with purged: the item was gone before this request

    [[nodiscard]] static LibraryPurgeOutcome purged(bool alreadyPurged) { return {Kind::purged, alreadyPurged}; }
    [[nodiscard]] static LibraryPurgeOutcome inProgress() { return {Kind::inProgress, false}; }

    friend bool operator==(const LibraryPurgeOutcome &a, const LibraryPurgeOutcome &b)
    {
        return a.kind == b.kind && (a.kind != Kind::purged || a.alreadyPurged == b.alreadyPurged);
    }
};
