#pragma once

#include "model/Note.h"

#include <vector>

// One change read from the server's change feed.
struct NoteSyncPullChange
{
    QString cursor; // the feed position of this change
    QString operationId;
    Note note; // the full note after the change

    [[nodiscard]] static NoteSyncPullChange fromJson(const QJsonValue &value,
                                                     DateCoding coding = DateCoding::iso8601); // throws DecodingError
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const NoteSyncPullChange &, const NoteSyncPullChange &) = default;
};

// One page of the change feed. Strict as a whole: one bad change fails the page,
// so nothing of a half-read page reaches the store.
struct NoteSyncPullResponse
{
    std::vector<NoteSyncPullChange> changes;
    QString nextCursor; // sent with the next pull; present on every page, the last one too

    [[nodiscard]] static NoteSyncPullResponse fromJson(const QJsonValue &value,
                                                       DateCoding coding = DateCoding::iso8601); // throws DecodingError
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const NoteSyncPullResponse &, const NoteSyncPullResponse &) = default;
};
