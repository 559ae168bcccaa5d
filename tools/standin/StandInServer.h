#pragma once

#include "standin/RecordedRequest.h"
#include "standin/StandInAnswer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>
#include <utility>

class QTcpServer;
class QTcpSocket;
class StandInConnection;

// A small HTTP/1.1 server on 127.0.0.1 that records every request and answers it from
// queued canned answers or from registered routes. Keep-alive, pipelining, Content-Length
// and chunked request bodies are supported; a request whose head exceeds 64 KiB or whose
// body exceeds 64 MiB, or that is not well-formed, gets 400 and its connection is closed.
//
// Thread contract: the server, its routes and its handlers live on the thread that created
// it (or the one it was moved to before listen()); every member is called on that thread
// only, and that thread must run an event loop. StandInBackend in the tests shows how to
// drive it from another thread.
class StandInServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandInServer)

public:
    using Route = std::function<StandInAnswer(const RecordedRequest &, const QRegularExpressionMatch &)>;
    // Offered a request that asks for "Upgrade: websocket" when no canned answer is queued
    // for it. To take the connection, the handler returns true and owns the socket from
    // then on (its parent is already cleared; the request's bytes are still unread in it,
    // as QWebSocketServer::handleConnection expects). To have the request answered by the
    // routes instead, it returns false without touching the socket.
    using UpgradeHandler = std::function<bool(QTcpSocket *socket, const RecordedRequest &request)>;

    explicit StandInServer(QObject *parent = nullptr);
    ~StandInServer() override;

    // Listens on 127.0.0.1 only; port 0 lets the system pick one.
    bool listen(quint16 port = 0);
    [[nodiscard]] quint16 port() const;
    // "http://127.0.0.1:PORT"
    [[nodiscard]] QUrl origin() const;

    // The path prefix that routes are matched below; default "/api". Paths outside the
    // prefix reach only root routes. An empty prefix puts the whole path under the routes.
    void setApiPrefix(QByteArray prefix);
    [[nodiscard]] QByteArray apiPrefix() const { return m_apiPrefix; }

    // Canned answers are kept per (method, exact percent-encoded path, prefix included, no
    // query), used once each, first in first out, and win over routes.
    void queueAnswer(QByteArray method, QByteArray path, StandInAnswer answer);
    // The next request of `method` to `path` (as for queueAnswer) is answered as it would be
    // now, canned or by its route, but the answer waits for `hold` to be released.
    void holdNextAnswer(QByteArray method, QByteArray path, std::shared_ptr<StandInHold> hold);

    // Every request that was read completely, in arrival order, recorded before it is
    // answered. Requests refused as malformed are not recorded.
    [[nodiscard]] QList<RecordedRequest> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // Routes are tried in the order they were added. The pattern is matched against the
    // percent-encoded path with the API prefix removed (so "^/v1/sessions/([^/]+)$"), and
    // the handler sees the match for its captures. Anchor patterns with ^ and $.
    void addRoute(QByteArray method, QRegularExpression pathPattern, Route handler);
    // Like addRoute, but matched against the whole path, for endpoints that live outside
    // the API prefix (sign-in pages, storage uploads, feeds).
    void addRootRoute(QByteArray method, QRegularExpression pathPattern, Route handler);
    // A root route for uploads too large to keep: the body is hashed and counted as it
    // arrives, and kept only when it announces at most `keepBodyUpTo` bytes. The handler
    // (and the recorded request) sees RecordedRequest::streamedBody, and `body` only when
    // it was kept. Such a body may exceed the 64 MiB limit of other routes, but only with
    // Content-Length framing; a chunked one is read whole within that limit.
    void addStreamingRootRoute(QByteArray method, QRegularExpression pathPattern, Route handler,
                               qsizetype keepBodyUpTo);

    void setUpgradeHandler(UpgradeHandler handler) { m_upgradeHandler = std::move(handler); }

Q_SIGNALS:
    // Emitted after a request has been recorded, before it is answered.
    void requestRecorded();

private:
    friend class StandInConnection;

    struct RouteEntry
    {
        QByteArray method;
        QRegularExpression pattern;
        Route handler;
        bool belowApiPrefix = true;
        std::optional<qsizetype> streamingKeepLimit = std::nullopt; // set for streaming routes
    };

    // What a connection does with a complete request.
    struct Dispatch
    {
        StandInAnswer answer;
        bool handedOver = false; // the upgrade handler took the socket
    };

    void acceptConnections();
    // Records the request and decides its answer. `upgradableSocket` is the request's
    // socket when the request may be handed to the upgrade handler, else null.
    Dispatch dispatch(const RecordedRequest &request, QTcpSocket *upgradableSocket);
    [[nodiscard]] bool wantsUpgrades() const { return static_cast<bool>(m_upgradeHandler); }
    StandInAnswer answerFromRoutes(const RecordedRequest &request);
    // The keep limit of the streaming route that a request with this method and target
    // would reach, or nullopt when it reaches an ordinary route.
    [[nodiscard]] std::optional<qsizetype> streamingKeepLimit(const QByteArray &method, const QByteArray &target) const;
    [[nodiscard]] const RouteEntry *matchingRoute(const QByteArray &method, const QByteArray &path,
                                                  QRegularExpressionMatch *match) const;
    void addRouteEntry(RouteEntry entry);

    QTcpServer *m_tcpServer;
    QByteArray m_apiPrefix = QByteArrayLiteral("/api");
    std::map<std::pair<QByteArray, QByteArray>, std::deque<StandInAnswer>> m_cannedAnswers;
    std::map<std::pair<QByteArray, QByteArray>, std::deque<std::shared_ptr<StandInHold>>> m_holds;
    QList<RecordedRequest> m_requests;
    std::vector<RouteEntry> m_routes;
    UpgradeHandler m_upgradeHandler;
};
