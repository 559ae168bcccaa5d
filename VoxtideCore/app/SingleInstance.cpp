#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <QCoroLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(singleInstanceLog, "com.voxtide.app")

using namespace std::chrono_literals;

constexpr qsizetype headerBytes = 8; // magic + 32-bit length
// Connecting to a local socket needs nothing from the other side's event loop: the kernel
// queues the connection. A primary that does not even take it within this time is wedged.
constexpr std::chrono::milliseconds connectTimeout = 2s;
// Another launch holds the lock only while it connects or starts listening.
constexpr std::chrono::milliseconds lockTimeout = 15s;
const QString acceptedScheme = QStringLiteral("voxtide");

// The socket and the lock file must sit in a folder nobody else can write to; otherwise
// another user could put their own socket in place of ours and collect the codes.
QString privateFolderProblem(const QString &folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QStringLiteral("the runtime folder %1 does not exist").arg(folder);
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("the runtime folder %1 is not private to this user").arg(folder);
    return {};
}

enum class FrameStatus { incomplete, malformed, complete };

FrameStatus frameStatus(const QByteArray &buffer, QString &problem)
{
    const qsizetype magicBytes = SingleInstance::frameMagic.size();
    if (!SingleInstance::frameMagic.startsWith(buffer.first(std::min(magicBytes, buffer.size())))) {
        problem = QStringLiteral("it does not start with the frame magic");
        return FrameStatus::malformed;
    }
    if (buffer.size() < headerBytes)
        return FrameStatus::incomplete;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + magicBytes);
    if (length > quint32(SingleInstance::maxMessageBytes)) {
        problem = QStringLiteral("it announces %1 bytes").arg(length);
        return FrameStatus::malformed;
    }
    if (buffer.size() < headerBytes + qsizetype(length))
        return FrameStatus::incomplete;
    if (buffer.size() > headerBytes + qsizetype(length)) {
        problem = QStringLiteral("bytes follow the message");
        return FrameStatus::malformed;
    }
    return FrameStatus::complete;
}

// The "voxtide" URLs of a payload, or nothing when the payload is not a JSON array of texts.
std::optional<QList<QUrl>> acceptedURLs(const QByteArray &payload)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<QUrl> urls;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        const QUrl url(value.toString(), QUrl::StrictMode);
        if (!url.isValid()) {
            qCWarning(singleInstanceLog) << "Ignored a handed-over text that is not a URL";
            continue;
        }
        if (url.scheme().compare(acceptedScheme, Qt::CaseInsensitive) != 0) {
            qCWarning(singleInstanceLog).noquote()
                << "Ignored a handed-over URL with the scheme" << url.scheme().left(40);
            continue;
        }
        urls.append(url);
    }
    return urls;
}

} // namespace

SingleInstance::SingleInstance(QString name, QString runtimeFolder, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_folder(std::move(runtimeFolder))
{
}

SingleInstance::~SingleInstance()
{
    // Closing the server removes its socket file, so the next launch starts cleanly.
    if (m_server)
        m_server->close();
}

SingleInstance::Role SingleInstance::fail(QString why)
{
    m_error = std::move(why);
    m_role = Role::failed;
    qCWarning(singleInstanceLog).noquote() << "Single-instance handover unavailable:" << m_error;
    return m_role;
}

SingleInstance::Role SingleInstance::start()
{
    if (m_role != Role::undecided)
        return m_role;

    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (!safeName.match(m_name).hasMatch() || m_name.startsWith(u'.'))
        return fail(QStringLiteral("the instance name is not a plain file name"));
    const QString folder =
        m_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : m_folder;
    if (folder.isEmpty())
        return fail(QStringLiteral("there is no runtime folder"));
    if (const QString problem = privateFolderProblem(folder); !problem.isEmpty())
        return fail(problem);
    m_socketPath = QDir(folder).filePath(m_name + QStringLiteral(".socket"));

    // Between "nobody answers" and "now we listen" another launch must not slip in.
    QLockFile lock(QDir(folder).filePath(m_name + QStringLiteral(".lock")));
    if (!lock.tryLock(lockTimeout))
        return fail(QStringLiteral("another launch keeps the start-up lock"));

    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(m_socketPath);
    if (client->state() == QLocalSocket::ConnectedState || client->waitForConnected(int(connectTimeout.count()))) {
        m_client = std::move(client);
        m_role = Role::secondary;
        return m_role;
    }
    if (client->error() == QLocalSocket::SocketTimeoutError)
        return fail(QStringLiteral("the running instance does not take connections"));
    // Nobody listens: whatever is left at the path belongs to a primary that is gone.
    if (QFile::exists(m_socketPath) && !QLocalServer::removeServer(m_socketPath))
        return fail(QStringLiteral("a stale socket could not be removed"));
    return listen(m_socketPath);
}

SingleInstance::Role SingleInstance::listen(const QString &path)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        const QString why = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return fail(QStringLiteral("cannot listen: %1").arg(why));
    }
    // Qt already restricts the socket to its owner; make sure of it rather than rely on it.
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(nativePath.constData(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()
        || ::chmod(nativePath.constData(), S_IRUSR | S_IWUSR) != 0) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
        return fail(QStringLiteral("the socket could not be made private"));
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    m_role = Role::primary;
    return m_role;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        // A client that connects and then says nothing must not keep a socket open forever.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            qCWarning(singleInstanceLog) << "Dropped a handover that did not arrive in time";
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, buffer, deadline] { readFrom(socket, *buffer, deadline); });
        deadline->start(m_timeout);
        if (socket->bytesAvailable() > 0)
            readFrom(socket, *buffer, deadline);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket, QByteArray &buffer, QTimer *deadline)
{
    // Never hold more than one whole message plus a byte that shows it is followed by more.
    buffer.append(socket->read(headerBytes + maxMessageBytes + 1 - buffer.size()));
    QString problem;
    const FrameStatus status = frameStatus(buffer, problem);
    if (status == FrameStatus::incomplete)
        return;
    std::optional<QList<QUrl>> urls;
    if (status == FrameStatus::complete) {
        urls = acceptedURLs(buffer.sliced(headerBytes));
        if (!urls)
            problem = QStringLiteral("it is not a list of texts");
    }
    buffer.clear();
    // One message per connection: whatever else comes is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    delete deadline;
    if (!urls) {
        qCWarning(singleInstanceLog).noquote() << "Ignored a handover message because" << problem;
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->putChar(acknowledgement);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT urlsReceived(*urls);
}

std::optional<QByteArray> SingleInstance::encodeMessage(const QList<QUrl> &urls)
{
    QJsonArray texts;
    for (const QUrl &url : urls)
        texts.append(url.toString(QUrl::FullyEncoded));
    const QByteArray payload = QJsonDocument(texts).toJson(QJsonDocument::Compact);
    if (payload.size() > maxMessageBytes)
        return std::nullopt;
    QByteArray message = frameMagic;
    char length[4];
    qToBigEndian<quint32>(quint32(payload.size()), length);
    message.append(length, sizeof length);
    message.append(payload);
    return message;
}

QCoro::Task<SingleInstance::HandOver> SingleInstance::sendToPrimary(QList<QUrl> urls)
{
    if (m_role != Role::secondary || !m_client)
        co_return HandOver::unreachable;
    const std::optional<QByteArray> message = encodeMessage(urls);
    if (!message) {
        qCWarning(singleInstanceLog) << "The URLs to hand over exceed the message limit";
        co_return HandOver::tooLarge;
    }
    // The socket belongs to this coroutine from here on, so that nothing deletes it while it
    // is awaited.
    const std::unique_ptr<QLocalSocket> socket = std::move(m_client);
    const std::chrono::milliseconds timeout = m_timeout;
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    if (socket->state() != QLocalSocket::ConnectedState)
        co_return HandOver::unreachable;
    socket->write(*message);
    socket->flush();
    while (socket->bytesAvailable() == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || socket->state() != QLocalSocket::ConnectedState)
            co_return HandOver::unreachable;
        co_await qCoro(socket.get()).waitForReadyRead(left);
    }
    char answer = 0;
    const bool acknowledged = socket->getChar(&answer) && answer == acknowledgement;
    socket->disconnectFromServer();
    co_return acknowledged ? HandOver::delivered : HandOver::unreachable;
}
