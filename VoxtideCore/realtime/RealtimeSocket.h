#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One message of the realtime socket as it leaves the client.
struct RealtimeSocketMessage
{
    enum class Kind {
        text,   // UTF-8 JSON
        binary, // an audio frame
    };

    Kind kind = Kind::text;
    QByteArray data;

    [[nodiscard]] static RealtimeSocketMessage text(QByteArray utf8) { return {Kind::text, std::move(utf8)}; }
    [[nodiscard]] static RealtimeSocketMessage binary(QByteArray bytes) { return {Kind::binary, std::move(bytes)}; }

    friend bool operator==(const RealtimeSocketMessage &, const RealtimeSocketMessage &) = default;
};

// How a socket ended without being asked to.
struct RealtimeSocketFailure
{
    QString description; // user-facing; never holds the ticket or the token
    // The HTTP status when the server answered the upgrade request with anything but 101.
    std::optional<int> refusedUpgradeStatus;

    friend bool operator==(const RealtimeSocketFailure &, const RealtimeSocketFailure &) = default;
};

// The websocket of one live session, as the session controller sees it: open it from an
// upgrade request, send text and binary messages and pings and learn when each is done,
// receive messages one by one in arrival order, and cancel it with a close code. One object
// serves one connection and is never reopened.
//
// Contract shared by every implementation (the controller relies on it):
// - Main thread only.
// - No signal is emitted from inside a call to the socket; results arrive later from the
//   event loop, so a caller never sees a completion before it has the message's id.
// - sendFinished and pingFinished come once per id, in the order the messages were sent.
// - failed comes at most once. When the connection ends, every send and ping not yet
//   finished finishes with an error first, in order, then failed follows. A send or ping
//   made after the end still finishes, with an error, and may come after failed.
// - After cancel(), the socket may still report failed (the controller ignores sockets it
//   has abandoned); it must not be deleted from inside one of its own signals (use
//   deleteLater).
class RealtimeSocket : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealtimeSocket)

public:
    using MessageId = quint64;

    explicit RealtimeSocket(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // Starts the connection. The request carries the URL (ws or wss), its headers
    // ("Sec-WebSocket-Protocol" among them) and its transfer timeout, which bounds the
    // upgrade.
    virtual void open(const QNetworkRequest &request) = 0;

    // Queues a message; before the upgrade completes it waits for it. A send is finished
    // when its last byte has been handed to the network.
    virtual MessageId send(const RealtimeSocketMessage &message) = 0;
    // Finished when the matching pong arrives.
    virtual MessageId sendPing() = 0;

    // Closes with this code and no reason. Sends and pings not yet finished fail.
    virtual void cancel(quint16 closeCode) = 0;

Q_SIGNALS:
    void textMessageReceived(const QByteArray &utf8);
    void binaryMessageReceived(const QByteArray &data);
    // `error` is empty when the message went out.
    void sendFinished(RealtimeSocket::MessageId id, const std::optional<QString> &error);
    // `error` is empty when the pong came back.
    void pingFinished(RealtimeSocket::MessageId id, const std::optional<QString> &error);
    void failed(const RealtimeSocketFailure &failure);
};

// Makes the socket of each new connection; the controller takes ownership.
using RealtimeSocketFactory = std::function<std::unique_ptr<RealtimeSocket>()>;
