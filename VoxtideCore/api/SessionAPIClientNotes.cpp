/*
 * Implements the note calls of SessionAPIClient: two-way sync, listing, purging and restoring.
 * Single calls build a URL with endpointURL, wrap it in standardRequest, await exchange and pass
 * the response to decodeResponse; purgeNote awaits send instead, as it has no result to decode.
 * The listings go through two thin wrappers that pair fetchAllPages with the decoder for their
 * element type. Argument checks and body building come before the first co_await, so a refused
 * argument costs no request.
 */
#include "api/SessionAPIClient.h"

#include <QJsonArray>

namespace {

// Used by the listings below; pullNoteChanges takes its limit from the caller instead.
constexpr int notePageSize = 100;

// Reads dates as ISO 8601, the same coding pushNoteMutations writes them with; the two have to
// change together.
Note decodeNote(const QJsonValue &value)
{
    return Note::fromJson(value, DateCoding::iso8601);
}

RemoteNoteHistoryEntry decodeHistoryEntry(const QJsonValue &value)
{
    return RemoteNoteHistoryEntry::fromJson(value, DateCoding::iso8601);
}

} // namespace

QCoro::Task<NoteSyncPushResponse> SessionAPIClient::pushNoteMutations(std::vector<NoteMutation> mutations) const
{
    QJsonArray encoded;
    // The array keeps the order of the vector, and an empty vector still sends a request, with an
    // empty "mutations" array.
    for (const NoteMutation &mutation : mutations)
        encoded.append(mutation.toJson(DateCoding::iso8601));
    const QByteArray body = Json::serialize(QJsonObject{{QStringLiteral("mutations"), encoded}});

    HTTPRequest request = standardRequest("POST", endpointURL(u"v1/sync/push"), body);
    const HTTPResponse response = co_await exchange(std::move(request));
    co_return decodeResponse([](const QJsonValue &value) { return NoteSyncPushResponse::fromJson(value); },
                             response);
}

QCoro::Task<NoteSyncPullResponse> SessionAPIClient::pullNoteChanges(std::optional<QString> cursor, int limit) const
{
    // Both ends are allowed: 1 and 500 pass, while 0 and 501 are refused before a URL is built.
    if (limit < 1 || limit > 500)
        throw APIClientError::invalidResponse();

    QUrl url = endpointURL(u"v1/sync/pull");
    // Written by hand, as the pager's query is: the cursor is opaque and must come back
    // byte for byte, so a "+" in it is encoded rather than left to mean a blank.
    QByteArray query;
    // Cursor "a+b" with limit 50 gives cursor=a%2Bb&limit=50, and no cursor gives just limit=50. A
    // cursor that is present but empty still sends "cursor=" with nothing after it.
    if (cursor)
        query = "cursor=" + QUrl::toPercentEncoding(*cursor) + '&';
    query += "limit=" + QByteArray::number(limit);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url.isValid())
        throw APIClientError::invalidBaseURL();

    HTTPRequest request = standardRequest("GET", url);
    const HTTPResponse response = co_await exchange(std::move(request));
    co_return decodeResponse([](const QJsonValue &value) { return NoteSyncPullResponse::fromJson(value); },
                             response);
}

// Not a coroutine itself: it hands back the task that fetchAllPages makes.
QCoro::Task<std::vector<Note>> SessionAPIClient::fetchAllNotePages(QUrl url, int limit) const
{
    return fetchAllPages<Note>(std::move(url), limit, decodeNote);
}

QCoro::Task<std::vector<RemoteNoteHistoryEntry>> SessionAPIClient::fetchAllNoteHistoryPages(QUrl url, int limit) const
{
    return fetchAllPages<RemoteNoteHistoryEntry>(std::move(url), limit, decodeHistoryEntry);
}

QCoro::Task<std::vector<Note>> SessionAPIClient::listRecordingNotes(QString recordingID) const
{
    QUrl url = endpointURL(u"v1/recordings", {recordingID, QStringLiteral("notes")});
    co_return co_await fetchAllNotePages(std::move(url), notePageSize);
}

QCoro::Task<std::vector<Note>> SessionAPIClient::listTrashedNotes() const
{
    QUrl url = endpointURL(u"v1/notes/trash");
    co_return co_await fetchAllNotePages(std::move(url), notePageSize);
}

QCoro::Task<std::vector<RemoteNoteHistoryEntry>> SessionAPIClient::listNoteRevisions(QString noteID) const
{
    QUrl url = endpointURL(u"v1/notes", {noteID, QStringLiteral("revisions")});
    co_return co_await fetchAllNoteHistoryPages(std::move(url), notePageSize);
}

QCoro::Task<void> SessionAPIClient::purgeNote(QString id) const
{
    const QUrl url = endpointURL(u"v1/notes", {id, QStringLiteral("permanent")});
    HTTPRequest request = standardRequest("DELETE", url, QByteArrayLiteral("{}"));
    co_await send(std::move(request));
}

QCoro::Task<Note> SessionAPIClient::restoreNote(QString id, std::optional<QString> courseSpaceID,
                                                std::optional<QString> notebookID) const
{
    const QUrl url = endpointURL(u"v1/notes", {id, QStringLiteral("restore")});
    // libraryRestoreBody throws on an empty course space or notebook identifier, before anything
    // is sent. Without a courseSpaceID the body is {} and a notebookID is left out.
    HTTPRequest request = standardRequest("POST", url, libraryRestoreBody(courseSpaceID, notebookID));
    const HTTPResponse response = co_await exchange(std::move(request));
    co_return decodeResponse(decodeNote, response);
}

QCoro::Task<Note> SessionAPIClient::restoreNoteRevision(QString noteID, qint64 revision,
                                                        std::optional<QString> courseSpaceID,
                                                        std::optional<QString> notebookID) const
{
    if (revision < 1)
        throw APIClientError::invalidResponse();
    // Checked here because this body is put together by hand; libraryRestoreBody, which
    // restoreNote uses, does the same check itself.
    validateOptionalDestination(courseSpaceID, notebookID);

    const QUrl url = endpointURL(u"v1/notes", {noteID, QStringLiteral("restore-revision")});
    QJsonObject payload{{QStringLiteral("revision"), revision}};
    // A notebook travels only with its course space: revision 3 without a courseSpaceID sends just
    // {"revision":3}, whatever notebookID holds.
    if (courseSpaceID) {
        payload.insert(QStringLiteral("courseSpaceId"), *courseSpaceID);
        Json::insertIfPresent(payload, QLatin1StringView("notebookId"), notebookID);
    }
    HTTPRequest request = standardRequest("POST", url, Json::serialize(payload));
    const HTTPResponse response = co_await exchange(std::move(request));
    co_return decodeResponse(decodeNote, response);
}
