/*
 * Runs the server on its own thread and gives the test thread a blocking way in. The constructor
 * starts the thread, moves the server to it, installs the routes, listens and then keeps a copy of
 * the origin, which apiBaseURL() and origin() read without a thread hop. Other access to the
 * server and its state goes through onServerThread, which returns only after the work has run;
 * that is why the lambdas here may capture locals and parameters by reference.
 */
#include "StandInBackend.h"

#include "standin/StandInRoutes.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QMetaObject>

#include <stdexcept>

StandInBackend::StandInBackend()
    : m_state(std::make_unique<StandInState>())
{
    m_thread.setObjectName(QStringLiteral("StandInBackend"));
    m_thread.start();
    // Created here without sockets, then moved: listening must happen on the thread whose
    // event loop serves the sockets.
    m_server = new StandInServer;
    m_server->moveToThread(&m_thread);
    // The server has no parent or owning pointer, so this connection is what deletes it, also when
    // the constructor fails.
    QObject::connect(&m_thread, &QThread::finished, m_server, &QObject::deleteLater);

    bool listening = false;
    onServerThread([&listening](StandInServer &server, StandInState &state) {
        installAllRoutes(server, state);
        listening = server.listen();
    });
    if (!listening) {
        // The destructor does not run when a constructor throws, and a QThread must not be
        // destroyed while running, so the thread is stopped here first.
        m_thread.quit();
        m_thread.wait();
        throw std::runtime_error("the stand-in back end could not listen on 127.0.0.1");
    }
    onServerThread([this](StandInServer &server, StandInState &) { m_origin = server.origin(); });
}

StandInBackend::~StandInBackend()
{
    // The server is deleted on its own thread once the loop ends (deferred deletions still
    // run after QThread::finished), before wait() returns and before the state goes away.
    m_thread.quit();
    m_thread.wait();
}

QUrl StandInBackend::apiBaseURL() const
{
    QUrl url = m_origin;
    url.setPath(QStringLiteral("/api"));
    return url;
}

QUrl StandInBackend::origin() const
{
    return m_origin;
}

void StandInBackend::queueAnswer(QByteArray method, QByteArray path, StandInAnswer answer)
{
    onServerThread([&](StandInServer &server, StandInState &) {
        server.queueAnswer(std::move(method), std::move(path), std::move(answer));
    });
}

QList<RecordedRequest> StandInBackend::requests() const
{
    QList<RecordedRequest> requests;
    onServerThread([&requests](StandInServer &server, StandInState &) { requests = server.requests(); });
    return requests;
}

QList<RecordedRequest> StandInBackend::requests(const QByteArray &method, const QByteArray &path) const
{
    QList<RecordedRequest> found;
    // Filters a copy on the test thread, so requests that arrive meanwhile are not in the result.
    for (const RecordedRequest &request : requests())
        if (request.method == method && request.path() == path)
            found.append(request);
    return found;
}

void StandInBackend::clearRequests()
{
    onServerThread([](StandInServer &server, StandInState &) { server.clearRequests(); });
}

void StandInBackend::onServerThread(const std::function<void(StandInServer &, StandInState &)> &work) const
{
    StandInServer *server = m_server;
    StandInState *state = m_state.get();
    // The server object serves as the context that selects the thread: the call is queued to the
    // event loop of the thread it lives on.
    QMetaObject::invokeMethod(
        server, [&work, server, state] { work(*server, *state); }, Qt::BlockingQueuedConnection);
}

QString StandInBackend::acceptToken(const QString &subject, QString token)
{
    // An issued token is written back into the `token` parameter through the reference, ready to
    // be returned.
    onServerThread([&](StandInServer &, StandInState &state) {
        if (token.isEmpty())
            token = state.issueToken(subject);
        else
            state.subjectByToken.insert(token, subject);
    });
    return token;
}
