/*
 * Answers the note sync and note requests from the notes, change feed and revision lists that
 * StandInState keeps per account. A handler resolves the caller, checks the path, query or body,
 * and then works on `accounts[caller->subject]`, which makes an empty account at its first use. A
 * change takes one path: the note gets its new content, the next revision and a new `updatedAt`,
 * is stored in `notes`, and goes through NoteSyncState::record into the feed and the note's
 * revisions. Pull pages through that feed by position, while noteRevisions and restoreRevision
 * read the revisions. A purged note stays in `notes` as a tombstone, so handlers test `deletedAt`
 * before they change or list a note.
 */
#include "standin/NoteSyncRoutes.h"

#include "foundation/JsonCoding.h"
#include "model/NoteMutation.h"
#include "standin/CursorPages.h"
#include "standin/RouteHelpers.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QUuid>

namespace {

using Account = NoteSyncState::Account;

// `error` is spliced into the JSON without escaping, so pass plain words without quotes or
// backslashes.
StandInAnswer refusal(int status, const char *error)
{
    return StandInAnswer::json(status, QByteArrayLiteral(R"({"error":")") + error + QByteArrayLiteral(R"("})"));
}

StandInAnswer noteAnswer(const Note &note)
{
    return StandInAnswer::json(200, Json::serialize(note.toJson(DateCoding::iso8601)));
}

// The API speaks whole seconds.
QDateTime now()
{
    const QDateTime current = QDateTime::currentDateTimeUtc();
    // Cuts the milliseconds off: 12:00:05.900 becomes 12:00:05. Two changes within one second
    // therefore carry the same date.
    return QDateTime::fromSecsSinceEpoch(current.toSecsSinceEpoch(), Qt::UTC);
}

// nullopt for text that does not parse and for JSON that is not an object, such as an array. An
// empty body fails too, so a restore that names no destination still has to send `{}`.
std::optional<QJsonObject> objectBody(const RecordedRequest &request)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// --- the change feed --------------------------------------------------------

// Feed cursors are opaque to clients and name a position in the account's feed.
QString feedCursor(qint64 sequence)
{
    // Position 12 is the text "note-feed:12" in URL-safe base64. Without the trailing `=` signs it
    // can stand in a query string unescaped.
    return QString::fromLatin1(QByteArray("note-feed:" + QByteArray::number(sequence))
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The position a cursor names; nullopt for a cursor this account never handed out.
std::optional<qint64> feedPosition(const QString &cursor, const Account &account)
{
    // Without the abort option the decoder skips characters outside the alphabet, and a damaged
    // cursor could still decode to some position.
    const auto decoded = QByteArray::fromBase64Encoding(
        cursor.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith("note-feed:"))
        return std::nullopt;
    bool ok = false;
    // 10 is the length of "note-feed:", so only the digits are parsed; change both together.
    const qint64 sequence = decoded.decoded.mid(10).toLongLong(&ok);
    // An empty feed has only position 0. With five changes, 0 to 5 are accepted, 5 being a client
    // that is up to date, and 6 is refused.
    const qint64 last = account.feed.empty() ? 0 : account.feed.back().sequence;
    if (!ok || sequence < 0 || sequence > last)
        return std::nullopt;
    return sequence;
}

// --- push -----------------------------------------------------------------

QJsonObject conflict(const NoteMutation &mutation, const Note *current, const char *reason,
                     const char *code = nullptr)
{
    QJsonObject object{
        {QStringLiteral("operationId"), mutation.operationId},
        {QStringLiteral("noteId"), mutation.noteId},
        {QStringLiteral("reason"), QString::fromLatin1(reason)},
    };
    // `current` is there only when the account has a stored note to show; for an unknown note the
    // field is left out instead of being written as null. `code` narrows the reason in the same
    // optional way.
    if (current)
        object.insert(QStringLiteral("current"), current->toJson(DateCoding::iso8601));
    if (code)
        object.insert(QStringLiteral("code"), QString::fromLatin1(code));
    return object;
}

// A complete snapshot says "none" by leaving a field out; a partial patch only sets.
void applyPatch(Note &note, const NoteMutation &mutation)
{
    const NotePatch &patch = mutation.patch;
    if (patch.courseSpaceId)
        note.courseSpaceId = *patch.courseSpaceId;
    if (patch.notebookId)
        note.notebookId = *patch.notebookId;
    if (patch.title)
        note.title = *patch.title;
    if (patch.document)
        note.document = *patch.document;
    // Text sent along wins; otherwise new text is derived from the new document, so the two do not
    // drift apart. A patch with neither keeps the old text.
    if (patch.plainText)
        note.plainText = *patch.plainText;
    else if (patch.document)
        note.plainText = patch.document->plainText();
    // The difference shows for a note in the trash: a complete snapshot without `trashedAt` takes
    // it out, a partial patch without `trashedAt` leaves it there. The fields above are only ever
    // set, in both modes.
    if (mutation.encodesCompleteSnapshot) {
        note.recordingId = patch.recordingId;
        note.anchor = patch.anchor;
        note.trashedAt = patch.trashedAt;
        note.deletedAt = patch.deletedAt;
    } else {
        if (patch.recordingId)
            note.recordingId = patch.recordingId;
        if (patch.anchor)
            note.anchor = patch.anchor;
        if (patch.trashedAt)
            note.trashedAt = patch.trashedAt;
        if (patch.deletedAt)
            note.deletedAt = patch.deletedAt;
    }
    // Keeps the rule that a note outside the trash belongs to no trash group, whichever branch
    // cleared the date.
    if (!note.trashedAt) {
        note.trashGroupId.reset();
        note.trashGroupState.reset();
    }
}

// Applies one mutation, or explains why not. Returns the note as applied.
std::variant<Note, QJsonObject> apply(Account &account, const QString &owner, const NoteMutation &mutation)
{
    // This has to come before the revision check: a repeated push still carries its old base
    // revision and would end as a mismatch. The answer is the note as it is now, which may include
    // later changes; the revision and the feed stay as they are.
    if (const auto done = account.noteIdByOperation.constFind(mutation.operationId);
        done != account.noteIdByOperation.cend()) {
        return account.notes.value(*done);
    }

    const QDateTime at = now();
    const auto existing = account.notes.find(mutation.noteId);
    Note note;
    if (existing == account.notes.end()) {
        // Base revision 0 stands for creating a note. Any other base claims a note this account
        // does not have.
        if (mutation.baseRevision != 0)
            return conflict(mutation, nullptr, "not_found");
        if (!mutation.patch.document)
            return conflict(mutation, nullptr, "validation_error");
        note.id = mutation.noteId;
        note.ownerId = owner;
        note.createdAt = at;
        applyPatch(note, mutation);
    } else {
        const Note &current = *existing;
        // Tested before the revision, so a push to a purged note hears that it is gone, whatever
        // base it names.
        if (current.deletedAt)
            return conflict(mutation, &current, "not_found", "note_tombstoned");
        // The base must equal the stored revision: with the note at 4, a push based on 3
        // conflicts, and so does one based on 5.
        if (mutation.baseRevision != current.revision)
            return conflict(mutation, &current, "revision_mismatch");
        // The patch goes onto a copy, so a refusal further down leaves the stored note untouched.
        note = current;
        applyPatch(note, mutation);
    }
    // Checked on the merged note: a new note must bring both ids, while an edit may rely on the
    // stored ones. `existing` is still valid here because nothing has been inserted yet.
    if (note.courseSpaceId.isEmpty() || note.notebookId.isEmpty())
        return conflict(mutation, existing == account.notes.end() ? nullptr : &*existing, "destination_required");

    note.revision += 1;
    note.updatedAt = at;
    // Inserting may rehash `notes`, so `existing` and references taken from it must not be used
    // from here on.
    account.notes.insert(note.id, note);
    // Only applied operations are remembered. One that ended in a conflict can be sent again under
    // the same id and is then checked afresh.
    account.noteIdByOperation.insert(mutation.operationId, note.id);
    NoteSyncState::record(account, note, mutation.operationId, QStringLiteral("sync"));
    return note;
}

StandInAnswer push(const RecordedRequest &request, StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const std::optional<QJsonObject> body = objectBody(request);
    if (!body)
        return refusal(400, "validation_error");
    // The whole list is decoded before the first mutation is applied, so one malformed element
    // refuses the push with nothing changed.
    std::vector<NoteMutation> mutations;
    try {
        mutations = Json::elements(Json::array(*body, QLatin1StringView("mutations")), [](const QJsonValue &value) {
            return NoteMutation::fromJson(value, DateCoding::iso8601);
        });
    } catch (const DecodingError &) {
        return refusal(400, "validation_error");
    }

    Account &account = state.noteSync.accounts[caller->subject];
    QJsonArray applied;
    QJsonArray conflicts;
    // The order matters: a mutation may build on the revision an earlier one made. With a note at
    // revision 3, two mutations based on 3 and 4 both apply and leave it at 5. A conflict does not
    // stop those after it, and the answer is 200 either way.
    for (const NoteMutation &mutation : mutations) {
        std::variant<Note, QJsonObject> outcome = apply(account, caller->subject, mutation);
        if (const Note *note = std::get_if<Note>(&outcome))
            applied.append(note->toJson(DateCoding::iso8601));
        else
            conflicts.append(std::get<QJsonObject>(outcome));
    }
    return StandInAnswer::json(200, Json::serialize(QJsonObject{{QStringLiteral("applied"), applied},
                                                                {QStringLiteral("conflicts"), conflicts}}));
}

// --- pull -----------------------------------------------------------------

StandInAnswer pull(const RecordedRequest &request, StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const QUrlQuery query(QString::fromLatin1(request.query()));
    bool limitOk = false;
    // The limit is required: a missing one converts to no number and is refused like 0 or 501.
    const int limit = query.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded).toInt(&limitOk);
    if (!limitOk || limit < 1 || limit > 500)
        return refusal(400, "invalid_limit");

    const Account &account = state.noteSync.accounts[caller->subject];
    qint64 after = 0;
    const QString cursor = query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
    // An empty cursor reads the feed from its start, like none.
    if (!cursor.isEmpty()) {
        const std::optional<qint64> position = feedPosition(cursor, account);
        if (!position)
            return refusal(400, "invalid_cursor");
        after = *position;
    }

    QJsonArray changes;
    // Starts at the position asked for, so an empty page hands the same position back. With five
    // changes, `after` 2 and limit 2, the loop reads indexes 2 and 3, which are sequences 3 and 4,
    // and the next cursor names 4.
    qint64 reached = after;
    // Sequences are 1, 2, 3 …, so the change after `after` sits at index `after`.
    for (std::size_t i = std::size_t(after); i < account.feed.size() && changes.size() < limit; ++i) {
        const NoteSyncState::Change &change = account.feed[i];
        changes.append(QJsonObject{
            {QStringLiteral("cursor"), feedCursor(change.sequence)},
            {QStringLiteral("operationId"), change.operationId},
            {QStringLiteral("note"), change.note.toJson(DateCoding::iso8601)},
        });
        reached = change.sequence;
    }
    return StandInAnswer::json(200, Json::serialize(QJsonObject{{QStringLiteral("changes"), changes},
                                                                {QStringLiteral("nextCursor"), feedCursor(reached)}}));
}

// --- restores and purge ---------------------------------------------------

struct Destination
{
    // With neither id set the note stays in the course space and notebook it has.
    std::optional<QString> courseSpaceId;
    std::optional<QString> notebookId;
};

// "courseSpaceId" and "notebookId" of a restore body; a notebook needs a course space and
// neither may be empty. nullopt for a body that breaks that.
std::optional<Destination> destinationOf(const QJsonObject &body)
{
    Destination destination;
    try {
        destination.courseSpaceId = Json::optionalString(body, QLatin1StringView("courseSpaceId"));
        destination.notebookId = Json::optionalString(body, QLatin1StringView("notebookId"));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    if ((destination.courseSpaceId && destination.courseSpaceId->isEmpty())
        || (destination.notebookId && (destination.notebookId->isEmpty() || !destination.courseSpaceId)))
        return std::nullopt;
    return destination;
}

// Moves a restored note. A note always sits in a notebook of its course space, so a move to
// another course space must name the notebook.
bool moveTo(Note &note, const Destination &destination)
{
    // No course space also means no notebook, because destinationOf refuses a notebook on its own.
    if (!destination.courseSpaceId)
        return true;
    // Naming the note's own course space without a notebook is fine and keeps the notebook. The
    // refusal comes before the first assignment, so `note` is unchanged when this returns false.
    if (!destination.notebookId && *destination.courseSpaceId != note.courseSpaceId)
        return false;
    note.courseSpaceId = *destination.courseSpaceId;
    if (destination.notebookId)
        note.notebookId = *destination.notebookId;
    return true;
}

StandInAnswer restoreNote(const RecordedRequest &request, const QRegularExpressionMatch &match, StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const std::optional<QJsonObject> body = objectBody(request);
    const std::optional<Destination> destination = body ? destinationOf(*body) : std::nullopt;
    if (!destination)
        return refusal(400, "validation_error");

    Account &account = state.noteSync.accounts[caller->subject];
    const auto found = account.notes.find(RouteHelpers::decodedCapture(match, 1));
    if (found == account.notes.end())
        return refusal(404, "not_found");
    if (found->deletedAt)
        return refusal(409, "note_tombstoned");
    if (!found->trashedAt)
        return refusal(409, "not_trashed");

    // Moving a copy keeps the stored note and the feed as they were when the destination is
    // refused.
    Note note = *found;
    if (!moveTo(note, *destination))
        return refusal(409, "destination_required");
    // Raises the revision, so it must run before record, which copies the note and its revision
    // into the history.
    NoteSyncState::untrash(note, now());
    *found = note;
    NoteSyncState::record(account, note, NoteSyncState::serverOperationId(), QStringLiteral("restore"));
    return noteAnswer(note);
}

// Brings the content of an earlier revision back on top of the current one: restoring revision 3
// of a note at 7 makes revision 8. It works on notes in and out of the trash, and a trashed note
// leaves the trash with it.
StandInAnswer restoreRevision(const RecordedRequest &request, const QRegularExpressionMatch &match,
                              StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const std::optional<QJsonObject> body = objectBody(request);
    const std::optional<Destination> destination = body ? destinationOf(*body) : std::nullopt;
    // A missing or unreadable `revision` leaves 0, which the check below refuses together with a
    // bad destination.
    qint64 revision = 0;
    try {
        revision = body ? Json::integer(*body, QLatin1StringView("revision")) : 0;
    } catch (const DecodingError &) {
    }
    if (!destination || revision < 1)
        return refusal(400, "validation_error");

    Account &account = state.noteSync.accounts[caller->subject];
    const QString noteId = RouteHelpers::decodedCapture(match, 1);
    const auto found = account.notes.find(noteId);
    if (found == account.notes.end())
        return refusal(404, "not_found");
    if (found->deletedAt)
        return refusal(409, "note_tombstoned");
    const std::vector<RemoteNoteHistoryEntry> &history = account.revisions[noteId];
    const auto entry = std::find_if(history.begin(), history.end(),
                                    [revision](const RemoteNoteHistoryEntry &e) { return e.revision == revision; });
    if (entry == history.end())
        return refusal(404, "revision_not_found");

    // The content of that revision comes back as a new revision; identity and creation stay.
    Note note = *found;
    // `earlier` and `entry` point into the history list that record appends to. Appending can move
    // its elements, so neither may be used after that call.
    const Note &earlier = entry->note;
    note.courseSpaceId = earlier.courseSpaceId;
    note.notebookId = earlier.notebookId;
    note.recordingId = earlier.recordingId;
    note.anchor = earlier.anchor;
    note.title = earlier.title;
    note.document = earlier.document;
    note.plainText = earlier.plainText;
    // The destination is measured against the course space of the earlier revision, already copied
    // in. If that was A and the note now sits in B, a body naming only A passes and one naming
    // only B needs a notebook.
    if (!moveTo(note, *destination))
        return refusal(409, "destination_required");
    NoteSyncState::untrash(note, now());
    *found = note;
    NoteSyncState::record(account, note, NoteSyncState::serverOperationId(), QStringLiteral("restore_revision"));
    return noteAnswer(note);
}

// Purges a note whether or not it is in the trash. Unlike the other handlers it resolves the
// caller through signedInCaller.
StandInAnswer purge(const RecordedRequest &request, const QRegularExpressionMatch &match, StandInState &state)
{
    const auto caller = RouteHelpers::signedInCaller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    Account &account = state.noteSync.accounts[caller->subject];
    const QString noteId = RouteHelpers::decodedCapture(match, 1);
    const auto found = account.notes.find(noteId);
    if (found == account.notes.end())
        return refusal(404, "not_found");
    // A repeated purge succeeds without raising the revision or adding another feed entry.
    if (found->deletedAt)
        return StandInAnswer::empty(204);

    // Gone for good: the content and its history go, a tombstone tells other devices.
    Note &note = *found;
    // The order counts: record takes the revision that tombstone raised, and it adds to the note's
    // history, so the history is removed last. Removed earlier, it would be started again with the
    // tombstone.
    NoteSyncState::tombstone(note, now());
    NoteSyncState::record(account, note, NoteSyncState::serverOperationId(), QStringLiteral("purge"));
    account.revisions.remove(noteId);
    return StandInAnswer::empty(204);
}

// --- listings -------------------------------------------------------------

// One page of `items`, each with its sort key, as the cursor pager reads listings.
template <typename Item, typename ToJson>
StandInAnswer listing(const RecordedRequest &request, QByteArrayView listingName,
                      QList<CursorPages::Keyed<Item>> items, ToJson toJson)
{
    const auto paging = CursorPages::read(request, listingName);
    // Reading the paging parameters gives either a page request or a finished refusal, which goes
    // out as it is.
    if (const auto *refused = std::get_if<StandInAnswer>(&paging))
        return *refused;
    const auto page = CursorPages::take(std::move(items), std::get<CursorPages::PageRequest>(paging), listingName);
    QJsonArray elements;
    // The items are pointers into the account's own data, so nothing may change that data before
    // the page is written out.
    for (const Item &item : page.items)
        elements.append(toJson(*item));
    return CursorPages::answer(Json::serialize(elements), page.nextCursor);
}

QJsonObject noteJson(const Note &note)
{
    return note.toJson(DateCoding::iso8601);
}

StandInAnswer recordingNotes(const RecordedRequest &request, const QRegularExpressionMatch &match,
                             StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const QString recordingId = RouteHelpers::decodedCapture(match, 1);
    QList<CursorPages::Keyed<const Note *>> notes;
    // std::as_const keeps the loop from detaching the hash, so the pointers collected below refer
    // to the stored notes.
    for (const Note &note : std::as_const(state.noteSync.accounts[caller->subject].notes)) {
        // The server's dates are whole seconds, so several notes can share one; the id goes into
        // the sort key beside the date.
        if (note.recordingId == recordingId && !note.trashedAt && !note.deletedAt)
            notes.append({CursorPages::ascendingKey(note.createdAt.toMSecsSinceEpoch(), note.id), &note});
    }
    // The name is a temporary that lives until listing returns; listing may use its view but not
    // keep it.
    return listing(request, "recording-notes:" + recordingId.toUtf8(), std::move(notes), noteJson);
}

StandInAnswer trashedNotes(const RecordedRequest &request, StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    QList<CursorPages::Keyed<const Note *>> notes;
    for (const Note &note : std::as_const(state.noteSync.accounts[caller->subject].notes)) {
        // A tombstone keeps the `trashedAt` it had, so the date alone would list purged notes as
        // well.
        if (note.trashedAt && !note.deletedAt)
            notes.append({CursorPages::descendingKey(note.trashedAt->toMSecsSinceEpoch(), note.id), &note});
    }
    return listing(request, "note-trash", std::move(notes), noteJson);
}

StandInAnswer noteRevisions(const RecordedRequest &request, const QRegularExpressionMatch &match,
                            StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const Account &account = state.noteSync.accounts[caller->subject];
    const QString noteId = RouteHelpers::decodedCapture(match, 1);
    // A purged note is still in `notes`, so it gets an empty list instead of a 404.
    if (!account.notes.contains(noteId))
        return refusal(404, "not_found");
    // Newest revision first.
    QList<CursorPages::Keyed<const RemoteNoteHistoryEntry *>> entries;
    if (const auto revisions = account.revisions.constFind(noteId); revisions != account.revisions.cend()) {
        for (const RemoteNoteHistoryEntry &entry : *revisions)
            entries.append({CursorPages::descendingKey(entry.revision, QString()), &entry});
    }
    return listing(request, "note-revisions:" + noteId.toUtf8(), std::move(entries),
                   [](const RemoteNoteHistoryEntry &entry) { return entry.toJson(DateCoding::iso8601); });
}

// Numbers changes without gaps: 1 for the first, then one more than the last. Pull relies on
// sequence n sitting at index n - 1, so feed entries must not be removed or reordered.
void appendToFeed(NoteSyncState::Account &account, const Note &note, const QString &operationId)
{
    const qint64 sequence = account.feed.empty() ? 1 : account.feed.back().sequence + 1;
    account.feed.push_back({sequence, operationId, note});
}

} // namespace

// The note must already carry its new revision and date, since the history entry copies both.
void NoteSyncState::record(Account &account, const Note &note, const QString &operationId, const QString &origin)
{
    appendToFeed(account, note, operationId);
    account.revisions[note.id].push_back(
        RemoteNoteHistoryEntry{note.revision, note, origin, operationId, note.updatedAt});
}

void NoteSyncState::recordContainerChange(Account &account, const Note &note)
{
    appendToFeed(account, note, serverOperationId());
}

QString NoteSyncState::serverOperationId()
{
    return QStringLiteral("server:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Clears the content but keeps the ids, the course space, the notebook and the trash fields. The
// raised revision makes the purge a change of its own.
void NoteSyncState::tombstone(Note &note, const QDateTime &at)
{
    note.title.clear();
    note.document = RichTextDocument::withBlocks({});
    note.plainText.clear();
    note.anchor.reset();
    note.recordingId.reset();
    note.deletedAt = at;
    note.revision += 1;
    note.updatedAt = at;
}

// The new revision makes a push based on the trashed one conflict; leaveTrash alone keeps the
// revision and lets such a push apply.
void NoteSyncState::untrash(Note &note, const QDateTime &at)
{
    leaveTrash(note);
    note.revision += 1;
    note.updatedAt = at;
}

void NoteSyncState::leaveTrash(Note &note)
{
    note.trashedAt.reset();
    note.trashGroupId.reset();
    note.trashGroupState.reset();
}

void installNoteSyncRoutes(StandInServer &server, StandInState &state)
{
    // The stored route holds a copy of the handler and a reference to `state`. The patterns are
    // anchored at both ends and `[^/]+` takes a single segment, so /v1/notes/trash matches its own
    // route alone and the order of these calls does not matter.
    const auto route = [&server, &state](QByteArray method, const char *pattern, auto handler) {
        server.addRoute(std::move(method), QRegularExpression(QString::fromLatin1(pattern)),
                        [&state, handler](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                            return handler(request, match, state);
                        });
    };
    route("POST", "^/v1/sync/push$",
          [](const RecordedRequest &r, const QRegularExpressionMatch &, StandInState &s) { return push(r, s); });
    route("GET", "^/v1/sync/pull$",
          [](const RecordedRequest &r, const QRegularExpressionMatch &, StandInState &s) { return pull(r, s); });
    route("GET", "^/v1/recordings/([^/]+)/notes$", recordingNotes);
    route("GET", "^/v1/notes/trash$", [](const RecordedRequest &r, const QRegularExpressionMatch &, StandInState &s) {
        return trashedNotes(r, s);
    });
    route("GET", "^/v1/notes/([^/]+)/revisions$", noteRevisions);
    route("POST", "^/v1/notes/([^/]+)/restore$", restoreNote);
    route("POST", "^/v1/notes/([^/]+)/restore-revision$", restoreRevision);
    route("DELETE", "^/v1/notes/([^/]+)/permanent$", purge);
}
