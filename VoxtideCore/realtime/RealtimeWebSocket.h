#pragma once

#include "realtime/RealtimeSocket.h"
#include "realtime/WebSocketProtocol.h"

#include <QPointer>
#include <QTimer>

#include <deque>

class QTcpSocket;

// The realtime socket over TCP (ws) or TLS (wss), speaking the websocket protocol itself.
// Qt's own websocket client hides the HTTP status of a refused upgrade, which the session
// needs (401 and 423 are account refusals), and it cannot say when one message has left;
// here the upgrade request is ours and every send is finished by the socket's
// bytesWritten. Main thread only; see RealtimeSocket for the contract.
class RealtimeWebSocket final : public RealtimeSocket
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealtimeWebSocket)

public:
    // A server message longer than this ends the connection (close code 1009).
    static constexpr qsizetype maximumIncomingMessageBytes = 16 * 1024 * 1024;
    // How long a close we started may take before the connection is cut.
    static constexpr int closeGraceMs = 2000;

    explicit RealtimeWebSocket(QObject *parent = nullptr);
    ~RealtimeWebSocket() override;

    void open(const QNetworkRequest &request) override;
    MessageId send(const RealtimeSocketMessage &message) override;
    MessageId sendPing() override;
    void cancel(quint16 closeCode) override;

private:
    enum class Stage {
        idle,
        connecting,  // TCP, then TLS for wss
        upgrading,   // request sent, reading the answer
        open,
        closing,     // our close frame is out; waiting for the connection to end
        finished,
    };

    struct Outgoing
    {
        MessageId id = 0;
        QByteArray frame;
        bool ping = false;
    };
    // A send whose last byte is at `endOffset` of everything handed to the TCP socket.
    struct Unwritten
    {
        MessageId id = 0;
        qint64 endOffset = 0;
    };

    void startUpgrade();
    void readAvailable();
    // True when reading what the server sent before the connection ended finished it.
    bool readRefusalBeforeEnd();
    void readFrames(QByteArrayView bytes);
    void onBytesWritten(qint64 count);
    void write(const Outgoing &outgoing);
    void writeControl(WebSocketProtocol::Opcode opcode, const QByteArray &payload);
    void finishPings(const QByteArray &pongPayload);
    // Sends our close frame with `closeCode` and lets the socket write it before the
    // connection ends (within closeGraceMs), so that the server learns why.
    void startClosing(quint16 closeCode);
    // Ends the connection over something the server sent: closes with `closeCode`, then
    // reports `description`. Messages the server sends meanwhile are dropped.
    void failConnection(quint16 closeCode, QString description);
    // Ends the connection: every unfinished send and ping fails, then `failure` is
    // reported. Always from the event loop, never from inside a call.
    void finish(RealtimeSocketFailure failure);

    Stage m_stage = Stage::idle;
    QPointer<QTcpSocket> m_tcp;
    QByteArray m_key;
    QByteArray m_upgradeRequest;
    QList<QByteArray> m_offeredSubprotocols;
    QByteArray m_responseHead;
    WebSocketProtocol::FrameReader m_reader{maximumIncomingMessageBytes};
    QTimer m_deadline; // the upgrade's timeout, then the close grace

    MessageId m_lastId = 0;
    std::deque<Outgoing> m_beforeOpen;
    std::deque<Unwritten> m_unwritten;
    std::deque<MessageId> m_pingsAwaitingPong;
    std::vector<MessageId> m_failedWhileClosing;
    qint64 m_bytesQueued = 0;
    qint64 m_bytesWritten = 0;
    bool m_closeFrameSent = false;
    std::optional<RealtimeSocketFailure> m_pendingFailure; // how it ends, once known
};
