#include "standin/LibraryRoutes.h"

#include "foundation/JsonCoding.h"
#include "model/RemoteCourseSpace.h"
#include "model/RemoteTrashedContainer.h"
#include "model/RemoteTrashGroupResult.h"
#include "standin/CursorPages.h"
#include "standin/RouteHelpers.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QJsonArray>
#include <QUuid>

#include <algorithm>

namespace {

using Container = LibraryState::Container;
using TrashGroup = LibraryState::TrashGroup;
using Kind = LibraryContainerKind;
using RouteHelpers::badRequest;
using RouteHelpers::jsonAnswer;
using RouteHelpers::route;

constexpr qsizetype maxNameLength = 200; // UTF-16 code units

QString newId(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

Kind kindOfPath(const QString &segment)
{
    return segment == u"course-spaces" ? Kind::courseSpace : Kind::notebook;
}

QString kindName(Kind kind)
{
    return kind == Kind::courseSpace ? QStringLiteral("course space") : QStringLiteral("notebook");
}

RemoteCourseSpace courseSpaceRecord(const Container &c)
{
    return RemoteCourseSpace{c.id, c.ownerId, c.name, c.description, c.createdAt, c.updatedAt};
}

RemoteNotebook notebookRecord(const Container &c)
{
    return RemoteNotebook{c.id, c.ownerId, c.courseSpaceId, c.name, c.description, c.createdAt, c.updatedAt};
}

QJsonObject containerJson(const Container &c)
{
    return c.kind == Kind::courseSpace ? courseSpaceRecord(c).toJson() : notebookRecord(c).toJson();
}

// The trimmed "name" of a body, when it is a string of 1 to 200 UTF-16 units.
std::optional<QString> validName(const QJsonObject &body)
{
    const QJsonValue value = body.value(QLatin1StringView("name"));
    if (!value.isString())
        return std::nullopt;
    const QString name = value.toString().trimmed();
    if (name.isEmpty() || name.size() > maxNameLength)
        return std::nullopt;
    return name;
}

std::optional<QString> optionalText(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1StringView(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

bool holds(const Container &container, const RemoteRecording &recording)
{
    return container.kind == Kind::courseSpace ? recording.courseSpaceId == container.id
                                               : recording.notebookId == container.id;
}

bool holds(const Container &container, const Note &note)
{
    return container.kind == Kind::courseSpace ? note.courseSpaceId == container.id
                                               : note.notebookId == container.id;
}

// A container that is gone or not the caller's, answered alike so that nothing of
// another account leaks.
StandInAnswer unknownContainer(Kind kind)
{
    return Library::refusal(404, LibraryErrorCode::containerUnknown, QStringLiteral("No such %1").arg(kindName(kind)));
}

void markRecordingPurged(RecordingState::Stored &stored)
{
    stored.purged = true;
    stored.purgeCompletesAt.reset();
    stored.record.purgeInProgress.reset();
    stored.record.trashGroupState = QStringLiteral("purged");
}

void completeGroupPurge(StandInState &state, TrashGroup &group)
{
    group.state = TrashGroupState::purged;
    group.purgeCompletesAt.reset();
    for (Container &c : state.library.containers) {
        if (c.trashGroupId == group.id) {
            c.purged = true;
            c.trashGroupId.reset();
            c.lastTrashGroupId = group.id;
        }
    }
    for (RecordingState::Stored &stored : state.recordings.byId) {
        if (!stored.purged && stored.record.trashGroupId == group.id)
            markRecordingPurged(stored);
    }
    NoteSyncState::Account &account = state.noteSync.accounts[group.ownerId];
    for (Note &note : account.notes) {
        if (note.deletedAt || note.trashGroupId != group.id)
            continue;
        NoteSyncState::tombstone(note, state.library.now());
        NoteSyncState::record(account, note, NoteSyncState::serverOperationId(), QStringLiteral("purge"));
        account.revisions.remove(note.id);
    }
}

} // namespace

namespace Library {

StandInAnswer refusal(int status, LibraryErrorCode code, const QString &message, QJsonObject extra)
{
    extra.insert(QStringLiteral("code"), rawValue(code));
    extra.insert(QStringLiteral("message"), message);
    return jsonAnswer(status, extra);
}

void settle(StandInState &state)
{
    const QDateTime now = state.library.now();
    state.recordings.settleAutomaticTitles(now);
    for (TrashGroup &group : state.library.groups) {
        const bool accepted
            = group.state == TrashGroupState::purging && group.purgeCompletesAt && *group.purgeCompletesAt <= now;
        const bool expired = group.state == TrashGroupState::trashed && group.purgeAfter <= now;
        if (accepted || expired)
            completeGroupPurge(state, group);
    }
    for (RecordingState::Stored &stored : state.recordings.byId) {
        if (stored.purged)
            continue;
        const bool accepted = stored.purgeCompletesAt && *stored.purgeCompletesAt <= now;
        const bool expired = stored.record.trashedAt && stored.record.purgeAfter && *stored.record.purgeAfter <= now;
        if (accepted || expired)
            markRecordingPurged(stored);
    }
}

std::optional<QString> blockingTrashGroup(StandInState &state, const QString &owner, const QString &containerId)
{
    const Container *container = state.library.find(owner, containerId);
    if (!container)
        return std::nullopt;
    if (container->trashGroupId)
        return container->trashGroupId;
    if (container->kind == Kind::notebook) {
        if (const Container *courseSpace = state.library.find(owner, container->courseSpaceId))
            return courseSpace->trashGroupId;
    }
    return std::nullopt;
}

std::optional<StandInAnswer> refuseDestination(StandInState &state, const QString &owner,
                                               const std::optional<QString> &courseSpaceId,
                                               const std::optional<QString> &notebookId)
{
    if (!courseSpaceId) {
        if (notebookId)
            return refusal(400, LibraryErrorCode::destinationRequired,
                           QStringLiteral("A notebook needs its course space"));
        return std::nullopt;
    }
    const auto check = [&](const QString &id, Kind kind) -> std::optional<StandInAnswer> {
        const Container *c = state.library.find(owner, id);
        if (!c || c->kind != kind)
            return unknownContainer(kind);
        if (c->purged)
            return refusal(410, LibraryErrorCode::containerTombstoned,
                           QStringLiteral("That %1 was deleted").arg(kindName(kind)));
        if (c->trashGroupId)
            return refusal(409, LibraryErrorCode::containerTrashed,
                           QStringLiteral("That %1 is in Recently Deleted").arg(kindName(kind)));
        return std::nullopt;
    };
    if (auto refused = check(*courseSpaceId, Kind::courseSpace))
        return refused;
    if (notebookId) {
        if (auto refused = check(*notebookId, Kind::notebook))
            return refused;
        if (state.library.containers.value(*notebookId).courseSpaceId != *courseSpaceId)
            return unknownContainer(Kind::notebook);
    }
    return std::nullopt;
}

} // namespace Library

namespace {

// The next trash group of `owner`, rooted at `root`, with everything `root` holds.
RemoteTrashGroupResult trash(StandInState &state, Container &root)
{
    LibraryState &library = state.library;
    const QDateTime now = library.now();
    TrashGroup group{newId("tg_"),
                     root.ownerId,
                     root.kind,
                     root.id,
                     TrashGroupState::trashed,
                     now,
                     now.addSecs(library.retention.count()),
                     {},
                     std::nullopt};
    LibraryCounts::AlreadyTrashed already;

    root.trashGroupId = group.id;
    root.updatedAt = now;
    if (root.kind == Kind::courseSpace) {
        for (Container &c : library.containers) {
            if (c.kind != Kind::notebook || c.courseSpaceId != root.id || c.purged || c.ownerId != root.ownerId)
                continue;
            if (c.trashGroupId) {
                ++already.notebooks;
            } else {
                c.trashGroupId = group.id;
                ++group.counts.notebooks;
            }
        }
    }
    for (RecordingState::Stored &stored : state.recordings.byId) {
        if (stored.purged || stored.ownerId != root.ownerId || !holds(root, stored.record))
            continue;
        RemoteRecording &r = stored.record;
        if (r.trashedAt) {
            ++already.recordings;
            continue;
        }
        ++group.counts.recordings;
        r.trashedAt = group.trashedAt;
        r.purgeAfter = group.purgeAfter;
        r.trashGroupId = group.id;
        r.trashGroupState = rawValue(TrashGroupState::trashed);
        r.updatedAt = now;
    }
    // The notes go with their course or notebook, and every device pulls the change.
    // It is the container's change, not the note's: an edit made on the note's revision
    // by a device that did not see it must still apply once the container is back.
    NoteSyncState::Account &account = state.noteSync.accounts[root.ownerId];
    for (Note &note : account.notes) {
        if (note.deletedAt || !holds(root, note))
            continue;
        if (note.trashedAt) {
            ++already.notes;
            continue;
        }
        ++group.counts.notes;
        note.trashedAt = group.trashedAt;
        note.trashGroupId = group.id;
        note.trashGroupState = rawValue(TrashGroupState::trashed);
        NoteSyncState::recordContainerChange(account, note);
    }
    group.counts.alreadyTrashed = already;
    library.groups.insert(group.id, group);
    return RemoteTrashGroupResult{group.id,        group.rootKind,   group.rootId, group.state,
                                  group.trashedAt, group.purgeAfter, group.counts};
}

void restore(StandInState &state, TrashGroup &group)
{
    const QDateTime now = state.library.now();
    group.state = TrashGroupState::restored;
    for (Container &c : state.library.containers) {
        if (c.trashGroupId == group.id) {
            c.trashGroupId.reset();
            c.lastTrashGroupId = group.id;
            c.updatedAt = now;
        }
    }
    for (RecordingState::Stored &stored : state.recordings.byId) {
        RemoteRecording &r = stored.record;
        if (stored.purged || r.trashGroupId != group.id)
            continue;
        r.trashedAt.reset();
        r.purgeAfter.reset();
        r.trashGroupId.reset();
        r.trashGroupState.reset();
        r.updatedAt = now;
    }
    NoteSyncState::Account &account = state.noteSync.accounts[group.ownerId];
    for (Note &note : account.notes) {
        if (note.deletedAt || note.trashGroupId != group.id)
            continue;
        NoteSyncState::leaveTrash(note);
        NoteSyncState::recordContainerChange(account, note);
    }
}

// Why the caller cannot act on its container right now (unknown, deleted for good,
// or in Recently Deleted), or nullopt.
std::optional<StandInAnswer> refuseLiveContainer(const Container *c, Kind kind)
{
    if (!c || c->kind != kind)
        return unknownContainer(kind);
    if (c->purged)
        return Library::refusal(410, LibraryErrorCode::containerTombstoned,
                                QStringLiteral("That %1 was deleted").arg(kindName(kind)));
    if (c->trashGroupId)
        return Library::refusal(409, LibraryErrorCode::containerTrashed,
                                QStringLiteral("That %1 is in Recently Deleted").arg(kindName(kind)));
    return std::nullopt;
}

StandInAnswer trashListing(StandInState &state, const RecordedRequest &request, const QString &owner)
{
    const auto paging = CursorPages::read(request, "course-spaces/trash");
    if (const auto *refused = std::get_if<StandInAnswer>(&paging))
        return *refused;

    LibraryState &library = state.library;
    QList<CursorPages::Keyed<const TrashGroup *>> entries;
    for (const TrashGroup &group : std::as_const(library.groups)) {
        if (group.ownerId == owner
            && (group.state == TrashGroupState::trashed || group.state == TrashGroupState::purging))
            entries.append({CursorPages::descendingKey(group.trashedAt.toMSecsSinceEpoch(), group.rootId), &group});
    }
    const auto page
        = CursorPages::take(std::move(entries), std::get<CursorPages::PageRequest>(paging), "course-spaces/trash");
    QJsonArray elements;
    for (const TrashGroup *group : page.items) {
        const Container root = library.containers.value(group->rootId);
        RemoteTrashedContainer entry{root.id,      root.kind,        root.name,         std::nullopt, std::nullopt,
                                     group->state, group->trashedAt, group->purgeAfter, group->id,    group->counts};
        if (root.kind == Kind::notebook) {
            entry.parentId = root.courseSpaceId;
            entry.parentName = library.containers.value(root.courseSpaceId).name;
        }
        elements.append(entry.toJson());
    }
    return CursorPages::answer(Json::serialize(elements), page.nextCursor);
}

} // namespace

void installLibraryRoutes(StandInServer &server, StandInState &state)
{
    using Match = QRegularExpressionMatch;

    server.addRoute("GET", route("^/v1/course-spaces/trash$"), [&state](const RecordedRequest &request, const Match &) {
        Library::settle(state);
        const auto who = RouteHelpers::caller(request, state);
        if (!who)
            return RouteHelpers::unauthorized();
        if (!state.library.trashListingsOffered)
            return StandInAnswer::json(404, R"({"error":"not_found"})");
        return trashListing(state, request, who->subject);
    });

    server.addRoute("GET", route("^/v1/course-spaces$"), [&state](const RecordedRequest &request, const Match &) {
        Library::settle(state);
        const auto who = RouteHelpers::caller(request, state);
        if (!who)
            return RouteHelpers::unauthorized();
        QList<const Container *> live;
        for (const Container &c : state.library.containers) {
            if (c.kind == Kind::courseSpace && c.ownerId == who->subject && !c.purged && !c.trashGroupId)
                live.append(&c);
        }
        std::sort(live.begin(), live.end(),
                  [](const Container *a, const Container *b) { return a->sequence < b->sequence; });
        QJsonArray listing;
        for (const Container *c : live)
            listing.append(containerJson(*c));
        return jsonAnswer(200, listing);
    });

    server.addRoute("GET", route("^/v1/course-spaces/([^/]+)/notebooks$"),
                    [&state](const RecordedRequest &request, const Match &match) {
                        Library::settle(state);
                        const auto who = RouteHelpers::caller(request, state);
                        if (!who)
                            return RouteHelpers::unauthorized();
                        const QString id = RouteHelpers::decodedCapture(match, 1);
                        if (auto refused = refuseLiveContainer(state.library.find(who->subject, id), Kind::courseSpace))
                            return *refused;
                        QList<const Container *> live;
                        for (const Container &c : state.library.containers) {
                            if (c.kind == Kind::notebook && c.courseSpaceId == id && !c.purged && !c.trashGroupId)
                                live.append(&c);
                        }
                        std::sort(live.begin(), live.end(),
                                  [](const Container *a, const Container *b) { return a->sequence < b->sequence; });
                        QJsonArray listing;
                        for (const Container *c : live)
                            listing.append(containerJson(*c));
                        return jsonAnswer(200, listing);
                    });

    const auto create = [&state](const RecordedRequest &request, Kind kind) {
        Library::settle(state);
        const auto who = RouteHelpers::caller(request, state);
        if (!who)
            return RouteHelpers::unauthorized();
        const std::optional<QJsonObject> body = Json::parseObject(request.body);
        if (!body)
            return badRequest("invalid_body");
        const std::optional<QString> name = validName(*body);
        if (!name)
            return badRequest("invalid_name");

        LibraryState &library = state.library;
        const QDateTime now = library.now();
        Container c{kind,
                    newId(kind == Kind::courseSpace ? "cs_" : "nb_"),
                    who->subject,
                    *name,
                    optionalText(*body, "description"),
                    now,
                    now,
                    {},
                    library.nextSequence++,
                    std::nullopt,
                    std::nullopt,
                    false};
        if (kind == Kind::notebook) {
            const std::optional<QString> courseSpaceId = optionalText(*body, "courseSpaceId");
            if (!courseSpaceId)
                return Library::refusal(400, LibraryErrorCode::destinationRequired,
                                        QStringLiteral("A notebook needs its course space"));
            if (auto refused = refuseLiveContainer(library.find(who->subject, *courseSpaceId), Kind::courseSpace))
                return *refused;
            c.courseSpaceId = *courseSpaceId;
        }
        library.containers.insert(c.id, c);
        return jsonAnswer(201, containerJson(c));
    };
    server.addRoute("POST", route("^/v1/course-spaces$"), [create](const RecordedRequest &request, const Match &) {
        return create(request, Kind::courseSpace);
    });
    server.addRoute("POST", route("^/v1/notebooks$"), [create](const RecordedRequest &request, const Match &) {
        return create(request, Kind::notebook);
    });

    server.addRoute("PATCH", route("^/v1/(course-spaces|notebooks)/([^/]+)$"),
                    [&state](const RecordedRequest &request, const Match &match) {
                        Library::settle(state);
                        const auto who = RouteHelpers::caller(request, state);
                        if (!who)
                            return RouteHelpers::unauthorized();
                        const Kind kind = kindOfPath(match.captured(1));
                        Container *c = state.library.find(who->subject, RouteHelpers::decodedCapture(match, 2));
                        if (auto refused = refuseLiveContainer(c, kind))
                            return *refused;
                        const std::optional<QJsonObject> body = Json::parseObject(request.body);
                        const std::optional<QString> name = body ? validName(*body) : std::nullopt;
                        if (!name)
                            return badRequest("invalid_name");
                        c->name = *name;
                        c->updatedAt = state.library.now();
                        return jsonAnswer(200, containerJson(*c));
                    });

    server.addRoute("DELETE", route("^/v1/(course-spaces|notebooks)/([^/]+)$"),
                    [&state](const RecordedRequest &request, const Match &match) {
                        Library::settle(state);
                        const auto who = RouteHelpers::signedInCaller(request, state);
                        if (!who)
                            return RouteHelpers::unauthorized();
                        const Kind kind = kindOfPath(match.captured(1));
                        Container *c = state.library.find(who->subject, RouteHelpers::decodedCapture(match, 2));
                        if (auto refused = refuseLiveContainer(c, kind))
                            return *refused;
                        if (kind == Kind::notebook) {
                            // A notebook whose course space is already in Recently Deleted went there with it.
                            if (const auto group = Library::blockingTrashGroup(state, who->subject, c->id))
                                return Library::refusal(409, LibraryErrorCode::parentTrashed,
                                                        QStringLiteral("Its course space is in Recently Deleted"),
                                                        {{QStringLiteral("parentGroupId"), *group}});
                        }
                        return jsonAnswer(200, trash(state, *c).toJson());
                    });

    server.addRoute(
        "POST", route("^/v1/(course-spaces|notebooks)/([^/]+)/restore$"),
        [&state](const RecordedRequest &request, const Match &match) {
            Library::settle(state);
            const auto who = RouteHelpers::caller(request, state);
            if (!who)
                return RouteHelpers::unauthorized();
            const Kind kind = kindOfPath(match.captured(1));
            Container *c = state.library.find(who->subject, RouteHelpers::decodedCapture(match, 2));
            if (!c || c->kind != kind)
                return unknownContainer(kind);
            if (c->purged)
                return Library::refusal(410, LibraryErrorCode::groupPurged, QStringLiteral("It was deleted for good"));
            if (!c->trashGroupId) {
                const auto last = c->lastTrashGroupId ? state.library.groups.constFind(*c->lastTrashGroupId)
                                                      : state.library.groups.cend();
                if (last != state.library.groups.cend() && last->state == TrashGroupState::restored)
                    return jsonAnswer(200, QJsonObject{{QStringLiteral("alreadyRestored"), true}});
                return Library::refusal(409, LibraryErrorCode::notTrashed,
                                        QStringLiteral("It is not in Recently Deleted"));
            }
            TrashGroup &group = state.library.groups[*c->trashGroupId];
            if (group.rootId != c->id)
                return Library::refusal(409, LibraryErrorCode::parentTrashed,
                                        QStringLiteral("Its course space is in Recently Deleted"),
                                        {{QStringLiteral("parentGroupId"), group.id}});
            if (group.state == TrashGroupState::purging)
                return Library::refusal(409, LibraryErrorCode::purgeInProgress, QStringLiteral("It is being deleted"));
            if (kind == Kind::notebook) {
                if (const auto parent = Library::blockingTrashGroup(state, who->subject, c->courseSpaceId))
                    return Library::refusal(409, LibraryErrorCode::parentTrashed,
                                            QStringLiteral("Its course space is in Recently Deleted"),
                                            {{QStringLiteral("parentGroupId"), *parent}});
                const Container *courseSpace = state.library.find(who->subject, c->courseSpaceId);
                if (!courseSpace || courseSpace->purged)
                    return Library::refusal(409, LibraryErrorCode::destinationRequired,
                                            QStringLiteral("Its course space is gone"));
            }
            restore(state, group);
            return jsonAnswer(200, QJsonObject{{QStringLiteral("alreadyRestored"), false}});
        });

    server.addRoute("DELETE", route("^/v1/(course-spaces|notebooks)/([^/]+)/permanent$"),
                    [&state](const RecordedRequest &request, const Match &match) {
                        Library::settle(state);
                        const auto who = RouteHelpers::signedInCaller(request, state);
                        if (!who)
                            return RouteHelpers::unauthorized();
                        const Kind kind = kindOfPath(match.captured(1));
                        Container *c = state.library.find(who->subject, RouteHelpers::decodedCapture(match, 2));
                        if (!c || c->kind != kind)
                            return unknownContainer(kind);
                        if (c->purged)
                            return jsonAnswer(200, QJsonObject{{QStringLiteral("alreadyPurged"), true}});
                        if (!c->trashGroupId)
                            return Library::refusal(409, LibraryErrorCode::notTrashed,
                                                    QStringLiteral("It is not in Recently Deleted"));
                        TrashGroup &group = state.library.groups[*c->trashGroupId];
                        if (group.rootId != c->id)
                            return Library::refusal(409, LibraryErrorCode::parentTrashed,
                                                    QStringLiteral("It went to Recently Deleted with its course space"),
                                                    {{QStringLiteral("parentGroupId"), group.id}});
                        if (group.state == TrashGroupState::purging)
                            return Library::refusal(409, LibraryErrorCode::purgeInProgress,
                                                    QStringLiteral("It is being deleted"));
                        for (const TrashGroup &other : std::as_const(state.library.groups)) {
                            const Container otherRoot = state.library.containers.value(other.rootId);
                            if (other.state == TrashGroupState::purging && otherRoot.kind == Kind::notebook
                                && otherRoot.courseSpaceId == c->id)
                                return Library::refusal(409, LibraryErrorCode::nestedGroupPurgeInProgress,
                                                        QStringLiteral("A notebook inside is being deleted"));
                        }
                        if (const auto delay = state.library.purgeDelay) {
                            group.state = TrashGroupState::purging;
                            group.purgeCompletesAt = state.library.now().addMSecs(delay->count());
                            for (RecordingState::Stored &stored : state.recordings.byId) {
                                if (!stored.purged && stored.record.trashGroupId == group.id)
                                    stored.record.trashGroupState = rawValue(TrashGroupState::purging);
                            }
                            return jsonAnswer(202, QJsonObject{});
                        }
                        completeGroupPurge(state, group);
                        return jsonAnswer(200, QJsonObject{{QStringLiteral("alreadyPurged"), false}});
                    });
}
