#pragma once

#include "auth/SecretStore.h"

// The desktop's secret store through QtKeychain: on Linux the Secret Service (the login
// keyring), reached by asynchronous D-Bus calls on the calling thread, so nothing here
// blocks the main thread and no worker thread is needed.
//
// Items are written into the user's default collection, which the Secret Service keeps
// encrypted at rest and does not copy to other machines. QtKeychain's plain-text fallback
// stays off: where there is no secret store, operations fail instead.
//
// A read never asks the user anything: while the default collection is locked, every
// item reads as absent. Writes and removals follow the user's own sign-in or sign-out,
// and may let the desktop ask to unlock the keyring.
//
// Main thread only; an operation may outlive the store.
class QtKeychainSecretStore final : public SecretStore
{
public:
    explicit QtKeychainSecretStore(QString service);

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString account) override;
    [[nodiscard]] QCoro::Task<bool> write(QString account, QString value) override;
    [[nodiscard]] QCoro::Task<bool> remove(QString account) override;

private:
    QString m_service;
};
