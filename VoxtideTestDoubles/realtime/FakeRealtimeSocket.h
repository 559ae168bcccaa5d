#pragma once

#include "realtime/RealtimeSocket.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

// A realtime socket that a test drives by hand: it records what the controller opens,
// sends and pings, and the test decides when sends finish, what arrives and when the
// connection fails. Keeps the contract of RealtimeSocket: nothing is emitted from inside
// the controller's calls (automatic completions are queued), completions come in order,
// and a failure finishes every unfinished send and ping first.
class FakeRealtimeSocket final : public RealtimeSocket
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeRealtimeSocket)

public:
    struct Sent
    {
        MessageId id = 0;
        RealtimeSocketMessage message;
        bool finished = false;
    };

    explicit FakeRealtimeSocket(QObject *parent = nullptr);

    void open(const QNetworkRequest &request) override;
    MessageId send(const RealtimeSocketMessage &message) override;
    MessageId sendPing() override;
    void cancel(quint16 closeCode) override;

    // What the controller did.
    [[nodiscard]] const std::optional<QNetworkRequest> &openedRequest() const { return m_request; }
    [[nodiscard]] const std::vector<Sent> &sent() const { return m_sent; }
    [[nodiscard]] QList<QByteArray> sentTexts() const;
    [[nodiscard]] QList<QByteArray> sentBinaries() const;
    [[nodiscard]] const std::vector<MessageId> &pings() const { return m_pings; }
    [[nodiscard]] const QList<quint16> &cancelCodes() const { return m_cancelCodes; }
    [[nodiscard]] bool hasFailed() const { return m_failed; }

    // When set (the default), every send finishes successfully on the next turn of the
    // event loop.
    void setFinishSendsAutomatically(bool automatic) { m_automatic = automatic; }
    // Finishes the oldest unfinished send, with `error` or successfully; false when none.
    bool finishNextSend(std::optional<QString> error = std::nullopt);

    // What the server does.
    void receiveText(const QByteArray &utf8);
    void receiveBinary(const QByteArray &data);
    void answerPings();
    // When set, every ping is answered on the next turn of the event loop, as a live peer
    // does. Off by default: pings wait for answerPings().
    void setAnswerPingsAutomatically(bool automatic) { m_answerPings = automatic; }
    // Ends the connection: unfinished sends and pings fail with the description, then
    // failed is emitted. Nothing after the first failure.
    void fail(const RealtimeSocketFailure &failure);
    // The same, the way a real socket does it: the connection is gone at once (later sends
    // fail), and the reports follow on the next turn of the event loop.
    void failLater(const RealtimeSocketFailure &failure);

Q_SIGNALS:
    // For a test that acts the moment a ping leaves. Emitted from inside sendPing(), so the
    // controller is still in its call: only queued work (failLater, a queued answer) is safe.
    void pinged(RealtimeSocket::MessageId id);

private:
    void reportFailure(const RealtimeSocketFailure &failure);

    std::optional<QNetworkRequest> m_request;
    std::vector<Sent> m_sent;
    std::vector<MessageId> m_pings;
    std::vector<MessageId> m_unansweredPings;
    QList<quint16> m_cancelCodes;
    MessageId m_lastId = 0;
    bool m_automatic = true;
    bool m_answerPings = false;
    bool m_failed = false;
};

// Hands out fake sockets to a controller and keeps track of them.
class FakeRealtimeSocketFactory final
{
public:
    [[nodiscard]] RealtimeSocketFactory factory();
    // Every socket made so far, oldest first; null once the controller deleted it.
    [[nodiscard]] const QList<QPointer<FakeRealtimeSocket>> &sockets() const { return m_sockets; }
    // The newest socket.
    [[nodiscard]] FakeRealtimeSocket *last() const;
    // Applied to every socket made from now on.
    void setFinishSendsAutomatically(bool automatic) { m_automatic = automatic; }

private:
    QList<QPointer<FakeRealtimeSocket>> m_sockets;
    bool m_automatic = true;
};
