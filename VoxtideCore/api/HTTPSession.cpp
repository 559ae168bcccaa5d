#include "api/HTTPSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QThreadStorage>
#include <QTimer>

#include <QCoroNetworkReply>

#include <algorithm>
#include <climits>
#include <memory>

TransportError::TransportError(QNetworkReply::NetworkError code, QString message)
    : m_code(code)
    , m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

std::optional<QByteArray> HTTPResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

namespace {

// Same limit as the browsers and Qt's own redirect handling.
constexpr int maxRedirects = 20;

// The most of a streamed body read at once, and so held in memory at once.
constexpr qint64 streamReadBytes = 256 * 1024;

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultPortA = a.scheme() == u"https" ? 443 : 80;
    const int defaultPortB = b.scheme() == u"https" ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPortA) == b.port(defaultPortB);
}

// Qt reports 4xx and 5xx answers as reply errors too; those are answers, not
// transport failures, and reach the caller as responses. Qt files a 407 among the
// proxy errors, but with a status on the reply it is an answer like any other.
bool isAnswerError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || error == QNetworkReply::ProxyAuthenticationRequiredError || (code >= 401 && code <= 499);
}

QNetworkReply *send(QNetworkAccessManager &manager, const HTTPRequest &request)
{
    const QByteArray &method = request.method;
    if (request.bodyFilePath) {
        auto file = std::make_unique<QFile>(*request.bodyFilePath);
        if (!file->open(QIODevice::ReadOnly))
            throw TransportError(QNetworkReply::UnknownNetworkError,
                                 QStringLiteral("The file to upload could not be read: %1").arg(file->errorString()));
        QNetworkRequest withLength = request.request;
        withLength.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
        QNetworkReply *reply = manager.sendCustomRequest(withLength, method, file.get());
        file.release()->setParent(reply);
        return reply;
    }
    if (!request.body) {
        if (method == "GET")
            return manager.get(request.request);
        if (method == "DELETE")
            return manager.deleteResource(request.request);
        if (method == "HEAD")
            return manager.head(request.request);
    }
    return manager.sendCustomRequest(request.request, method, request.body.value_or(QByteArray()));
}

// Where a redirect may take the request, or nullopt to stop and hand the redirect
// answer to the caller.
std::optional<QUrl> redirectTarget(const QNetworkReply &reply)
{
    const QByteArray location = reply.rawHeader("Location");
    if (location.isEmpty())
        return std::nullopt;
    const QUrl current = reply.url();
    const QUrl target = current.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
    const QString scheme = target.scheme();
    if (!target.isValid() || (scheme != u"https" && scheme != u"http") || target.host().isEmpty())
        return std::nullopt;
    // Never from an encrypted connection to a plain one.
    if (current.scheme() == u"https" && scheme == u"http")
        return std::nullopt;
    return target;
}

void redirect(HTTPRequest &request, int status, const QUrl &target)
{
    const QUrl from = request.request.url();
    request.request.setUrl(target);

    const bool becomesGet = status == 303 ? request.method != "HEAD"
                                          : (status == 301 || status == 302) && request.method == "POST";
    if (becomesGet) {
        request.method = "GET";
        request.body.reset();
        request.bodyFilePath.reset();
        request.request.setRawHeader("Content-Type", QByteArray());
        request.request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    }

    // Credentials are for our back end only. Once dropped they stay dropped, even
    // if a later hop leads back.
    if (!sameOrigin(from, target)) {
        for (const QByteArrayView name : HTTPSession::credentialHeaders)
            request.request.setRawHeader(name.toByteArray(), QByteArray());
    }
}

} // namespace

HTTPSession::HTTPSession(QNetworkAccessManager *manager)
    : m_manager(manager)
    , m_shared(false)
{
}

HTTPSession HTTPSession::withStandardTimeout(std::chrono::milliseconds timeout) const
{
    HTTPSession session = *this;
    session.m_standardTimeoutMs = int(std::clamp<qint64>(timeout.count(), 1, INT_MAX));
    return session;
}

QNetworkAccessManager *HTTPSession::manager() const
{
    if (!m_shared)
        return m_manager;
    // One manager per thread: a QNetworkAccessManager must be used on the thread
    // that created it, and the storage deletes it when that thread ends.
    static QThreadStorage<QNetworkAccessManager *> perThread;
    if (!perThread.hasLocalData())
        perThread.setLocalData(new QNetworkAccessManager);
    return perThread.localData();
}

QCoro::Task<HTTPResponse> HTTPSession::data(HTTPRequest request, Redirects redirects, DownloadProgress progress) const
{
    return exchange(std::move(request), redirects, Body::read, std::move(progress));
}

QCoro::Task<HTTPResponse> HTTPSession::download(HTTPRequest request, BodySink sink, Redirects redirects,
                                                DownloadProgress progress) const
{
    return exchange(std::move(request), redirects, Body::stream, std::move(progress), std::move(sink));
}

QCoro::Task<HTTPResponse> HTTPSession::responseHead(HTTPRequest request, Redirects redirects) const
{
    return exchange(std::move(request), redirects, Body::skip, {});
}

QCoro::Task<HTTPResponse> HTTPSession::exchange(HTTPRequest request, Redirects redirects, Body body,
                                                DownloadProgress progress, BodySink sink) const
{
    const QPointer<QNetworkAccessManager> manager = this->manager();
    request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The time-out is ours to keep, not Qt's: Qt ends a transfer that times out with the
    // same abort as a cancellation, and callers must tell a server that never answered
    // from a request that was called off. Only our own timer marks a time-out.
    const int timeoutMs =
        request.request.transferTimeout() > 0 ? request.request.transferTimeout() : m_standardTimeoutMs;
    request.request.setTransferTimeout(0);

    for (int hop = 0;; ++hop) {
        if (!manager)
            throw TransportError(QNetworkReply::OperationCanceledError,
                                 QStringLiteral("The network session has ended"));

        ReplyPtr reply(send(*manager, request));
        QNetworkReply *const raw = reply.get();
        // As with Qt's own transfer time-out, the time runs afresh whenever bytes move.
        bool timedOut = false;
        QTimer idle;
        idle.setSingleShot(true);
        idle.setInterval(timeoutMs);
        QObject::connect(&idle, &QTimer::timeout, raw, [raw, &timedOut] {
            timedOut = true;
            raw->abort();
        });
        QObject::connect(raw, &QNetworkReply::downloadProgress, &idle, qOverload<>(&QTimer::start));
        QObject::connect(raw, &QNetworkReply::uploadProgress, &idle, qOverload<>(&QTimer::start));
        QObject::connect(raw, &QNetworkReply::metaDataChanged, &idle, qOverload<>(&QTimer::start));

        // The deadline no trickle moves (minimumAverageBytesPerSecond): a time-out from the
        // request, and as much more as the bytes moved since earned. Looked at only when it
        // comes, and put off then by what the bytes earned meanwhile.
        bool tooSlow = false;
        qint64 bytesReceived = 0;
        qint64 bytesSent = 0;
        QElapsedTimer sentAt;
        sentAt.start();
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, raw, [&] {
            const qint64 earnedMs = timeoutMs + (bytesReceived + bytesSent) * 1000 / minimumAverageBytesPerSecond;
            const qint64 leftMs = earnedMs - sentAt.elapsed();
            if (leftMs > 0) {
                deadline.start(int(std::min<qint64>(leftMs, INT_MAX)));
                return;
            }
            tooSlow = true;
            raw->abort();
        });
        QObject::connect(raw, &QNetworkReply::downloadProgress, &deadline,
                         [&bytesReceived](qint64 received, qint64) { bytesReceived = received; });
        QObject::connect(raw, &QNetworkReply::uploadProgress, &deadline,
                         [&bytesSent](qint64 sent, qint64) { bytesSent = sent; });

        // A 2xx answer's body goes to the sink as it comes; what the sink threw ends the
        // transfer and is what the request throws.
        std::exception_ptr sinkFailure;
        bool sinkBegun = false;
        const auto pour = [&] {
            if (body != Body::stream || sinkFailure)
                return;
            const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299)
                return;
            try {
                if (!sinkBegun) {
                    sinkBegun = true;
                    if (sink.begin)
                        sink.begin(HTTPResponse{status.toInt(), raw->rawHeaderPairs(), {}});
                }
                while (raw->bytesAvailable() > 0) {
                    const QByteArray bytes = raw->read(streamReadBytes);
                    if (bytes.isEmpty())
                        break;
                    if (sink.write)
                        sink.write(bytes);
                }
            } catch (...) {
                sinkFailure = std::current_exception();
                // Queued, as below: Qt goes on with the answer after the signal returns.
                QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
            }
        };
        if (body == Body::stream) {
            QObject::connect(raw, &QNetworkReply::metaDataChanged, &deadline, pour);
            QObject::connect(raw, &QNetworkReply::readyRead, &deadline, pour);
        }
        if (progress) {
            // A redirect that will be followed has a body of its own, which is not the
            // answer's; its bytes are not told.
            QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                             [raw, progress, redirects](qint64 received, qint64 total) {
                                 const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                                 if (redirects == Redirects::follow && status.isValid() && isRedirect(status.toInt())
                                     && redirectTarget(*raw))
                                     return;
                                 progress(received, total);
                             });
        }
        std::optional<HTTPResponse> head;
        if (body == Body::skip) {
            // Keeps Qt from buffering the body while the abort below is on its way.
            raw->setReadBufferSize(16 * 1024);
            QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, &head] {
                const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (head || !status.isValid())
                    return;
                head = HTTPResponse{status.toInt(), raw->rawHeaderPairs(), {}};
                // Queued: Qt goes on with the answer after this signal returns and warns
                // when the reply was aborted under it.
                QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
            });
        }
        if (!raw->isFinished()) {
            idle.start();
            deadline.start(timeoutMs);
            co_await qCoro(raw).waitForFinished();
            idle.stop();
            deadline.stop();
        }
        pour(); // the bytes that came with the end
        if (sinkFailure)
            std::rethrow_exception(sinkFailure);

        if (!head) {
            // Finished without stopping at the head: a whole answer, a transport
            // failure, or an answer that is not HTTP.
            const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            QNetworkReply::NetworkError error = raw->error();
            if (error == QNetworkReply::OperationCanceledError && (timedOut || tooSlow))
                error = QNetworkReply::TimeoutError;
            const bool readWhole = body == Body::read || (body == Body::stream && !sinkBegun);
            const QByteArray content = readWhole ? raw->readAll() : QByteArray();
            if (!statusAttribute.isValid() || !isAnswerError(error)) {
                if (error == QNetworkReply::TimeoutError && tooSlow)
                    throw TransportError(error, QStringLiteral("The request timed out: the transfer was too slow."));
                if (error == QNetworkReply::TimeoutError)
                    throw TransportError(error, QStringLiteral("The request timed out."));
                if (error != QNetworkReply::NoError)
                    throw TransportError(error, raw->errorString());
                co_return HTTPResponse{std::nullopt, raw->rawHeaderPairs(), content};
            }
            head = HTTPResponse{statusAttribute.toInt(), raw->rawHeaderPairs(), content};
        }

        if (redirects == Redirects::follow && isRedirect(*head->statusCode) && hop < maxRedirects) {
            if (const auto target = redirectTarget(*raw)) {
                redirect(request, *head->statusCode, *target);
                continue;
            }
        }
        co_return std::move(*head);
    }
}
