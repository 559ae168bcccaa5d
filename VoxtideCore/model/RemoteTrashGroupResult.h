/*
 * Describes the trash group that moving a container to Recently Deleted produced: its root, state,
 * dates and counts.
 */
#pragma once

#include "model/LibraryContainerKind.h"
#include "model/LibraryCounts.h"
#include "model/TrashGroupState.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The answer to moving a course space or notebook to Recently Deleted.
struct RemoteTrashGroupResult
{
    QString trashGroupId;
    // Only a starting value: fromJson replaces it with the kind the server sent.
    LibraryContainerKind rootKind = LibraryContainerKind::courseSpace;
    QString rootId;
    TrashGroupState state = TrashGroupState::trashed;
    QDateTime trashedAt;
    QDateTime purgeAfter;
    LibraryCounts counts;

    [[nodiscard]] static RemoteTrashGroupResult fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    // Compares member by member, so a new field is included without a change here.
    friend bool operator==(const RemoteTrashGroupResult &, const RemoteTrashGroupResult &) = default;
};
