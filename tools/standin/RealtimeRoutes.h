#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class RealtimeConnection;
class RealtimeSpeech;
struct RecordedRequest;
class StandInServer;
struct StandInState;

// The realtime websocket "v1/realtime/sessions/<id>" on the stand-in's port: it checks the
// one-time ticket of session create or resume and the token subprotocol, answers the start
// message with "session.ready", checks every audio frame, counts the samples, and answers
// stretches of speech with transcript, translation, summary and outline events.
void installRealtimeRoutes(StandInServer &server, StandInState &state);

// The endpoint's live connections, for tests that make the service misbehave. Lives on the
// server's thread; call it there (StandInBackend::onServerThread).
class RealtimeEndpoint final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealtimeEndpoint)

public:
    RealtimeEndpoint(StandInServer &server, StandInState &state);
    ~RealtimeEndpoint() override;

    // The endpoint installed on `server`, or null.
    [[nodiscard]] static RealtimeEndpoint *of(StandInServer &server);

    // Ends the session's open connections as a failing network would, without a close
    // frame: the server stops sending, shuts its side, and still counts what the client had
    // already sent until the client closes. The number of connections dropped.
    int dropConnections(const QString &sessionId);
    // Makes the session's open connections go quiet as a peer behind a half-open connection
    // does: the client's bytes are still taken in but never read, so no frame is counted, no
    // ping is answered and no event goes out, and the connection never ends by itself. The
    // number of connections stalled.
    int stallConnections(const QString &sessionId);
    // Sends one event to the session's open connections; how many got it.
    int sendEvent(const QString &sessionId, const QJsonObject &event);
    [[nodiscard]] int openConnections(const QString &sessionId) const;

private:
    friend class RealtimeConnection;

    // Offered every websocket upgrade request; takes those it accepts.
    bool takeUpgrade(QTcpSocket *socket, const RecordedRequest &request);
    void adoptPendingConnections();
    void forget(RealtimeConnection *connection);

    StandInState &m_state;
    QWebSocketServer *m_webSockets;
    // Handed to the websocket server, by peer port, until the handshake completes.
    QHash<quint16, QPair<QPointer<QTcpSocket>, QString>> m_handedOver;
    QList<RealtimeConnection *> m_connections;
    // What each session's audio has said so far, across its connections.
    QHash<QString, std::shared_ptr<RealtimeSpeech>> m_speech;
};
