/*
 * Serves listing, reading, renaming, moving, trashing, restoring and purging of recordings held in
 * StandInState. Each handler calls Library::settle, identifies the caller, and only then looks at
 * recordings, always within that caller's own. A recording must be in the trash before it can be
 * restored or purged, and a purged one keeps its entry so that later requests can be told it is
 * gone. The helper functions make their checks before they change a record, so a refusal leaves it
 * as it was.
 */
#include "standin/RecordingRoutes.h"

#include "foundation/JsonCoding.h"
#include "model/TrashGroupState.h"
#include "standin/CursorPages.h"
#include "standin/LibraryRoutes.h"
#include "standin/RouteHelpers.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QJsonArray>

namespace {

using Stored = RecordingState::Stored;
using RouteHelpers::badRequest;
using RouteHelpers::jsonAnswer;
using RouteHelpers::route;

StandInAnswer notFound()
{
    return StandInAnswer::json(404, R"({"error":"not_found"})");
}

StandInAnswer purgedAnswer()
{
    return Library::refusal(410, LibraryErrorCode::recordingPurged,
                            QStringLiteral("The recording was deleted for good"));
}

// One page of the caller's recordings that `include` admits, in the order of `keyOf`.
template <typename Include, typename KeyOf>
StandInAnswer listing(StandInState &state, const RecordedRequest &request, const QString &owner,
                      QByteArrayView listingName, Include include, KeyOf keyOf)
{
    // The result holds either the page request or a ready refusal, so the std::get further down is
    // valid only after this check.
    const auto paging = CursorPages::read(request, listingName);
    if (const auto *refused = std::get_if<StandInAnswer>(&paging))
        return *refused;

    QList<CursorPages::Keyed<const Stored *>> entries;
    for (const Stored &stored : std::as_const(state.recordings.byId)) {
        // keyOf runs only on records that include admitted, which lets the trash listing
        // dereference trashedAt in its key. The stored pointers point into byId, so the map must
        // not change before the page is serialized.
        if (stored.ownerId == owner && !stored.purged && include(stored.record))
            entries.append({keyOf(stored.record), &stored});
    }
    const auto page = CursorPages::take(std::move(entries), std::get<CursorPages::PageRequest>(paging), listingName);
    QJsonArray elements;
    for (const Stored *stored : page.items)
        elements.append(stored->record.toJson());
    return CursorPages::answer(Json::serialize(elements), page.nextCursor);
}

// The destination of a move or restore body: "courseSpaceId" and "notebookId", each a
// string or null/absent. nullopt when a member has another type.
std::optional<std::pair<std::optional<QString>, std::optional<QString>>> recordingDestination(const QJsonObject &body)
{
    // Absent and null both end up as an empty optional: {"courseSpaceId":"a"} gives "a" and
    // nothing, while {"notebookId":7} fails the whole body. A caller that must tell absent from
    // null has to look at the body itself, as move does.
    std::pair<std::optional<QString>, std::optional<QString>> destination;
    for (auto [key, member] :
         {std::pair{"courseSpaceId", &destination.first}, std::pair{"notebookId", &destination.second}}) {
        const QJsonValue value = body.value(QLatin1StringView(key));
        if (value.isString())
            *member = value.toString();
        else if (!value.isNull() && !value.isUndefined())
            return std::nullopt;
    }
    return destination;
}

StandInAnswer rename(StandInState &state, Stored &stored, const QJsonValue &title)
{
    // The type is checked before the trash state, so a non-string title gets 400 even for a
    // trashed recording. An empty string is accepted.
    if (!title.isString())
        return badRequest("invalid_title");
    if (stored.record.trashedAt)
        return Library::refusal(409, LibraryErrorCode::recordingTrashed,
                                QStringLiteral("The recording is in Recently Deleted"));
    stored.record.title = title.toString();
    stored.record.titleSource = RecordingTitleSource::user;
    // Moves the recording towards the end of the main listing, which is ordered by this time.
    stored.record.updatedAt = state.library.now();
    return jsonAnswer(200, stored.record.toJson());
}

// Both members must be present, though either may be null. This keeps a body that names only one
// of them from silently clearing the other.
StandInAnswer move(StandInState &state, Stored &stored, const QJsonObject &body)
{
    if (!body.contains(QLatin1StringView("courseSpaceId")) || !body.contains(QLatin1StringView("notebookId")))
        return badRequest("invalid_body");
    const auto destination = recordingDestination(body);
    if (!destination)
        return badRequest("invalid_body");
    if (stored.record.trashedAt)
        return Library::refusal(409, LibraryErrorCode::recordingTrashed,
                                QStringLiteral("The recording is in Recently Deleted"));
    if (auto refused = Library::refuseDestination(state, stored.ownerId, destination->first, destination->second))
        return *refused;
    // Both are overwritten together, so a null in the body takes the recording out of that
    // container.
    stored.record.courseSpaceId = destination->first;
    stored.record.notebookId = destination->second;
    stored.record.updatedAt = state.library.now();
    return jsonAnswer(200, stored.record.toJson());
}

// Refuses a recording that is already trashed before looking at its status, so a repeated delete
// neither succeeds twice nor pushes purgeAfter further out.
StandInAnswer trash(StandInState &state, Stored &stored)
{
    RemoteRecording &r = stored.record;
    if (r.trashedAt)
        return Library::refusal(409, LibraryErrorCode::recordingTrashed,
                                QStringLiteral("The recording is in Recently Deleted"));
    if (r.status != u"ended")
        return Library::refusal(409, LibraryErrorCode::recordingActive,
                                QStringLiteral("The recording is still running"));
    const QDateTime now = state.library.now();
    r.trashedAt = now;
    // The retention count is taken as seconds: a count of 60 sets purgeAfter one minute after
    // trashedAt.
    r.purgeAfter = now.addSecs(state.library.retention.count());
    // Trashed on its own rather than with a container, so no group may remain: restoreRecording
    // would otherwise test that group and could refuse.
    r.trashGroupId.reset();
    r.trashGroupState.reset();
    r.updatedAt = now;
    return jsonAnswer(200,
                      QJsonObject{
                          {QStringLiteral("deleted"), true},
                          {QStringLiteral("trashed"), true},
                          {QStringLiteral("recordingId"), r.id},
                          {QStringLiteral("trashedAt"), Json::fromDate(*r.trashedAt, DateCoding::iso8601)},
                          {QStringLiteral("purgeAfter"), Json::fromDate(*r.purgeAfter, DateCoding::iso8601)},
                          {QStringLiteral("linkedNotesUnlinked"), 0},
                      });
}

// Takes either a new destination from the body or, when the body names none, the containers still
// stored in the record. The trash fields are cleared only after whichever path applies has passed
// its checks.
StandInAnswer restoreRecording(StandInState &state, Stored &stored, const QJsonObject &body)
{
    RemoteRecording &r = stored.record;
    if (!r.trashedAt)
        return Library::refusal(409, LibraryErrorCode::notTrashed,
                                QStringLiteral("The recording is not in Recently Deleted"));
    if (r.isPurging())
        return Library::refusal(409, LibraryErrorCode::purgeInProgress,
                                QStringLiteral("The recording is being deleted"));
    const auto destination = recordingDestination(body);
    if (!destination)
        return badRequest("invalid_body");

    // One named member is enough to choose a new place, and the other is then cleared:
    // {"notebookId":"n"} leaves courseSpaceId empty. This path skips the group and container
    // checks below, so a recording can leave the trash even while its old container stays there.
    if (destination->first || destination->second) {
        if (auto refused = Library::refuseDestination(state, stored.ownerId, destination->first, destination->second))
            return *refused;
        r.courseSpaceId = destination->first;
        r.notebookId = destination->second;
    } else {
        // Back to where it was, which must be usable again.
        if (r.trashGroupId) {
            // A group that is no longer in the map does not block here. The container checks that
            // follow still decide.
            const auto group = state.library.groups.constFind(*r.trashGroupId);
            if (group != state.library.groups.cend() && group->state != TrashGroupState::restored)
                return Library::refusal(409, LibraryErrorCode::parentTrashed,
                                        QStringLiteral("It went to Recently Deleted with its container"),
                                        {{QStringLiteral("parentGroupId"), group->id}});
        }
        // The notebook is tested first, so its refusal is the one reported when both containers
        // are unusable. A recording with neither container passes straight through.
        for (const std::optional<QString> &containerId : {r.notebookId, r.courseSpaceId}) {
            if (!containerId)
                continue;
            const LibraryState::Container *c = state.library.find(stored.ownerId, *containerId);
            // A container that is gone can't be brought back, so the client must send a
            // destination. A trashed one is reported differently, with the id of the group that
            // blocks the restore.
            if (!c || c->purged)
                return Library::refusal(409, LibraryErrorCode::destinationRequired,
                                        QStringLiteral("Its place is gone; choose another"));
            if (const auto group = Library::blockingTrashGroup(state, stored.ownerId, *containerId))
                return Library::refusal(409, LibraryErrorCode::parentTrashed,
                                        QStringLiteral("Its place is in Recently Deleted"),
                                        {{QStringLiteral("parentGroupId"), *group}});
        }
    }
    r.trashedAt.reset();
    r.purgeAfter.reset();
    r.trashGroupId.reset();
    r.trashGroupState.reset();
    r.updatedAt = state.library.now();
    return jsonAnswer(200, r.toJson());
}

// Checks run from the furthest state back: purged gives 200, not trashed gives 409, and a purge
// already running gives 202. Repeating the request is therefore harmless and does not restart the
// delay.
StandInAnswer purge(StandInState &state, Stored &stored)
{
    RemoteRecording &r = stored.record;
    if (stored.purged)
        return jsonAnswer(200, QJsonObject{{QStringLiteral("alreadyPurged"), true}});
    if (!r.trashedAt)
        return Library::refusal(409, LibraryErrorCode::notTrashed,
                                QStringLiteral("The recording is not in Recently Deleted"));
    if (r.isPurging())
        return jsonAnswer(202, QJsonObject{});
    // With a delay configured, the recording is only marked as in progress and gets a completion
    // time; stored.purged stays false, so it remains in the trash listing for now. A delay count
    // of 1500 means 1.5 seconds.
    if (const auto delay = state.library.purgeDelay) {
        stored.purgeCompletesAt = state.library.now().addMSecs(delay->count());
        r.purgeInProgress = true;
        return jsonAnswer(202, QJsonObject{});
    }
    // The entry stays in the map with trashedAt still set. This flag alone keeps it out of the
    // listings and turns later reads into 410.
    stored.purged = true;
    r.purgeInProgress.reset();
    return jsonAnswer(200, QJsonObject{{QStringLiteral("alreadyPurged"), false}});
}

} // namespace

// The handlers hold state by reference and run long after this function returns, so state must
// outlive the routes on the server.
void installRecordingRoutes(StandInServer &server, StandInState &state)
{
    using Match = QRegularExpressionMatch;

    // Before the single-recording routes, which would take "trash" for an id.
    server.addRoute("GET", route("^/v1/recordings/trash$"), [&state](const RecordedRequest &request, const Match &) {
        Library::settle(state);
        const auto who = RouteHelpers::caller(request, state);
        if (!who)
            return RouteHelpers::unauthorized();
        // Comes after the caller check, so an unauthenticated request gets 401 whether or not
        // trash listings are offered.
        if (!state.library.trashListingsOffered)
            return notFound();
        return listing(
            state, request, who->subject, "recordings/trash",
            [](const RemoteRecording &r) { return r.trashedAt.has_value(); },
            [](const RemoteRecording &r) {
                // The id joins the time in the key because two recordings can be trashed in the
                // same millisecond.
                return CursorPages::descendingKey(r.trashedAt->toMSecsSinceEpoch(), r.id);
            });
    });

    // The listing runs in the order of last change, oldest first, as a sync would read it;
    // so a recording changed while a client walks the pages turns up again further on.
    server.addRoute("GET", route("^/v1/recordings$"), [&state](const RecordedRequest &request, const Match &) {
        Library::settle(state);
        const auto who = RouteHelpers::caller(request, state);
        if (!who)
            return RouteHelpers::unauthorized();
        return listing(
            state, request, who->subject, "recordings", [](const RemoteRecording &r) { return !r.trashedAt; },
            [](const RemoteRecording &r) {
                // A recording that has no updatedAt is placed by its creation time.
                return CursorPages::ascendingKey(r.updatedAt.value_or(r.createdAt).toMSecsSinceEpoch(), r.id);
            });
    });

    // Every single-recording route: the caller, then its recording (purged ones answer 410).
    using Action = std::function<StandInAnswer(Stored &, const RecordedRequest &)>;
    // Wraps an action in the steps these routes share. The returned handler copies action and
    // destructive, since both are gone once installRecordingRoutes returns.
    const auto single = [&state](bool destructive, Action action) {
        return [&state, destructive, action](const RecordedRequest &request, const Match &match) {
            Library::settle(state);
            // The two DELETE routes pass true and so go through signedInCaller; reading, changing
            // and restoring accept whatever caller admits.
            const auto who
                = destructive ? RouteHelpers::signedInCaller(request, state) : RouteHelpers::caller(request, state);
            if (!who)
                return RouteHelpers::unauthorized();
            // The lookup includes the caller's subject, so another owner's recording answers 404,
            // just like an unknown id. Purged recordings are passed on, which is why the actions
            // test for them.
            Stored *stored = state.recordings.find(who->subject, RouteHelpers::decodedCapture(match, 1));
            if (!stored)
                return notFound();
            return action(*stored, request);
        };
    };

    server.addRoute("GET", route("^/v1/recordings/([^/]+)$"),
                    single(false, [](Stored &stored, const RecordedRequest &) {
                        return stored.purged ? purgedAnswer() : jsonAnswer(200, stored.record.toJson());
                    }));

    server.addRoute("PATCH", route("^/v1/recordings/([^/]+)$"),
                    single(false, [&state](Stored &stored, const RecordedRequest &request) {
                        if (stored.purged)
                            return purgedAnswer();
                        const std::optional<QJsonObject> body = Json::parseObject(request.body);
                        if (!body)
                            return badRequest("invalid_body");
                        // A title takes precedence: a body with both "title" and "courseSpaceId"
                        // only renames, and its destination is ignored. Without a title the body
                        // must be a complete move.
                        if (body->contains(QLatin1StringView("title")))
                            return rename(state, stored, body->value(QLatin1StringView("title")));
                        return move(state, stored, *body);
                    }));

    server.addRoute("DELETE", route("^/v1/recordings/([^/]+)$"),
                    single(true, [&state](Stored &stored, const RecordedRequest &) {
                        return stored.purged ? purgedAnswer() : trash(state, stored);
                    }));

    server.addRoute("POST", route("^/v1/recordings/([^/]+)/restore$"),
                    single(false, [&state](Stored &stored, const RecordedRequest &request) {
                        if (stored.purged)
                            return purgedAnswer();
                        // An object is required even when going back to the old place; {} is
                        // enough for that.
                        const std::optional<QJsonObject> body = Json::parseObject(request.body);
                        if (!body)
                            return badRequest("invalid_body");
                        return restoreRecording(state, stored, *body);
                    }));

    // Has no purged check of its own because purge answers that case with 200 and alreadyPurged
    // true, where the other single-recording routes answer 410.
    server.addRoute("DELETE", route("^/v1/recordings/([^/]+)/permanent$"),
                    single(true, [&state](Stored &stored, const RecordedRequest &) { return purge(state, stored); }));
}
