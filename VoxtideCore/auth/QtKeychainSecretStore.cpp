#include "auth/QtKeychainSecretStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <QStringList>

#include <memory>
#include <optional>

namespace {

// Deletes a QObject once control is back in the event loop: the coroutine resumes from a
// queued call on the very object it awaited, which must not be deleted under that call.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <typename T>
using LaterDeleted = std::unique_ptr<T, DeleteLater>;

template <typename T>
QCoro::Task<std::optional<T>> askTheBus(QString method, QVariantList arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       method);
    call.setArguments(arguments);
    const LaterDeleted<QDBusPendingCallWatcher> watcher(new QDBusPendingCallWatcher(bus.asyncCall(call)));
    co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<T> reply = *watcher;
    if (reply.isError())
        co_return std::nullopt;
    co_return reply.value();
}

// Whether one of the names is taken on the session bus or can be started by it. The bus
// answers both questions itself, at once: nothing waits for a missing service.
QCoro::Task<bool> busOffersOneOf(QStringList names)
{
    // The arguments are made before each co_await: an initializer list inside a co_await
    // expression trips GCC's coroutine lowering.
    const QString hasOwner = QStringLiteral("NameHasOwner");
    const QString listActivatable = QStringLiteral("ListActivatableNames");
    for (const QString &name : names) {
        QVariantList arguments;
        arguments.append(name);
        const std::optional<bool> owned = co_await askTheBus<bool>(hasOwner, std::move(arguments));
        if (owned.value_or(false))
            co_return true;
    }
    const std::optional<QStringList> activatable = co_await askTheBus<QStringList>(listActivatable, QVariantList());
    if (!activatable)
        co_return false;
    for (const QString &name : names) {
        if (activatable->contains(name))
            co_return true;
    }
    co_return false;
}

// Whether the Secret Service reports the default collection, where QtKeychain keeps its
// items, as locked. Asking never prompts; reading an item from a locked collection would
// make the Secret Service ask the user to unlock it. Any failure to ask (no Secret
// Service on the bus, no default collection) answers false and leaves the decision to
// QtKeychain.
QCoro::Task<bool> defaultCollectionIsLocked()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    constexpr int timeoutMs = 10'000;
    const LaterDeleted<QDBusPendingCallWatcher> watcher(
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, timeoutMs)));
    co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError())
        co_return false;
    co_return reply.value().variant().toBool();
}

// Runs one job to its end. The job is made here, so nothing else can delete it while
// QtKeychain still works on it; it is never given the plain-text fallback.
template <typename Job>
QCoro::Task<LaterDeleted<Job>> run(LaterDeleted<Job> job, QString account)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(account);
    // Connected before the start, so that even an immediate finish is seen.
    auto finished = qCoro(static_cast<QKeychain::Job *>(job.get()), &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    co_return job;
}

QCoro::Task<std::optional<QString>> readItem(QString service, QString account)
{
    const bool reachable = co_await busOffersOneOf(QtKeychainSecretStore::busNames);
    if (!reachable)
        co_return std::nullopt;
    const bool locked = co_await defaultCollectionIsLocked();
    if (locked)
        co_return std::nullopt;
    const auto job = co_await run(LaterDeleted<QKeychain::ReadPasswordJob>(new QKeychain::ReadPasswordJob(service)),
                                  std::move(account));
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    QString text = job->textData();
    if (text.isEmpty())
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<bool> writeItem(QString service, QString account, QString value)
{
    const bool reachable = co_await busOffersOneOf(QtKeychainSecretStore::busNames);
    if (!reachable)
        co_return false;
    // One store call: the Secret Service replaces an item with the same attributes in
    // place, so a failed write keeps the previous text.
    LaterDeleted<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service));
    job->setTextData(value);
    const auto finished = co_await run(std::move(job), std::move(account));
    co_return finished->error() == QKeychain::NoError;
}

QCoro::Task<bool> removeItem(QString service, QString account)
{
    // Nothing can have been kept where there is no store.
    const bool reachable = co_await busOffersOneOf(QtKeychainSecretStore::busNames);
    if (!reachable)
        co_return true;
    const auto job = co_await run(LaterDeleted<QKeychain::DeletePasswordJob>(new QKeychain::DeletePasswordJob(service)),
                                  std::move(account));
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

} // namespace

const QStringList QtKeychainSecretStore::busNames{
    QStringLiteral("org.freedesktop.secrets"),
    QStringLiteral("org.kde.kwalletd6"),
    QStringLiteral("org.kde.kwalletd5"),
};

QtKeychainSecretStore::QtKeychainSecretStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> QtKeychainSecretStore::read(QString account)
{
    return readItem(m_service, std::move(account));
}

QCoro::Task<bool> QtKeychainSecretStore::write(QString account, QString value)
{
    return writeItem(m_service, std::move(account), std::move(value));
}

QCoro::Task<bool> QtKeychainSecretStore::remove(QString account)
{
    return removeItem(m_service, std::move(account));
}

QCoro::Task<bool> QtKeychainSecretStore::isAvailable()
{
    return busOffersOneOf(busNames);
}
