/*
 * Keeps secrets in a map and lets a test stop one operation midway. Each operation first goes
 * through begin(), which logs it and says whether it was chosen by holdNext(); if so it suspends
 * on a Hold, which parks its coroutine handle in the store. release() or the destructor resumes
 * that handle, and the operation then works on the items or gives up.
 */
#include "auth/InMemorySecretStore.h"

#include <utility>

namespace {

QString operationName(InMemorySecretStore::Operation operation)
{
    switch (operation) {
    case InMemorySecretStore::Operation::read:
        return QStringLiteral("read");
    case InMemorySecretStore::Operation::write:
        return QStringLiteral("write");
    case InMemorySecretStore::Operation::remove:
        return QStringLiteral("remove");
    }
    return {};
}

} // namespace

// Awaited only as a named variable: QCoro passes an awaiter on by reference, and GCC 12
// can end a temporary one's life while the coroutine is suspended on it.
class InMemorySecretStore::Hold
{
public:
    explicit Hold(InMemorySecretStore &store)
        : m_store(store)
    {
    }
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { m_store.m_held = handle; }
    // False when the store is being destroyed: the operation must not touch it again.
    [[nodiscard]] bool await_resume() const noexcept { return !m_store.m_destroying; }

private:
    InMemorySecretStore &m_store;
};

InMemorySecretStore::~InMemorySecretStore()
{
    // Set before resuming, so that await_resume() returns false and the operation ends while the
    // store's members still exist.
    m_destroying = true;
    if (m_held)
        std::exchange(m_held, {}).resume();
}

void InMemorySecretStore::holdNext(Operation operation, QString account)
{
    // Replaces an earlier hold that no operation has met yet.
    m_nextHold.emplace(operation, std::move(account));
}

void InMemorySecretStore::release()
{
    // m_held is emptied before the coroutine runs, so isHolding() is already false for the code
    // that it carries on.
    if (m_held)
        std::exchange(m_held, {}).resume();
}

bool InMemorySecretStore::begin(Operation operation, const QString &account)
{
    m_log.append(operationName(operation) + u' ' + account);
    // Other operations and other accounts pass by and leave the hold armed; a match uses it up.
    if (!m_nextHold || *m_nextHold != std::pair(operation, account))
        return false;
    m_nextHold.reset();
    return true;
}

QCoro::Task<std::optional<QString>> InMemorySecretStore::read(QString account)
{
    if (begin(Operation::read, account)) {
        Hold hold(*this);
        if (!co_await hold)
            co_return std::nullopt;
    }
    // Looked up after the hold, so a held read sees changes made to the items while it waited.
    const auto item = items.find(account);
    if (item == items.end())
        co_return std::nullopt;
    co_return item->second;
}

QCoro::Task<bool> InMemorySecretStore::write(QString account, QString value)
{
    if (begin(Operation::write, account)) {
        Hold hold(*this);
        if (!co_await hold)
            co_return false;
    }
    // Also checked after the hold, so a test can decide the failure while the write is waiting.
    if (failingWrites.contains(account))
        co_return false;
    items[account] = std::move(value);
    co_return true;
}

QCoro::Task<bool> InMemorySecretStore::remove(QString account)
{
    if (begin(Operation::remove, account)) {
        Hold hold(*this);
        if (!co_await hold)
            co_return false;
    }
    if (failingRemoves.contains(account))
        co_return false;
    // Removing an account that has no item still counts as success.
    items.erase(account);
    co_return true;
}
