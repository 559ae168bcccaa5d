#pragma once

#include "model/Note.h"

struct NoteSyncPullChange;

// One change of a pull page as the sync hands it to the store.
struct PulledNoteChange
{
    std::optional<QString> cursor; // the server's cursor of this change; the store does not use it
    QString operationId; // equals an outbox operation when the change echoes this device's push
    Note note;

    [[nodiscard]] static PulledNoteChange from(const NoteSyncPullChange &change);

    [[nodiscard]] static PulledNoteChange fromJson(const QJsonValue &value,
                                                   DateCoding coding = DateCoding::iso8601); // throws DecodingError
    [[nodiscard]] QJsonObject toJson(DateCoding coding = DateCoding::iso8601) const;

    friend bool operator==(const PulledNoteChange &, const PulledNoteChange &) = default;
};
