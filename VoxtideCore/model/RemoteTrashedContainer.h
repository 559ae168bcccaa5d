#pragma once

#include "model/LibraryContainerKind.h"
#include "model/LibraryCounts.h"
#include "model/TrashGroupState.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// One entry of the listing of trashed course spaces and notebooks.
//
// The back end has sent the holder both as a plain identifier and as an object
// {"id", "name"} under the one key "parent"; both forms read. A malformed
// holder is dropped rather than failing the entry, since the entry is still
// usable without it.
struct RemoteTrashedContainer
{
    QString id;
    LibraryContainerKind kind = LibraryContainerKind::courseSpace;
    QString name;
    std::optional<QString> parentId;
    std::optional<QString> parentName; // written only together with parentId
    TrashGroupState state = TrashGroupState::trashed;
    QDateTime trashedAt;
    QDateTime purgeAfter;
    QString trashGroupId;
    LibraryCounts counts;

    [[nodiscard]] static RemoteTrashedContainer fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteTrashedContainer &, const RemoteTrashedContainer &) = default;
};
