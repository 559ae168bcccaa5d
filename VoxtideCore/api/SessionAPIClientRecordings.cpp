/*
 * Carries the recording calls of SessionAPIClient, with the library helpers for restore bodies,
 * purge outcomes and capability probes. Calls on a single recording go through sendLibraryRequest,
 * then either decode a recording or read status and body into an outcome. The trash listing goes
 * to the shared pager, while the probes use the session directly and report a failed request as a
 * value. deleteRecording may report a move to the trash; purgeRecording addresses the permanent
 * path.
 */
#include "api/SessionAPIClient.h"

#include <QJsonObject>

namespace {

constexpr QStringView recordingsPath = u"v1/recordings";

RemoteRecording decodeRecording(const HTTPResponse &response)
{
    return SessionAPIClient::decodeResponse([](const QJsonValue &value) { return RemoteRecording::fromJson(value); },
                                            response);
}

} // namespace

QCoro::Task<HTTPResponse> SessionAPIClient::sendLibraryRequest(QByteArray method, QUrl url,
                                                               std::optional<QByteArray> body) const
{
    HTTPResponse response = co_await exchange(standardRequest(std::move(method), url, std::move(body)));
    // statusCode is optional, and an empty one simply compares unequal to 202. Turning it away
    // here keeps the callers' status checks from running on a missing status.
    if (!response.statusCode)
        throw APIClientError::invalidResponse();
    co_return response;
}

LibraryPurgeOutcome SessionAPIClient::libraryPurgeOutcome(const HTTPResponse &response)
{
    // Has to come first: below, every status other than 202 is read as purged, so a failure must
    // already have thrown.
    validate(response);
    if (response.statusCode == 202)
        return LibraryPurgeOutcome::inProgress();
    // Only JSON true counts; a body that does not read says nothing more than "purged".
    const std::optional<QJsonObject> body = Json::parseObject(response.body);
    // A missing key gives an undefined value, which is unequal to true, so {} yields
    // purged(false).
    return LibraryPurgeOutcome::purged(body && body->value(QLatin1StringView("alreadyPurged")) == QJsonValue(true));
}

const QByteArray &SessionAPIClient::emptyJSONObjectBody()
{
    // Built once on first use and kept until the program exits, so the returned reference stays
    // valid for callers.
    static const QByteArray body = QByteArrayLiteral("{}");
    return body;
}

void SessionAPIClient::validateOptionalDestination(const std::optional<QString> &courseSpaceID,
                                                   const std::optional<QString> &notebookID)
{
    // Without a course space the notebook is not looked at, even if empty, because the restore
    // bodies leave it out in that case. With "c1" as the course space, no notebook passes and an
    // empty one throws.
    if (!courseSpaceID)
        return;
    if (courseSpaceID->isEmpty() || (notebookID && notebookID->isEmpty()))
        throw APIClientError::invalidResponse();
}

QByteArray SessionAPIClient::libraryRestoreBody(const std::optional<QString> &courseSpaceID,
                                                const std::optional<QString> &notebookID)
{
    // Leaving out the course space gives {} even when a notebook was passed; "c1" with "n1" gives
    // both members.
    if (!courseSpaceID)
        return emptyJSONObjectBody();
    validateOptionalDestination(courseSpaceID, notebookID);
    QJsonObject body{{QStringLiteral("courseSpaceId"), *courseSpaceID}};
    Json::insertIfPresent(body, QLatin1StringView("notebookId"), notebookID);
    return Json::serialize(body);
}

QCoro::Task<RemoteRecording> SessionAPIClient::fetchRecording(QString id) const
{
    const QUrl url = endpointURL(recordingsPath, {id});
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("GET"), url);
    co_return decodeRecording(response);
}

QCoro::Task<RemoteRecording> SessionAPIClient::renameRecording(QString id, QString title) const
{
    const QUrl url = endpointURL(recordingsPath, {id});
    const QByteArray body = Json::serialize(QJsonObject{{QStringLiteral("title"), title}});
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("PATCH"), url, body);
    co_return decodeRecording(response);
}

QCoro::Task<RemoteRecording> SessionAPIClient::moveRecording(QString id, std::optional<QString> courseSpaceID,
                                                             std::optional<QString> notebookID) const
{
    // Stricter than validateOptionalDestination, which lets a notebook without a course space
    // pass. This call sends both members, so such a pair would reach the server as a null course
    // space with a notebook set.
    if (id.isEmpty() || (courseSpaceID && courseSpaceID->isEmpty()) || (notebookID && !courseSpaceID)
        || (notebookID && notebookID->isEmpty()))
        throw APIClientError::invalidResponse();
    const QUrl url = endpointURL(recordingsPath, {id});

    // Both members always travel; null means "not in one".
    const auto orNull = [](const std::optional<QString> &value) { return value ? QJsonValue(*value) : QJsonValue(); };
    // A default QJsonValue is null, not undefined; an undefined one would be dropped from the
    // object. Moving to "c1" without a notebook sends {"courseSpaceId":"c1","notebookId":null},
    // and leaving out both arguments sends two nulls.
    const QByteArray body = Json::serialize(QJsonObject{{QStringLiteral("courseSpaceId"), orNull(courseSpaceID)},
                                                        {QStringLiteral("notebookId"), orNull(notebookID)}});
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("PATCH"), url, body);
    co_return decodeRecording(response);
}

QCoro::Task<RecordingDeleteOutcome> SessionAPIClient::deleteRecording(QString id) const
{
    // Answered locally: an empty id or missing credentials gives the same kind of error as a 401
    // from the server, without a request.
    if (id.isEmpty() || !hasCredentials())
        throw APIClientError::httpStatus(401, QStringLiteral("Sign in to delete a cloud recording"));
    const QUrl url = endpointURL(recordingsPath, {id});
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("DELETE"), url);
    validate(response);
    // Decided on the status alone, before the body is read.
    if (response.statusCode == 202)
        co_return RecordingDeleteOutcome::purgeInProgress();
    try {
        RemoteRecordingDeleteResult result = RemoteRecordingDeleteResult::fromJson(Json::parse(response.body));
        // Only an explicit true means the recording can be found in the trash. Any other readable
        // answer falls through to permanentlyDeleted, just as an unreadable one does.
        if (result.trashed == true)
            co_return RecordingDeleteOutcome::trashed(std::move(result));
    } catch (const DecodingError &) {
        // An answer without a readable body still confirms the deletion.
    }
    co_return RecordingDeleteOutcome::permanentlyDeleted();
}

QCoro::Task<std::optional<RemoteRecording>>
SessionAPIClient::restoreRecording(QString id, std::optional<LibraryDestination> destination) const
{
    if (id.isEmpty())
        throw APIClientError::invalidResponse();
    const QByteArray body = destination ? libraryRestoreBody(destination->courseSpaceID, destination->notebookID)
                                        : libraryRestoreBody(std::nullopt, std::nullopt);
    const QUrl url = endpointURL(u"v1/recordings", {id, QStringLiteral("restore")});
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("POST"), url, body);
    validate(response);
    try {
        co_return RemoteRecording::fromJson(Json::parse(response.body));
    } catch (const DecodingError &) {
        // An empty result means the response passed validate but held no readable recording.
        // Callers must not take it for a failed restore, which throws instead.
        co_return std::nullopt;
    }
}

QCoro::Task<LibraryPurgeOutcome> SessionAPIClient::purgeRecording(QString id) const
{
    if (id.isEmpty())
        throw APIClientError::invalidResponse();
    const QUrl url = endpointURL(recordingsPath, {id, QStringLiteral("permanent")});
    const HTTPResponse response = co_await sendLibraryRequest(QByteArrayLiteral("DELETE"), url, emptyJSONObjectBody());
    co_return libraryPurgeOutcome(response);
}

QCoro::Task<std::vector<RemoteRecording>> SessionAPIClient::listTrashedRecordings() const
{
    return fetchAllRecordingPages(endpointURL(u"v1/recordings/trash"), 100);
}

// Tells "not offered" from "could not find out": a request that cannot be built or a transport
// error gives failed, not unsupported.
QCoro::Task<LibraryCapabilityProbe> SessionAPIClient::probeLibraryCapability(QString path) const
{
    HTTPRequest request;
    try {
        // Asks for the first page with limit=1, since only the status is used and the body is
        // never read.
        request = standardRequest("GET", pageURL(endpointURL(path), 1, std::nullopt));
    } catch (const APIClientError &) {
        co_return LibraryCapabilityProbe::failed;
    }
    // The copy lives in the coroutine frame, so the wait does not depend on this client still
    // existing.
    const HTTPSession carrier = session;

    std::optional<int> status;
    try {
        status = (co_await carrier.data(std::move(request))).statusCode;
    } catch (const TransportError &) {
        co_return LibraryCapabilityProbe::failed;
    }
    if (status == 200)
        co_return LibraryCapabilityProbe::supported;
    // Only a 404 counts as unsupported. A missing status equals neither number and ends as failed,
    // as does a 401 or a 500.
    if (status == 404)
        co_return LibraryCapabilityProbe::unsupported;
    co_return LibraryCapabilityProbe::failed;
}

QCoro::Task<LibraryCapabilityProbe> SessionAPIClient::probeRecordingTrash() const
{
    return probeLibraryCapability(QStringLiteral("v1/recordings/trash"));
}

QCoro::Task<LibraryCapabilityProbe> SessionAPIClient::probeCourseSpaceTrash() const
{
    return probeLibraryCapability(QStringLiteral("v1/course-spaces/trash"));
}

// Folds unsupported and failed into false; a caller that must tell them apart, for instance to try
// again later, needs probeRecordingTrash.
QCoro::Task<bool> SessionAPIClient::supportsRecordingTrash() const
{
    // co_await binds tighter than ==, so the awaited result is compared, not the task.
    co_return co_await probeRecordingTrash() == LibraryCapabilityProbe::supported;
}

QCoro::Task<bool> SessionAPIClient::supportsCourseSpaceTrash() const
{
    co_return co_await probeCourseSpaceTrash() == LibraryCapabilityProbe::supported;
}
