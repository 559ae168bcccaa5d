/*
 * Carries a recording's audio through its whole life: registering an object, receiving its bytes,
 * finalizing it, and handing it out again. The API handlers identify a caller, whereas the storage
 * handlers go by the random token in the address. Objects in `state.audio` link the steps:
 * registration issues an upload token, storing fills in the upload, and finalizing issues the
 * export token that the redirect names. A new upload makes the object unfinalized again, so it
 * must be finalized once more before it can be exported.
 */
#include "standin/AudioRoutes.h"

#include "foundation/JsonCoding.h"
#include "standin/RouteHelpers.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// The code is pasted into the JSON without escaping, so it must hold no quotes or backslashes;
// "not_found" gives {"error":"not_found"}.
StandInAnswer refusal(int status, const char *error)
{
    return StandInAnswer::json(status, QByteArrayLiteral(R"({"error":")") + error + QByteArrayLiteral(R"("})"));
}

// Storage speaks XML, like the object stores whose signed addresses the back end hands out.
StandInAnswer storageRefusal(int status, const char *code)
{
    StandInAnswer answer;
    answer.status = status;
    answer.headers = {{"Content-Type", "application/xml"}};
    answer.body = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>") + code
        + QByteArrayLiteral("</Code></Error>");
    return answer;
}

// Used for both the redirect and the audio itself, so the two name the same file.
QByteArray contentDisposition(const QString &objectKey)
{
    return "attachment; filename=\"" + objectKey.toUtf8() + '"';
}

// --- registration ---------------------------------------------------------

StandInAnswer registerObject(const RecordedRequest &request, const QRegularExpressionMatch &match,
                             StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    QString objectKey;
    QString contentType;
    QString operationId;
    // The Json helpers report a missing or mistyped member by throwing, which becomes the same 400
    // as the checks below.
    try {
        const QJsonObject body = Json::requireObject(document.object(), "body");
        objectKey = Json::string(body, QLatin1StringView("objectKey"));
        contentType = Json::string(body, QLatin1StringView("contentType"));
        operationId = Json::string(body, QLatin1StringView("operationId"));
    } catch (const DecodingError &) {
        return refusal(400, "validation_error");
    }
    // The key names one object below the recording; it is a file name, not a path.
    if (!document.isObject() || objectKey.isEmpty() || objectKey.contains(u'/') || contentType.isEmpty()
        || operationId.isEmpty())
        return refusal(400, "validation_error");
    // The host the client used is needed for the absolute upload address. It is checked before any
    // object is created, so this refusal leaves nothing behind.
    const std::optional<QByteArray> host = request.header("Host");
    if (!host)
        return refusal(400, "validation_error");

    const QString recordingId = RouteHelpers::decodedCapture(match, 1);
    AudioState &audio = state.audio;
    // A retried upload registers with the same operation and gets the same object back.
    AudioState::Object *object = nullptr;
    // All three must match, so the same operation id under another recording or another owner
    // makes a separate object.
    for (AudioState::Object &candidate : audio.objects) {
        if (candidate.ownerId == caller->subject && candidate.recordingId == recordingId
            && candidate.operationId == operationId)
            object = &candidate;
    }
    if (!object) {
        AudioState::Object created;
        created.id = AudioState::newToken();
        created.ownerId = caller->subject;
        created.recordingId = recordingId;
        created.operationId = operationId;
        // `insert` copies `created` into the hash, so the pointer must be to the stored entry;
        // changes to the local one would be lost.
        object = &*audio.objects.insert(created.id, created);
    }
    // Runs for new and repeated registrations alike. The fresh token replaces the former one, so
    // after a retry only the latest upload address works, while the id stays the same.
    object->objectKey = objectKey;
    object->contentType = contentType;
    object->uploadToken = AudioState::newToken();

    QJsonObject answer{{QStringLiteral("id"), object->id}};
    // Without storage the object is still recorded and answered with 201, but with its id alone.
    if (audio.storageConfigured) {
        answer.insert(QStringLiteral("uploadUrl"), QStringLiteral("http://%1/storage/uploads/%2")
                                                       .arg(QString::fromLatin1(*host), object->uploadToken));
        // The storage checks both, so a client that drops or rewrites them fails there.
        answer.insert(QStringLiteral("uploadHeaders"), QJsonObject{{QStringLiteral("Content-Type"), contentType},
                                                                   {QStringLiteral("x-standin-object"), object->id}});
    }
    return StandInAnswer::json(201, Json::serialize(answer));
}

// --- storage --------------------------------------------------------------

StandInAnswer store(const RecordedRequest &request, const QRegularExpressionMatch &match, StandInState &state)
{
    const QString token = match.captured(1);
    AudioState::Object *object = nullptr;
    for (AudioState::Object &candidate : state.audio.objects) {
        // Seeded objects have no upload token, so an empty one must not match.
        if (!token.isEmpty() && candidate.uploadToken == token)
            object = &candidate;
    }
    if (!object)
        return storageRefusal(403, "AccessDenied");
    // A signed address is the only credential storage takes; a bearer token for the back
    // end has no business here.
    if (request.header("Authorization"))
        return storageRefusal(400, "InvalidArgument");
    // Both headers must equal the registered values byte for byte, and a missing header counts as
    // different. An object registered as "audio/mp4" refuses "audio/mpeg".
    if (request.header("x-standin-object") != object->id.toUtf8()
        || request.header("Content-Type") != object->contentType.toUtf8())
        return storageRefusal(403, "SignatureDoesNotMatch");
    if (!request.streamedBody)
        return storageRefusal(400, "IncompleteBody");

    // The latest upload replaces the former one completely. The old bytes are dropped first, since
    // a larger upload would otherwise be exported with the content of the smaller one before it.
    object->upload = request.streamedBody;
    object->data.reset();
    // The limit is inclusive: 8,388,608 bytes are kept, while one byte more leaves only length and
    // hash.
    if (request.streamedBody->length <= AudioState::keptUploadBytes)
        object->data = request.body;
    // Takes the object out of the export until it is finalized again, even if its former export
    // address is still known.
    object->finalized = false;
    StandInAnswer answer = StandInAnswer::empty(200);
    // The tag is the first 32 of the hash's 64 hex digits, in the quotes that an ETag requires.
    answer.headers = {{"ETag", '"' + request.streamedBody->sha256.toHex().left(32) + '"'}};
    return answer;
}

StandInAnswer finalizeObject(const RecordedRequest &request, const QRegularExpressionMatch &match,
                             StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const auto found = state.audio.objects.find(RouteHelpers::decodedCapture(match, 1));
    // Another owner's object gets the same answer as an unknown id.
    if (found == state.audio.objects.end() || found->ownerId != caller->subject)
        return refusal(404, "not_found");
    if (!found->upload)
        return refusal(409, "upload_incomplete");
    // Repeating the call changes nothing, so an export address already given out keeps working.
    // After a new upload the object gets a new token and a higher order: if A was finalized 1st
    // and B 2nd, finalizing A again gives it 3, and the export picks A over B.
    if (!found->finalized) {
        found->finalized = true;
        found->finalizedOrder = ++state.audio.finalizations;
        found->exportToken = AudioState::newToken();
    }
    // The size comes from the upload record, because the bytes themselves may not have been kept.
    return StandInAnswer::json(200, Json::serialize(QJsonObject{{QStringLiteral("id"), found->id},
                                                                {QStringLiteral("status"), QStringLiteral("finalized")},
                                                                {QStringLiteral("size"), found->upload->length}}));
}

// --- export ---------------------------------------------------------------

StandInAnswer exportedAudio(const AudioState::Object &object, const AudioState &audio)
{
    StandInAnswer answer = StandInAnswer::empty(200);
    answer.headers = {{"Content-Type", object.contentType.toUtf8()},
                      {"Content-Disposition", contentDisposition(object.objectKey)}};
    // Both callers make sure the bytes are there, so the empty fallback is not reached through
    // them.
    answer.body = object.data.value_or(QByteArray());
    // The pacing is read for each answer, so changing it affects the next export without touching
    // stored objects.
    answer.pieceBytes = audio.exportPieceBytes;
    answer.pieceInterval = audio.exportPieceInterval;
    return answer;
}

StandInAnswer exportRecording(const RecordedRequest &request, const QRegularExpressionMatch &match,
                              StandInState &state)
{
    const auto caller = RouteHelpers::caller(request, state);
    if (!caller)
        return RouteHelpers::unauthorized();
    const QUrlQuery query(QString::fromLatin1(request.query()));
    if (query.queryItemValue(QStringLiteral("format"), QUrl::FullyDecoded) != u"audio")
        return refusal(400, "unsupported_format");
    // Picks the newest finalized object of this caller, so unfinished uploads and other people's
    // audio both end in 404.
    const AudioState::Object *object = state.audio.exportable(caller->subject, RouteHelpers::decodedCapture(match, 1));
    if (!object)
        return refusal(404, "not_found");
    // The object exists and is finalized, but its upload was too large to keep, hence 503 and not
    // 404.
    if (!object->data)
        return refusal(503, "export_unavailable");
    if (!state.audio.exportRedirects)
        return exportedAudio(*object, state.audio);

    // The redirect already names the file, so a client that stops at it can tell the format.
    StandInAnswer answer = StandInAnswer::empty(302);
    // The address is relative, so the client resolves it against the host it asked. Its token was
    // issued by `finalizeObject` or by seeding.
    answer.headers = {{"Location", "/storage/exports/" + object->exportToken.toUtf8()},
                      {"Content-Disposition", contentDisposition(object->objectKey)}};
    return answer;
}

// Takes no caller: the token in the path is the only thing checked, so the client can follow the
// redirect without its bearer token.
StandInAnswer fetchExport(const QRegularExpressionMatch &match, const StandInState &state)
{
    const QString token = match.captured(1);
    for (const AudioState::Object &object : state.audio.objects) {
        // The token survives a new upload, so `finalized` has to be tested too, or the address
        // would serve bytes not yet finalized.
        if (object.finalized && object.data && !token.isEmpty() && object.exportToken == token)
            return exportedAudio(object, state.audio);
    }
    return storageRefusal(403, "AccessDenied");
}

} // namespace

void installAudioRoutes(StandInServer &server, StandInState &state)
{
    server.addRoute("POST", QRegularExpression(QStringLiteral("^/v1/recordings/([^/]+)/audio-objects$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                        return registerObject(request, match, state);
                    });
    // Upload tokens are 32 lowercase hex digits, which this pattern accepts. The size passed to
    // the route is the same limit `store` applies when it decides whether to keep the body.
    server.addStreamingRootRoute(
        "PUT", QRegularExpression(QStringLiteral("^/storage/uploads/([0-9a-f]+)$")),
        [&state](const RecordedRequest &request, const QRegularExpressionMatch &match) {
            return store(request, match, state);
        },
        AudioState::keptUploadBytes);
    server.addRoute("POST", QRegularExpression(QStringLiteral("^/v1/audio-objects/([^/]+)/finalize$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                        return finalizeObject(request, match, state);
                    });
    server.addRoute("GET", QRegularExpression(QStringLiteral("^/v1/recordings/([^/]+)/export$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                        return exportRecording(request, match, state);
                    });
    // Registered as a root route like the upload, since storage addresses lie outside "/v1".
    server.addRootRoute("GET", QRegularExpression(QStringLiteral("^/storage/exports/([0-9a-f]+)$")),
                        [&state](const RecordedRequest &, const QRegularExpressionMatch &match) {
                            return fetchExport(match, state);
                        });
}
