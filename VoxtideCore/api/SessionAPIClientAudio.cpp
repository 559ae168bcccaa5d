#include "api/ClientUpdateGate.h"
#include "api/SessionAPIClient.h"
#include "model/AudioFileExtension.h"
#include "model/URLPolicy.h"

#include <QUrlQuery>

#include <algorithm>

namespace {

const QString uploadFailedText = QStringLiteral("Cloud audio upload failed");

// The registration answer: the object to finalise, and where and how to send the bytes.
struct CloudAudioObject
{
    QString id;
    std::optional<QUrl> uploadURL;
    std::optional<QList<std::pair<QString, QString>>> uploadHeaders;

    // Throws DecodingError, which reaches the caller as it is.
    static CloudAudioObject fromJson(const QJsonValue &value)
    {
        const QJsonObject object = Json::requireObject(value, "audio object");
        CloudAudioObject decoded;
        decoded.id = Json::string(object, QLatin1StringView("id"));
        if (const auto address = Json::optionalString(object, QLatin1StringView("uploadUrl"))) {
            const QUrl url(*address, QUrl::StrictMode);
            if (address->isEmpty() || !url.isValid())
                throw DecodingError("uploadUrl is not a URL");
            decoded.uploadURL = url;
        }
        if (!Json::isAbsent(object, QLatin1StringView("uploadHeaders"))) {
            const QJsonObject headers = Json::object(object, QLatin1StringView("uploadHeaders"));
            QList<std::pair<QString, QString>> pairs;
            for (auto it = headers.begin(); it != headers.end(); ++it)
                pairs.append({it.key(), Json::toString(it.value(), "uploadHeaders value")});
            decoded.uploadHeaders = std::move(pairs);
        }
        return decoded;
    }
};

bool isTokenCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// A header the storage asked for that could not be put on the wire as one field: a
// name that is not an HTTP token, or a value with a line break or other control
// character, which would smuggle further headers into the request.
bool isSafeHeader(const QByteArray &name, const QByteArray &value)
{
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isTokenCharacter))
        return false;
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

// A transport failure of the storage upload told without its address: the address is a
// signed one, a credential in its own right, and the text ends up in the outbox, the log
// and the banner. Qt's texts may name the URL ("Error transferring http://..."), so every
// form of the address, its path and its query, and each longer value of its query is
// replaced; should any of it still show, the text says only that the storage failed.
QString withoutUploadAddress(QString message, const QUrl &address)
{
    QStringList secrets;
    for (const QUrl::ComponentFormattingOptions form :
         {QUrl::ComponentFormattingOptions(QUrl::FullyEncoded), QUrl::ComponentFormattingOptions(QUrl::PrettyDecoded),
          QUrl::ComponentFormattingOptions(QUrl::FullyDecoded)}) {
        secrets << address.toString(form);
        if (const QString path = address.path(form); path.size() > 1)
            secrets << path;
        if (const QString query = address.query(form); !query.isEmpty())
            secrets << query;
    }
    secrets << address.toDisplayString();
    // The longest first, so that the whole address goes before its path.
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : std::as_const(secrets)) {
        if (!secret.isEmpty())
            message.replace(secret, QStringLiteral("(the upload address)"), Qt::CaseInsensitive);
    }
    const QUrlQuery query(address);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (value.size() >= 8 && message.contains(value, Qt::CaseInsensitive))
            return uploadFailedText;
    }
    return message;
}

// A recording's audio file is named after its MIME type; the fallback,
// "audio", tells nothing about the format.
std::optional<QString> extensionForContentType(const QString &contentType)
{
    QString extension = audioFileExtension(contentType);
    if (extension == u"audio")
        return std::nullopt;
    return extension;
}

std::optional<QString> extensionFromDisposition(const QString &disposition)
{
    const qsizetype at = disposition.indexOf(QLatin1StringView("filename="));
    if (at < 0)
        return std::nullopt;
    const QStringList pieces = disposition.mid(at + 9).split(u';', Qt::SkipEmptyParts);
    QStringView name = pieces.isEmpty() ? QStringView() : QStringView(pieces.first());
    const auto trimmable = [](QChar c) { return c == u'"' || c == u' '; };
    while (!name.isEmpty() && trimmable(name.front()))
        name = name.sliced(1);
    while (!name.isEmpty() && trimmable(name.back()))
        name.chop(1);

    const QStringView lastComponent = name.sliced(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = lastComponent.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    QString extension = lastComponent.sliced(dot + 1).toString().toLower();
    if (extension.isEmpty())
        return std::nullopt;
    return extension;
}

} // namespace

QCoro::Task<void> SessionAPIClient::uploadRecordingAudio(QString recordingID, QUrl fileURL, QString contentType,
                                                         QString operationID) const
{
    if (!fileURL.isLocalFile())
        throw APIClientError::invalidResponse();
    // Three requests, one after another; keep our own copy of the client.
    const SessionAPIClient self = *this;

    const QUrl registrationURL = endpointURL(u"v1/recordings", {recordingID, QStringLiteral("audio-objects")});
    const QByteArray registrationBody = Json::serialize(QJsonObject{
        {QStringLiteral("objectKey"), fileURL.fileName()},
        {QStringLiteral("contentType"), contentType},
        {QStringLiteral("operationId"), operationID},
    });
    HTTPRequest registrationRequest = self.standardRequest("POST", registrationURL, registrationBody);
    const HTTPResponse registration = co_await self.exchange(std::move(registrationRequest));
    if (!registration.statusCode)
        throw APIClientError::invalidResponse();
    if (*registration.statusCode < 200 || *registration.statusCode > 299) {
        ClientUpdateGate::shared().report(*registration.statusCode, registration.body);
        throw APIClientError::httpStatus(*registration.statusCode,
                                         refusalText(registration.body, QStringLiteral("Upload registration failed")),
                                         isWebPage(registration));
    }
    const CloudAudioObject object = CloudAudioObject::fromJson(Json::parse(registration.body));

    if (!object.uploadURL)
        throw APIClientError::httpStatus(503, QStringLiteral("Cloud audio upload is not configured"));
    // The address and headers come from the server and would carry the recording
    // anywhere they name: only https, or http to this machine, and well-formed headers.
    // The error text never repeats the address, which may be a signed one.
    if (!URLPolicy::isAllowedRemoteURL(*object.uploadURL))
        throw APIClientError::httpStatus(503, QStringLiteral("Cloud audio upload address is not allowed"));

    QNetworkRequest upload(*object.uploadURL);
    upload.setTransferTimeout(self.session.standardTimeoutMs());
    upload.setRawHeader("Content-Type", contentType.toUtf8());
    for (const auto &[name, value] : object.uploadHeaders.value_or(QList<std::pair<QString, QString>>{})) {
        const QByteArray rawName = name.toLatin1();
        const QByteArray rawValue = value.toUtf8();
        if (!isSafeHeader(rawName, rawValue))
            throw APIClientError::httpStatus(503, QStringLiteral("Cloud audio upload headers are not allowed"));
        upload.setRawHeader(rawName, rawValue);
    }
    // Storage gets the file and its own headers, never our identity or credentials, and
    // a redirect may not carry the recording to an address nobody checked.
    // Built apart from the co_await: g++ 12 destroys temporaries of a braced initialiser
    // inside a co_await expression twice.
    HTTPRequest put{upload, "PUT", std::nullopt, fileURL.toLocalFile()};
    HTTPResponse stored;
    try {
        stored = co_await self.session.data(std::move(put), HTTPSession::Redirects::refuse);
    } catch (const TransportError &error) {
        throw TransportError(error.code(), withoutUploadAddress(error.message(), *object.uploadURL));
    }
    if (!stored.statusCode)
        throw APIClientError::httpStatus(0, uploadFailedText);
    if (*stored.statusCode < 200 || *stored.statusCode > 299)
        throw APIClientError::httpStatus(*stored.statusCode, uploadFailedText);

    const QUrl finalizeURL = self.endpointURL(u"v1/audio-objects", {object.id, QStringLiteral("finalize")});
    HTTPRequest finalize = self.standardRequest("POST", finalizeURL);
    co_await self.send(std::move(finalize));
}

namespace {

QUrl exportURL(const SessionAPIClient &client, const QString &id)
{
    QUrl url = client.endpointURL(u"v1/recordings", {id, QStringLiteral("export")});
    url.setQuery(QStringLiteral("format=audio"), QUrl::StrictMode);
    if (!url.isValid())
        throw APIClientError::invalidBaseURL();
    return url;
}

} // namespace

QCoro::Task<std::optional<QString>>
SessionAPIClient::downloadRecordingAudio(QString id, HTTPSession::BodySink sink,
                                         HTTPSession::DownloadProgress progress) const
{
    HTTPRequest request = standardRequest("GET", exportURL(*this, id));
    const HTTPResponse response = co_await session.download(std::move(request), std::move(sink),
                                                            HTTPSession::Redirects::follow, std::move(progress));
    validate(response);
    std::optional<QString> contentType;
    if (const auto header = response.header("Content-Type"))
        contentType = QString::fromUtf8(*header);
    co_return contentType;
}

QCoro::Task<std::optional<QString>> SessionAPIClient::probeRecordingAudioExtension(QString id) const
{
    HTTPRequest request = standardRequest("GET", exportURL(*this, id));
    const HTTPResponse head = co_await session.responseHead(std::move(request), HTTPSession::Redirects::refuse);
    if (!head.statusCode)
        throw APIClientError::invalidResponse();
    if (*head.statusCode < 200 || *head.statusCode > 399)
        throw APIClientError::httpStatus(*head.statusCode, QStringLiteral("Request failed"));
    co_return exportedAudioExtension(head);
}

std::optional<QString> SessionAPIClient::exportedAudioExtension(const HTTPResponse &head)
{
    if (const auto disposition = head.header("Content-Disposition")) {
        if (auto extension = extensionFromDisposition(QString::fromUtf8(*disposition)))
            return extension;
    }
    const bool successful = head.statusCode && *head.statusCode >= 200 && *head.statusCode <= 299;
    if (!successful)
        return std::nullopt;
    const auto contentType = head.header("Content-Type");
    if (!contentType)
        return std::nullopt;
    return extensionForContentType(QString::fromUtf8(*contentType));
}
