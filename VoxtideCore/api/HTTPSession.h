#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include <QCoroTask>

class QNetworkAccessManager;

// One request as the pipeline builds it.
struct HTTPRequest
{
    QNetworkRequest request;
    QByteArray method;
    std::optional<QByteArray> body;
    // A body streamed from this file instead of `body`; never read into memory whole.
    std::optional<QString> bodyFilePath;
};

// A finished exchange.
struct HTTPResponse
{
    std::optional<int> statusCode; // nullopt when the answer was not an HTTP answer
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Header lookup by name, ignoring case; nullopt when absent.
    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
};

// A failure of the transport itself (no network, timeout, cancellation, a dropped
// connection). Passed through to callers unchanged, never wrapped.
class TransportError final : public std::exception
{
public:
    TransportError(QNetworkReply::NetworkError code, QString message);

    [[nodiscard]] QNetworkReply::NetworkError code() const { return m_code; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool isCancellation() const { return m_code == QNetworkReply::OperationCanceledError; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QNetworkReply::NetworkError m_code;
    QString m_message;
    QByteArray m_what;
};

// The HTTP session that carries every back-end request: a handle on a
// QNetworkAccessManager. A default-constructed session uses the calling thread's
// shared manager, so the value can be copied to any thread and still work there.
class HTTPSession
{
public:
    enum class Redirects {
        follow, // same-origin redirects keep every header; cross-origin ones drop the credentials
        refuse, // the redirect answer itself is the response
    };

    HTTPSession() = default;
    // The manager's own transfer time-out must stay off: the session keeps the time-out.
    explicit HTTPSession(QNetworkAccessManager *manager);

    // Transfer timeout of every request unless the request or the session (below) sets
    // its own. The session
    // keeps it with a timer of its own, so a request that times out throws TimeoutError
    // and only one that was called off is a cancellation, however late that came. The
    // time runs afresh whenever bytes move.
    static constexpr int defaultTimeoutMs = 60'000;

    // However slowly bytes keep coming, a transfer ends. A trickle restarts the time-out
    // above with every byte, so on top of it every transfer has a deadline that only a
    // real rate of bytes can move: once a whole time-out has passed since it was sent, it
    // must have moved (sent and received together) at least this many bytes a second on
    // average, or it fails with TimeoutError too. 4 KiB/s is below any link that can carry
    // a recording at all; a server sending a byte every few seconds reaches the deadline
    // one time-out after the request.
    static constexpr qint64 minimumAverageBytesPerSecond = 4 * 1024;

    // The same session with another time-out for the requests that set none and those the
    // API client builds (standardTimeoutMs()), for tests that must see a time-out without
    // waiting a minute.
    [[nodiscard]] HTTPSession withStandardTimeout(std::chrono::milliseconds timeout) const;
    // The time-out of requests that set none, which the API client gives all of its
    // requests: defaultTimeoutMs unless changed.
    [[nodiscard]] int standardTimeoutMs() const { return m_standardTimeoutMs; }

    // Headers that must never reach another origin.
    static constexpr std::array<QByteArrayView, 2> credentialHeaders{"Authorization", "x-user-id"};

    // How much of an answer's body has arrived: bytes so far and the whole length, -1
    // while the length is unknown. Called on the session's thread as bytes arrive, for the
    // final answer only (never for the body of a redirect that is followed).
    using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

    // Sends the request and waits for the whole answer, telling `progress` (when given)
    // how the body comes in. Throws TransportError.
    [[nodiscard]] QCoro::Task<HTTPResponse> data(HTTPRequest request, Redirects redirects = Redirects::follow,
                                                 DownloadProgress progress = {}) const;

    // Where the body of a successful answer goes as it arrives, instead of into memory:
    // `begin` sees the status and headers of the final answer (a 2xx one) before its first
    // byte, `write` each run of its bytes after. Either may throw to stop the transfer; the
    // request then throws what they threw. Called on the session's thread.
    struct BodySink
    {
        std::function<void(const HTTPResponse &head)> begin;
        std::function<void(QByteArrayView bytes)> write;
    };

    // Sends the request and hands the body of a 2xx final answer to `sink` as it comes,
    // so that no more of it than one read is ever in memory; the response returned then
    // has an empty body. Any other answer is read whole, as data() reads it, for its
    // refusal text. Throws TransportError, or what the sink threw.
    [[nodiscard]] QCoro::Task<HTTPResponse> download(HTTPRequest request, BodySink sink,
                                                     Redirects redirects = Redirects::follow,
                                                     DownloadProgress progress = {}) const;

    // Sends the request and returns as soon as the status line and headers of the final
    // answer have arrived. The transfer is then cancelled, so the body is never
    // downloaded and `body` stays empty; that cancellation is not an error. Throws
    // TransportError for a failure before the head arrives.
    [[nodiscard]] QCoro::Task<HTTPResponse> responseHead(HTTPRequest request,
                                                         Redirects redirects = Redirects::follow) const;

    [[nodiscard]] QNetworkAccessManager *manager() const;
    // Whether the session uses the calling thread's own manager, and so may be used on
    // any thread; a session made on a given manager belongs to that manager's thread.
    [[nodiscard]] bool followsThread() const { return m_shared; }

private:
    enum class Body {
        read,
        skip,   // stop once the response head has arrived
        stream, // a 2xx answer's body to the sink
    };
    [[nodiscard]] QCoro::Task<HTTPResponse> exchange(HTTPRequest request, Redirects redirects, Body body,
                                                     DownloadProgress progress, BodySink sink = {}) const;

    QPointer<QNetworkAccessManager> m_manager;
    bool m_shared = true;
    int m_standardTimeoutMs = defaultTimeoutMs;
};
