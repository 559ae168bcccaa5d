/*
 * Listens on the loopback interface, gives each accepted socket a connection object and decides
 * how each request is answered. dispatch() records the request, then tries a queued answer, the
 * upgrade handler and the routes, in that order. Queued answers and holds are used up one per
 * request, oldest first, whereas routes stay and are tried in the order they were added.
 */
#include "standin/StandInServer.h"

#include "standin/StandInConnection.h"
#include "standin/StandInLog.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <exception>

namespace {

// Gives the form pathBelow() relies on, with a leading slash and no trailing one: "api/v1/"
// becomes "/api/v1", and "/" becomes empty, which means no prefix.
QByteArray normalisedPrefix(QByteArray prefix)
{
    while (prefix.endsWith('/'))
        prefix.chop(1);
    if (!prefix.isEmpty() && !prefix.startsWith('/'))
        prefix.prepend('/');
    return prefix;
}

// The path below `prefix`, or nothing when the path lies outside it.
std::optional<QByteArray> pathBelow(const QByteArray &path, const QByteArray &prefix)
{
    if (prefix.isEmpty())
        return path;
    if (!path.startsWith(prefix))
        return std::nullopt;
    const QByteArray rest = path.mid(prefix.size());
    // The prefix must end at a segment border: below "/api", "/api/x" gives "/x" and "/apix" gives
    // nothing. "/api" itself gives an empty path, which still counts as inside.
    if (!rest.isEmpty() && !rest.startsWith('/'))
        return std::nullopt;
    return rest;
}

StandInAnswer notFound()
{
    return StandInAnswer::json(404, QByteArrayLiteral(R"({"error":"not_found"})"));
}

} // namespace

StandInServer::StandInServer(QObject *parent)
    : QObject(parent)
    , m_tcpServer(new QTcpServer(this))
{
    connect(m_tcpServer, &QTcpServer::newConnection, this, &StandInServer::acceptConnections);
}

StandInServer::~StandInServer() = default;

bool StandInServer::listen(quint16 port)
{
    if (!m_tcpServer->listen(QHostAddress::LocalHost, port)) {
        qCWarning(standInLog).noquote() << "cannot listen on port" << port << ':' << m_tcpServer->errorString();
        return false;
    }
    return true;
}

// After listening on port 0 this is the port the system picked, so it and origin() are of use only
// once listen() has succeeded.
quint16 StandInServer::port() const
{
    return m_tcpServer->serverPort();
}

QUrl StandInServer::origin() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    return url;
}

void StandInServer::setApiPrefix(QByteArray prefix)
{
    // Applied when a request is matched, not when a route is added, so it may be set before or
    // after the routes.
    m_apiPrefix = normalisedPrefix(std::move(prefix));
}

void StandInServer::queueAnswer(QByteArray method, QByteArray path, StandInAnswer answer)
{
    // The path is compared whole, with the API prefix, and not as a pattern.
    m_cannedAnswers[{std::move(method), std::move(path)}].push_back(std::move(answer));
}

void StandInServer::holdNextAnswer(QByteArray method, QByteArray path, std::shared_ptr<StandInHold> hold)
{
    m_holds[{std::move(method), std::move(path)}].push_back(std::move(hold));
}

void StandInServer::addRoute(QByteArray method, QRegularExpression pathPattern, Route handler)
{
    addRouteEntry({std::move(method), std::move(pathPattern), std::move(handler), true});
}

void StandInServer::addRootRoute(QByteArray method, QRegularExpression pathPattern, Route handler)
{
    addRouteEntry({std::move(method), std::move(pathPattern), std::move(handler), false});
}

void StandInServer::addStreamingRootRoute(QByteArray method, QRegularExpression pathPattern, Route handler,
                                          qsizetype keepBodyUpTo)
{
    // The limit is what marks a route as streaming; streamingKeepLimit() hands it out.
    addRouteEntry({std::move(method), std::move(pathPattern), std::move(handler), false, keepBodyUpTo});
}

void StandInServer::addRouteEntry(RouteEntry entry)
{
    if (!entry.pattern.isValid()) {
        qCWarning(standInLog).noquote() << "ignoring route with an invalid pattern" << entry.pattern.pattern() << ':'
                                        << entry.pattern.errorString();
        return;
    }
    m_routes.push_back(std::move(entry));
}

void StandInServer::acceptConnections()
{
    // Several connections may be waiting by the time the signal is handled, so take them until
    // none is left.
    while (QTcpSocket *socket = m_tcpServer->nextPendingConnection())
        new StandInConnection(socket, this);
}

StandInServer::Dispatch StandInServer::dispatch(const RecordedRequest &request, QTcpSocket *upgradableSocket)
{
    // Recorded before any answer is looked up, so requests that end in a 404 or an upgrade are
    // listed too, and a directly connected slot can still queue the answer to this very request.
    m_requests.append(request);
    Q_EMIT requestRecorded();

    std::shared_ptr<StandInHold> hold;
    if (const auto held = m_holds.find({request.method, request.path()}); held != m_holds.end()) {
        hold = std::move(held->second.front());
        held->second.pop_front();
        // An empty queue must not stay in the map, as the lookup above takes front() without
        // checking.
        if (held->second.empty())
            m_holds.erase(held);
    }
    const auto withHold = [&hold](StandInAnswer answer) {
        if (hold)
            answer.hold = std::move(hold);
        return Dispatch{std::move(answer), false};
    };

    const auto canned = m_cannedAnswers.find({request.method, request.path()});
    if (canned != m_cannedAnswers.end() && !canned->second.empty()) {
        StandInAnswer answer = std::move(canned->second.front());
        canned->second.pop_front();
        if (canned->second.empty())
            m_cannedAnswers.erase(canned);
        return withHold(std::move(answer));
    }

    // Queued answers come first, so one can stand in for an upgrade. A handler that returns true
    // has taken the socket and the empty answer goes unused; false falls through to the routes.
    if (upgradableSocket && m_upgradeHandler && m_upgradeHandler(upgradableSocket, request))
        return {{}, true};

    return withHold(answerFromRoutes(request));
}

const StandInServer::RouteEntry *StandInServer::matchingRoute(const QByteArray &method, const QByteArray &path,
                                                              QRegularExpressionMatch *match) const
{
    const std::optional<QByteArray> apiPath = pathBelow(path, m_apiPrefix);
    for (const RouteEntry &route : m_routes) {
        if (route.method != method)
            continue;
        if (route.belowApiPrefix && !apiPath)
            continue;
        // A match anywhere in the path is enough, so a pattern needs its own anchors to bind the
        // whole of it. With the prefix "/api/v1", the path "/api/v1/notes" is seen as "/notes" by
        // API routes and in full by root routes.
        QRegularExpressionMatch candidate =
            route.pattern.match(QString::fromLatin1(route.belowApiPrefix ? *apiPath : path));
        if (!candidate.hasMatch())
            continue;
        // Null when the caller wants only the route, as streamingKeepLimit() does.
        if (match)
            *match = std::move(candidate);
        return &route;
    }
    return nullptr;
}

std::optional<qsizetype> StandInServer::streamingKeepLimit(const QByteArray &method, const QByteArray &target) const
{
    // The target may still carry a query, which the patterns must not see: "/a?b=1" is looked up
    // as "/a".
    const qsizetype question = target.indexOf('?');
    const RouteEntry *route = matchingRoute(method, question < 0 ? target : target.first(question), nullptr);
    return route ? route->streamingKeepLimit : std::nullopt;
}

StandInAnswer StandInServer::answerFromRoutes(const RecordedRequest &request)
{
    QRegularExpressionMatch match;
    const RouteEntry *route = matchingRoute(request.method, request.path(), &match);
    if (!route)
        return notFound();
    // A handler that throws is a bug in the stand-in, but the client under test should
    // see a server error rather than the stand-in going away.
    try {
        return route->handler(request, match);
    } catch (const std::exception &error) {
        qCWarning(standInLog).noquote() << "route handler failed:" << error.what();
    } catch (...) {
        qCWarning(standInLog) << "route handler failed";
    }
    // Reached only after a handler has thrown.
    return StandInAnswer::json(500, QByteArrayLiteral(R"({"error":"internal"})"));
}
