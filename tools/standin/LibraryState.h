#pragma once

#include "model/LibraryContainerKind.h"
#include "model/LibraryCounts.h"
#include "model/TrashGroupState.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

// The course spaces and notebooks the stand-in holds, and their trash groups.
//
// Deleting a container moves it, with what it holds, to Recently Deleted as one trash
// group; what was already there keeps its own dates and is only counted. A group is
// restored or purged as a whole. Purges finish at once, or, when `purgeDelay` is set,
// are answered with 202 and finish that much later; trashed items whose purge date
// has passed are purged too. Both happen lazily, the next time a route looks.
// Lives on the server's thread.
struct LibraryState
{
    struct Container
    {
        LibraryContainerKind kind = LibraryContainerKind::courseSpace;
        QString id;
        QString ownerId;
        QString name;
        std::optional<QString> description;
        QDateTime createdAt;
        QDateTime updatedAt;
        QString courseSpaceId; // notebooks only
        qint64 sequence = 0;   // creation order, the order of listings

        std::optional<QString> trashGroupId;     // in Recently Deleted with this group
        std::optional<QString> lastTrashGroupId; // the group it last left, restored or purged
        bool purged = false;
    };

    struct TrashGroup
    {
        QString id;
        QString ownerId;
        LibraryContainerKind rootKind = LibraryContainerKind::courseSpace;
        QString rootId;
        TrashGroupState state = TrashGroupState::trashed;
        QDateTime trashedAt;
        QDateTime purgeAfter;
        LibraryCounts counts;
        std::optional<QDateTime> purgeCompletesAt;
    };

    QHash<QString, Container> containers;
    QHash<QString, TrashGroup> groups;
    qint64 nextSequence = 1;

    // Policies a test may change.
    std::chrono::seconds retention{std::chrono::hours(24 * 30)};
    std::optional<std::chrono::milliseconds> purgeDelay;
    bool trashListingsOffered = true; // false: an older back end without trash listings (404)
    std::optional<QDateTime> frozenNow;

    // The stand-in's clock, whole seconds in UTC as the wire writes them.
    [[nodiscard]] QDateTime now() const
    {
        const QDateTime at = frozenNow.value_or(QDateTime::currentDateTimeUtc());
        return QDateTime::fromSecsSinceEpoch(at.toSecsSinceEpoch(), Qt::UTC);
    }

    // The container `id` of `ownerId`, purged ones included; null when there is none.
    [[nodiscard]] Container *find(const QString &ownerId, const QString &id)
    {
        const auto it = containers.find(id);
        return it == containers.end() || it->ownerId != ownerId ? nullptr : &*it;
    }
};
