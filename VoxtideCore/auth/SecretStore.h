#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// A per-user store of small secret texts, each kept under one account name within the
// store's service. Failures are reported by result, never thrown, and never carry the
// value: callers cannot log what they do not get back.
//
// Main thread only. An operation keeps what it needs alive, so the store may be destroyed
// while one runs; the operation then still finishes.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // The item's text; nullopt when there is none, it cannot be read without asking the
    // user, or anything else goes wrong.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString account) = 0;

    // Creates the item or replaces its text in one step, so that a failed write leaves the
    // previous text in place rather than no item at all.
    [[nodiscard]] virtual QCoro::Task<bool> write(QString account, QString value) = 0;

    // Removes the item; removing an item that is not there succeeds.
    [[nodiscard]] virtual QCoro::Task<bool> remove(QString account) = 0;

    // Whether the store can keep anything on this computer at all. Answered at once, by
    // asking, never by waiting for something to time out; a store that is always there
    // says yes.
    [[nodiscard]] virtual QCoro::Task<bool> isAvailable() { co_return true; }
};
