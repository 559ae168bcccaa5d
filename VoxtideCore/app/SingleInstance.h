#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QTimer;

// Keeps one running instance per user and hands the arguments of later launches to it. The
// desktop starts a fresh process for every "voxtide:" link the browser follows (the end of
// a hosted sign-in among them); that process finds the running instance, gives it its URLs
// and exits.
//
// The instances meet at a local socket in the user's runtime folder. The choice between
// primary and secondary is made under a lock file in the same folder, so two processes
// starting together cannot both become primary; a socket left behind by a primary that
// crashed is removed. The socket is reachable by its owner only.
//
// One connection carries one message: the frame magic, a 32-bit big-endian payload length
// (at most maxMessageBytes) and a JSON array of URL strings. The primary answers a
// well-formed message with one acknowledgement byte. Anything else, or a client that stays
// silent for longer than the read timeout, is dropped. Only "voxtide" URLs are passed on.
//
// Main thread only. The URLs may carry one-time authorization codes: no URL query is
// logged.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role {
        undecided, // start() has not run
        primary,   // this process listens for later launches
        secondary, // another instance runs; hand it the URLs with sendToPrimary()
        failed,    // neither could be settled; errorString() says why
    };

    // How a handover ended.
    enum class HandOver {
        delivered,   // the primary acknowledged the URLs
        tooLarge,    // the message would exceed maxMessageBytes; nothing was sent
        unreachable, // not a secondary, the primary is gone, or it did not answer in time
    };

    static constexpr qsizetype maxMessageBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds defaultTimeout{5000};
    static inline const QByteArray frameMagic = QByteArrayLiteral("VXH1");
    static constexpr char acknowledgement = '\x06';

    // `name` becomes the file names of the socket and the lock file in `runtimeFolder`
    // (letters, digits, '.', '_' and '-' only). An empty folder means the user's runtime
    // folder (QStandardPaths::RuntimeLocation).
    explicit SingleInstance(QString name, QString runtimeFolder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Settles the role once; later calls return the settled role.
    Role start();
    [[nodiscard]] Role role() const { return m_role; }
    [[nodiscard]] const QString &errorString() const { return m_error; }
    // The socket's path once start() has found the runtime folder.
    [[nodiscard]] const QString &socketPath() const { return m_socketPath; }

    // Secondary only, once, right after start() (the primary drops a connection that stays
    // silent for the timeout): sends `urls` over the connection start() made and waits for the
    // acknowledgement.
    [[nodiscard]] QCoro::Task<HandOver> sendToPrimary(QList<QUrl> urls);

    // How long the primary waits for a client's whole message, and a secondary for the
    // acknowledgement. Tests shorten it.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // The message for `urls`, or nothing when it would exceed maxMessageBytes.
    [[nodiscard]] static std::optional<QByteArray> encodeMessage(const QList<QUrl> &urls);

Q_SIGNALS:
    // Primary only: a later launch handed over its "voxtide" URLs, in its order. An empty
    // list is a plain second launch.
    void urlsReceived(QList<QUrl> urls);

private:
    Role fail(QString why);
    [[nodiscard]] Role listen(const QString &path);
    void acceptConnections();
    void readFrom(QLocalSocket *socket, QByteArray &buffer, QTimer *deadline);

    QString m_name;
    QString m_folder;
    Role m_role = Role::undecided;
    QString m_error;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    QString m_socketPath;
    QLocalServer *m_server = nullptr;      // child; primary only
    std::unique_ptr<QLocalSocket> m_client; // secondary only: connected in start(), taken by sendToPrimary()
};
