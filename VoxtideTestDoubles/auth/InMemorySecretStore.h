#pragma once

#include "auth/SecretStore.h"

#include <QSet>
#include <QStringList>

#include <coroutine>
#include <map>

// The secret store of tests: items in memory, writes or removals that fail for chosen
// accounts, a log of the operations in the order they began, and one operation that can
// be held until the test releases it. Operations that are not held finish at once.
// Main thread only.
class InMemorySecretStore final : public SecretStore
{
public:
    enum class Operation { read, write, remove };

    InMemorySecretStore() = default;
    // A held operation then ends as a failure, without touching the items.
    ~InMemorySecretStore() override;
    InMemorySecretStore(const InMemorySecretStore &) = delete;
    InMemorySecretStore &operator=(const InMemorySecretStore &) = delete;

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString account) override;
    [[nodiscard]] QCoro::Task<bool> write(QString account, QString value) override;
    [[nodiscard]] QCoro::Task<bool> remove(QString account) override;

    // The items as they stand, by account; set them directly to plant any text.
    std::map<QString, QString> items;

    // Writes, or removals, of these accounts fail and change nothing.
    QSet<QString> failingWrites;
    QSet<QString> failingRemoves;

    // Each operation as "<read|write|remove> <account>", in the order they began. Never
    // the values.
    [[nodiscard]] const QStringList &log() const { return m_log; }
    void clearLog() { m_log.clear(); }

    // The next `operation` on `account` waits, once logged, until release(), which
    // carries it on before returning.
    void holdNext(Operation operation, QString account);
    [[nodiscard]] bool isHolding() const { return bool(m_held); }
    void release();

private:
    class Hold;

    // Logs the operation; true when it must wait for release() first.
    [[nodiscard]] bool begin(Operation operation, const QString &account);

    QStringList m_log;
    std::optional<std::pair<Operation, QString>> m_nextHold;
    std::coroutine_handle<> m_held;
    bool m_destroying = false;
};
