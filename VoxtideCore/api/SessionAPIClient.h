#pragma once

#include "api/HTTPSession.h"
#include "api/LibraryCapabilityProbe.h"
#include "api/RecordingInsightsFetchResult.h"
#include "api/ResolvedNoteContext.h"
#include "foundation/JsonCoding.h"
#include "model/AcademicSubject.h"
#include "model/APIClientError.h"
#include "model/AudioInputKind.h"
#include "model/CreatedRealtimeSession.h"
#include "model/EmailPreferences.h"
#include "model/EmailPreferencesUpdate.h"
#include "model/LanguageCode.h"
#include "model/LibraryContainerKind.h"
#include "model/LibraryDestination.h"
#include "model/LibraryPurgeOutcome.h"
#include "model/LiveOutline.h"
#include "model/Note.h"
#include "model/NoteMutation.h"
#include "model/NoteSyncPullResponse.h"
#include "model/NoteSyncPushResponse.h"
#include "model/RemoteAiMessageTurn.h"
#include "model/RemoteCourseSpace.h"
#include "model/RemoteGlossaryMetadata.h"
#include "model/RemoteGroupRestoreResult.h"
#include "model/RemoteNoteHistoryEntry.h"
#include "model/RemoteRecording.h"
#include "model/RemoteRecordingDeleteResult.h"
#include "model/RemoteRecordingInsightJob.h"
#include "model/RemoteTrashedContainer.h"
#include "model/RemoteTrashGroupResult.h"
#include "model/SupportChatIdentity.h"
#include "model/TranscriptSegment.h"

#include <QJsonArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

#include <QCoroTask>

// The REST client of the back end: a small value that knows where the back end is,
// who is asking and which HTTP session carries the requests. Copy it freely; it
// keeps no cache, no retry queue and no token refresh. Whoever holds one replaces
// the token (or the whole value) when the sign-in changes.
//
// Every endpoint builds the standard request, applies the common headers, sends it,
// then validates and decodes the answer. Failures are APIClientError, except the
// transport's own errors (TransportError), which pass through unchanged.
struct SessionAPIClient
{
    QUrl baseURL;
    std::optional<QString> userID;
    std::optional<QString> accessToken;
    HTTPSession session;
    // Told the bearer token of every request the back end refused with HTTP 401, on the
    // thread that sent it (a long listing's is the network thread), so that whoever holds
    // the sign-in learns that the token no longer counts. None: nobody is told.
    std::function<void(const QString &token)> onAccessTokenRefused = {};

    // --- the request pipeline -------------------------------------------------

    // "X-Client", "X-Client-Version", then "Authorization: Bearer <token>" and
    // "x-user-id" when present (an empty value is still sent).
    void applyCommonHeaders(QNetworkRequest &request) const;

    // A non-empty access token, or else a non-empty user id. Expiry is not looked at.
    [[nodiscard]] bool hasCredentials() const;

    // `path` is a literal such as "v1/sessions"; each identifier becomes one
    // percent-encoded path segment after it, so an identifier can never reach
    // another path. Empty and dot-segment identifiers are refused (invalidResponse).
    [[nodiscard]] QUrl endpointURL(QStringView path, const QStringList &identifiers = {}) const;

    // The request with its 60 s timeout, content type (only with a body) and the
    // common headers.
    [[nodiscard]] HTTPRequest standardRequest(QByteArray method, const QUrl &url,
                                              std::optional<QByteArray> jsonBody = std::nullopt) const;

    // Throws APIClientError for anything but a 2xx HTTP answer, and shows every
    // failed status to the update gate first.
    static void validate(const HTTPResponse &response);

    // A refusal body as text: its UTF-8 reading, or `fallback` when it is not UTF-8.
    [[nodiscard]] static QString refusalText(const QByteArray &body, const QString &fallback);
    // Whether the answer was served as an HTML page (text/html or XHTML), whatever its body.
    [[nodiscard]] static bool isWebPage(const HTTPResponse &response);

    // Validates, then decodes the body with `decode` (QJsonValue -> T). Any decoding
    // failure is invalidResponse; nothing of a partly decoded body escapes.
    template <typename Decode>
    [[nodiscard]] static auto decodeResponse(Decode decode, const HTTPResponse &response)
    {
        validate(response);
        try {
            return decode(Json::parse(response.body));
        } catch (const DecodingError &) {
            throw APIClientError::invalidResponse();
        }
    }

    // Every request to the back end goes out here: through the session, and a 401 answer
    // to a request that carried a bearer token is told to onAccessTokenRefused. The answer
    // is not validated. The client need not outlive the wait.
    [[nodiscard]] QCoro::Task<HTTPResponse> exchange(HTTPRequest request) const;

    // Sends a request built by standardRequest and validates the answer; for
    // endpoints that return nothing.
    [[nodiscard]] QCoro::Task<HTTPResponse> send(HTTPRequest request) const;

    // --- note sync and notes --------------------------------------------------

    // POST v1/sync/push with {"mutations":[...]} in the given order, dates as ISO 8601.
    // The sync coordinator pushes one mutation at a time and reads applied notes and
    // conflicts from the answer itself.
    [[nodiscard]] QCoro::Task<NoteSyncPushResponse> pushNoteMutations(std::vector<NoteMutation> mutations) const;

    // GET v1/sync/pull with "cursor" (when given, even empty) then "limit". One page;
    // the next cursor is the answer's own field. A limit outside 1...500 is refused
    // without a request (invalidResponse).
    [[nodiscard]] QCoro::Task<NoteSyncPullResponse> pullNoteChanges(std::optional<QString> cursor, int limit) const;

    // The note instances of the cursor pager.
    [[nodiscard]] QCoro::Task<std::vector<Note>> fetchAllNotePages(QUrl url, int limit) const;
    [[nodiscard]] QCoro::Task<std::vector<RemoteNoteHistoryEntry>> fetchAllNoteHistoryPages(QUrl url, int limit) const;

    // Every page (100 a page) of v1/recordings/{id}/notes, v1/notes/trash and
    // v1/notes/{id}/revisions, in the order received.
    [[nodiscard]] QCoro::Task<std::vector<Note>> listRecordingNotes(QString recordingID) const;
    [[nodiscard]] QCoro::Task<std::vector<Note>> listTrashedNotes() const;
    [[nodiscard]] QCoro::Task<std::vector<RemoteNoteHistoryEntry>> listNoteRevisions(QString noteID) const;

    // POST v1/notes/{id}/restore: "{}" without a course space (a notebook alone is
    // ignored), else the destination. An empty course space id, or an empty notebook
    // id beside one, is refused without a request (invalidResponse).
    [[nodiscard]] QCoro::Task<Note> restoreNote(QString id, std::optional<QString> courseSpaceID,
                                                std::optional<QString> notebookID) const;

    // POST v1/notes/{id}/restore-revision with {"revision", "courseSpaceId"?,
    // "notebookId"?}; the notebook is sent only beside a course space. A revision
    // below 1 or a destination as refused by restoreNote sends nothing.
    [[nodiscard]] QCoro::Task<Note> restoreNoteRevision(QString noteID, qint64 revision,
                                                        std::optional<QString> courseSpaceID,
                                                        std::optional<QString> notebookID) const;

    // DELETE v1/notes/{id}/permanent with the body "{}"; any 2xx is success.
    [[nodiscard]] QCoro::Task<void> purgeNote(QString id) const;

    // --- cloud audio ----------------------------------------------------------

    // Moves a recording's audio file to cloud storage in three steps, the first failure
    // ending the operation: register an audio object (POST v1/recordings/{id}/audio-objects),
    // PUT the file, streamed from disk, to the upload address the registration returned,
    // with its headers and none of ours, then finalise the object
    // (POST v1/audio-objects/{id}/finalize). Nothing is retried or undone; the outbox
    // repeats the whole operation with the same `operationID`.
    //
    // A registration answer that does not decode throws the DecodingError itself. An
    // answer without an upload address is httpStatus 503 "Cloud audio upload is not
    // configured"; one whose address is neither https nor http on this machine is
    // httpStatus 503 "Cloud audio upload address is not allowed", and one whose headers
    // could not go on the wire as sent (a name that is not a token, a line break in a
    // value) is httpStatus 503 "Cloud audio upload headers are not allowed". In these
    // cases nothing is sent to storage. A storage refusal is httpStatus with its status
    // and "Cloud audio upload failed", and the storage's redirects are not followed. A
    // transport failure of the upload is the TransportError with its code, in words that
    // never repeat the upload address (a signed address is a credential).
    // A `fileURL` that is not a local file is refused before anything is sent
    // (invalidResponse).
    [[nodiscard]] QCoro::Task<void> uploadRecordingAudio(QString recordingID, QUrl fileURL, QString contentType,
                                                         QString operationID) const;

    // --- transcript segments --------------------------------------------------

    // Sends the final segments, in the given order, to
    // POST v1/sessions/{id}/transcript-segments/reconcile in batches of at most 500,
    // each only after the previous one was accepted; the first refusal ends it. No final
    // segment, no request.
    [[nodiscard]] QCoro::Task<void> reconcileTranscriptSegments(QString sessionID,
                                                                std::vector<TranscriptSegment> segments) const;

    // GET v1/sessions/{id}/transcript-segments, in the server's order. A segment in a
    // language we do not know, or with a text longer than any caption's (16 Ki UTF-16
    // code units), is dropped; any other bad element fails the whole answer.
    [[nodiscard]] QCoro::Task<std::vector<TranscriptSegment>> fetchTranscriptSegments(QString sessionID) const;

    // --- audio export ---------------------------------------------------------

    // GET v1/recordings/{id}/export?format=audio, redirects followed (credentials never to
    // another origin). The audio goes to `sink` as it arrives, never whole into memory (an
    // hour of audio is tens of megabytes, a long one gigabytes); the result is the answer's
    // "Content-Type", nullopt without one. `progress`, when given, hears how much of the
    // audio has arrived (see HTTPSession::DownloadProgress). A refusal throws as validate()
    // does, without reaching the sink.
    [[nodiscard]] QCoro::Task<std::optional<QString>>
    downloadRecordingAudio(QString id, HTTPSession::BodySink sink, HTTPSession::DownloadProgress progress = {}) const;

    // The lower-case file extension the export would have, read from the response head
    // alone (the transfer is cancelled there), or nullopt when the head does not tell.
    // Redirects are not followed: a 3xx head is read as it is. A status outside
    // 200...399 is httpStatus with "Request failed" and is not shown to the update gate.
    [[nodiscard]] QCoro::Task<std::optional<QString>> probeRecordingAudioExtension(QString id) const;

    // The extension the probe reads from a response head's "Content-Disposition"
    // (first) and "Content-Type" (2xx only).
    [[nodiscard]] static std::optional<QString> exportedAudioExtension(const HTTPResponse &head);

    // --- live sessions --------------------------------------------------------

    // POST v1/sessions. Biology and chemistry are asked for as the combined subject;
    // empty course space and notebook identifiers are left out. The answer is read by
    // decodeCreatedSession.
    [[nodiscard]] QCoro::Task<CreatedRealtimeSession>
    createSession(LanguageCode sourceLanguage, QList<LanguageCode> targetLanguages, AudioInputKind inputKind,
                  AcademicSubject subject, bool recording, std::optional<QString> courseSpaceID,
                  std::optional<QString> notebookID, bool enhancedTranslation) const;

    // POST v1/sessions/{id}/resume, no body: a new ticket for the same session.
    [[nodiscard]] QCoro::Task<CreatedRealtimeSession> resumeSession(QString id) const;

    // DELETE v1/sessions/{id}.
    [[nodiscard]] QCoro::Task<void> endSession(QString id) const;

    // GET v1/glossaries.
    [[nodiscard]] QCoro::Task<RemoteGlossaryMetadata> fetchGlossaries() const;

    // Validates, then reads the session grant. Unlike decodeResponse, a body that does
    // not read lets the DecodingError through. Target languages this client does not
    // know are dropped; none left is noAcceptedTargets. An expiry that does not parse
    // is left out rather than failing the grant.
    [[nodiscard]] static CreatedRealtimeSession decodeCreatedSession(const HTTPResponse &response);

    // --- account --------------------------------------------------------------

    // GET v1/account/email-preferences, never from a cache. A 404 is "no settings"
    // (nullopt) and is not shown to the update gate. Needs credentials.
    [[nodiscard]] QCoro::Task<std::optional<EmailPreferences>> fetchEmailPreferences() const;

    // PUT v1/account/email-preferences; here a 404 is an ordinary failure. Needs
    // credentials.
    [[nodiscard]] QCoro::Task<EmailPreferences> updateEmailPreferences(EmailPreferencesUpdate update) const;

    // POST v1/support/chat-identity with the body "{}", never from a cache. Never
    // throws: no credentials, a transport failure, a refusal (still shown to the
    // update gate) or an unreadable answer all give nullopt.
    [[nodiscard]] QCoro::Task<std::optional<SupportChatIdentity>> fetchSupportChatIdentity() const;

    // DELETE v1/account with {"confirmation":"DELETE"}; nothing else can be sent.
    // Needs credentials.
    [[nodiscard]] QCoro::Task<void> deleteAccount() const;

    // --- insights and assistant -----------------------------------------------

    // GET v1/recordings/{id}/insights. A 404 means no job yet; its body may say why.
    [[nodiscard]] QCoro::Task<RecordingInsightsFetchResult> fetchRecordingInsights(QString recordingID) const;

    // POST v1/recordings/{id}/insights with the trimmed language and the template as
    // given. A 404 is an error here.
    [[nodiscard]] QCoro::Task<RemoteRecordingInsightJob> requestRecordingInsights(QString recordingID, QString language,
                                                                                  QString templateName) const;

    // GET v1/recordings/{id}/outline[?language=…]; nullopt when the server has none (404).
    [[nodiscard]] QCoro::Task<std::optional<LiveOutline>> fetchRecordingOutline(QString recordingID,
                                                                                std::optional<QString> language) const;

    // GET v1/recordings/{id}/ai-messages; a 404 is an empty conversation.
    [[nodiscard]] QCoro::Task<std::vector<RemoteAiMessageTurn>> listAIMessages(QString recordingID) const;

    // POST v1/recordings/{id}/ai-messages with the trimmed question (1 to 2,000
    // user-perceived characters) and client request id (1 to 128).
    [[nodiscard]] QCoro::Task<RemoteAiMessageTurn> askAIQuestion(QString recordingID, QString question,
                                                                 QString clientRequestID) const;

    // The language trimmed of white space and line breaks, when it then has 2 to 32
    // user-perceived characters; otherwise throws invalidResponse.
    [[nodiscard]] static QString validatedOutlineLanguage(const QString &language);
    // --- paging ---------------------------------------------------------------

    // How a listing says it has no further page. Most listings end on an absent or
    // empty "X-Next-Cursor"; the recording listing ends only on an absent one and
    // sends an empty cursor back like any other.
    enum class PagingEnd {
        absentOrEmptyCursor,
        absentCursor,
    };

    // Walks a cursor-paged listing to its end: GET `url` with "limit" (then "cursor"
    // once there is one), strictly one page after another, each page a JSON array
    // handed to `onPage` (which throws DecodingError for a page it cannot read). A
    // cursor the server repeats within the run, or a page that does not decode, is
    // invalidResponse; any failure discards the whole run.
    [[nodiscard]] QCoro::Task<void> walkPages(QUrl url, int limit, PagingEnd end,
                                              std::function<void(const QJsonArray &)> onPage) const;
    // The same walk handing each page's body over unread, for a listing that decodes its
    // pages elsewhere (off the main thread).
    [[nodiscard]] QCoro::Task<void> walkPageBodies(QUrl url, int limit, PagingEnd end,
                                                   std::function<void(QByteArray)> onBody) const;
    // Every page's body of the walk, in order. A session that follows its thread walks
    // on the network thread, so a listing of a hundred pages costs the caller's thread two
    // hand-overs instead of a hundred replies.
    [[nodiscard]] QCoro::Task<QList<QByteArray>> collectPageBodies(QUrl url, int limit, PagingEnd end) const;

    // Reads "X-Next-Cursor" of a page: nullopt when the listing is complete, else the
    // cursor of the next page, which joins `seenCursors`. A cursor already seen is
    // invalidResponse. Cursors are opaque bytes, kept and compared as received. Note
    // that Qt's HTTP stack (6.4) drops a header whose value is empty, so over the wire
    // an empty cursor arrives as an absent one.
    [[nodiscard]] static std::optional<QByteArray> advanceCursor(const HTTPResponse &response, PagingEnd end,
                                                                 QSet<QByteArray> &seenCursors);

    // The page request: `url` with its query replaced by "limit" then, when given,
    // "cursor", both percent-encoded as query values, the cursor byte for byte.
    // invalidBaseURL when no URL forms.
    [[nodiscard]] static QUrl pageURL(const QUrl &url, int limit, const std::optional<QByteArray> &cursor);

    // Every record of every page, in the order received. `decode` reads one element
    // and throws DecodingError; one element it rejects fails the whole run.
    template <typename T>
    [[nodiscard]] QCoro::Task<std::vector<T>> fetchAllPages(QUrl url, int limit,
                                                            std::function<T(const QJsonValue &)> decode) const
    {
        std::vector<T> collected;
        co_await walkPages(std::move(url), limit, PagingEnd::absentOrEmptyCursor,
                           [&collected, &decode](const QJsonArray &page) {
                               // No reserve per page: growing to the exact size each time
                               // would copy everything collected so far on every page.
                               for (const QJsonValue &element : page)
                                   collected.push_back(decode(element));
                           });
        co_return collected;
    }

    [[nodiscard]] QCoro::Task<std::vector<RemoteRecording>> fetchAllRecordingPages(QUrl url, int limit) const;

    // The signed-in user's cloud recordings ("v1/recordings", pages of 100): each id
    // once (the first copy received wins) and newest first.
    [[nodiscard]] QCoro::Task<std::vector<RemoteRecording>> listRecordings() const;

    // Keeps the first record of each id in the given order, then sorts newest
    // `createdAt` first, the greater id first among equal instants. O(n log n).
    [[nodiscard]] static std::vector<RemoteRecording> newestFirstUnique(std::vector<RemoteRecording> records);

    // --- recordings -----------------------------------------------------------

    // The library exchange: the standard request for `method` and `url`, sent without
    // judging the status, which the library endpoints map themselves. Only an answer
    // that is not HTTP fails (invalidResponse); transport errors pass through.
    [[nodiscard]] QCoro::Task<HTTPResponse> sendLibraryRequest(QByteArray method, QUrl url,
                                                               std::optional<QByteArray> body = std::nullopt) const;

    // The answer to a permanent deletion: a failed status throws as validate() does;
    // 202 is inProgress; any other 2xx is purged, already purged only when the body
    // says "alreadyPurged": true.
    [[nodiscard]] static LibraryPurgeOutcome libraryPurgeOutcome(const HTTPResponse &response);

    // The two bytes "{}", for requests that take a body but have nothing to say.
    [[nodiscard]] static const QByteArray &emptyJSONObjectBody();

    // The body of a restore: "{}" without a course space (whatever the notebook holds),
    // else {"courseSpaceId", "notebookId" when given}. A destination that breaks the
    // destination rule is invalidResponse.
    [[nodiscard]] static QByteArray libraryRestoreBody(const std::optional<QString> &courseSpaceID,
                                                       const std::optional<QString> &notebookID);

    // The destination rule alone: without a course space anything passes; with one,
    // it and a given notebook must not be empty. invalidResponse otherwise.
    static void validateOptionalDestination(const std::optional<QString> &courseSpaceID,
                                            const std::optional<QString> &notebookID);

    // GET v1/recordings/{id}.
    [[nodiscard]] QCoro::Task<RemoteRecording> fetchRecording(QString id) const;
    // PATCH v1/recordings/{id} with {"title"}, the title sent as given.
    [[nodiscard]] QCoro::Task<RemoteRecording> renameRecording(QString id, QString title) const;
    // PATCH v1/recordings/{id} with "courseSpaceId" and "notebookId", either null
    // when absent. A notebook needs a course space; given ids must not be empty.
    [[nodiscard]] QCoro::Task<RemoteRecording> moveRecording(QString id, std::optional<QString> courseSpaceID,
                                                             std::optional<QString> notebookID) const;
    // DELETE v1/recordings/{id}. Needs credentials: without them, or with an empty
    // id, it refuses locally with 401 "Sign in to delete a cloud recording".
    [[nodiscard]] QCoro::Task<RecordingDeleteOutcome> deleteRecording(QString id) const;
    // POST v1/recordings/{id}/restore; no record when the answer's body does not read.
    [[nodiscard]] QCoro::Task<std::optional<RemoteRecording>> restoreRecording(
        QString id, std::optional<LibraryDestination> destination) const;
    // DELETE v1/recordings/{id}/permanent with "{}".
    [[nodiscard]] QCoro::Task<LibraryPurgeOutcome> purgeRecording(QString id) const;
    // Every page of "v1/recordings/trash", in the order received.
    [[nodiscard]] QCoro::Task<std::vector<RemoteRecording>> listTrashedRecordings() const;

    // GET {path}?limit=1: 200 supported, 404 unsupported, anything else (a transport
    // failure included) failed. Never throws and never tells the update gate.
    [[nodiscard]] QCoro::Task<LibraryCapabilityProbe> probeLibraryCapability(QString path) const;
    [[nodiscard]] QCoro::Task<LibraryCapabilityProbe> probeRecordingTrash() const;
    [[nodiscard]] QCoro::Task<LibraryCapabilityProbe> probeCourseSpaceTrash() const;
    [[nodiscard]] QCoro::Task<bool> supportsRecordingTrash() const;
    [[nodiscard]] QCoro::Task<bool> supportsCourseSpaceTrash() const;

    // --- course spaces and notebooks -----------------------------------------

    // GET v1/course-spaces, in the server's order.
    [[nodiscard]] QCoro::Task<std::vector<RemoteCourseSpace>> listCourseSpaces() const;
    // POST v1/course-spaces with the name trimmed (empty: refused locally) and the
    // description as given.
    [[nodiscard]] QCoro::Task<RemoteCourseSpace> createCourseSpace(QString name,
                                                                   std::optional<QString> description = std::nullopt) const;
    // GET v1/course-spaces/{id}/notebooks, in the server's order.
    [[nodiscard]] QCoro::Task<std::vector<RemoteNotebook>> listNotebooks(QString courseSpaceID) const;
    // POST v1/notebooks; the name trimmed, the course space id and description as given.
    [[nodiscard]] QCoro::Task<RemoteNotebook> createNotebook(QString name, QString courseSpaceID,
                                                             std::optional<QString> description = std::nullopt) const;
    // PATCH the container with {"name"}: trimmed, 1 to 200 UTF-16 units.
    [[nodiscard]] QCoro::Task<RemoteCourseSpace> renameCourseSpace(QString id, QString name) const;
    [[nodiscard]] QCoro::Task<RemoteNotebook> renameNotebook(QString id, QString name) const;
    // DELETE the container (no body): it goes to Recently Deleted with what it holds.
    [[nodiscard]] QCoro::Task<RemoteTrashGroupResult> trashContainer(LibraryContainerKind kind, QString id) const;
    // POST {container}/restore with "{}"; a 2xx body that does not read is "not already restored".
    [[nodiscard]] QCoro::Task<RemoteGroupRestoreResult> restoreContainer(LibraryContainerKind kind, QString id) const;
    // DELETE {container}/permanent with "{}".
    [[nodiscard]] QCoro::Task<LibraryPurgeOutcome> purgeContainer(LibraryContainerKind kind, QString id) const;
    // Every page of "v1/course-spaces/trash": trashed course spaces and notebooks alike.
    [[nodiscard]] QCoro::Task<std::vector<RemoteTrashedContainer>> listTrashedContainers() const;
    [[nodiscard]] QCoro::Task<std::vector<RemoteTrashedContainer>> fetchAllTrashedContainerPages(QUrl url,
                                                                                                 int limit) const;

    // Finds the course space and then the notebook whose names match (ignoring case
    // and diacritics, first match in the server's order), creating what is missing.
    // Not atomic: a course space created before a later step fails stays.
    [[nodiscard]] QCoro::Task<ResolvedNoteContext> resolveNoteContext(QString courseName, QString notebookName) const;

    // v1/course-spaces/{id} or v1/notebooks/{id}; an empty id is invalidResponse.
    [[nodiscard]] QUrl containerURL(LibraryContainerKind kind, const QString &id,
                                    const QStringList &trailingSegments = {}) const;
};
