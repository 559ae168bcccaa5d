#pragma once

#include "auth/SecretStore.h"

#include <QStringList>

// The desktop's secret store through QtKeychain: on Linux the Secret Service (the login
// keyring), reached by asynchronous D-Bus calls on the calling thread, so nothing here
// blocks the main thread and no worker thread is needed.
//
// The macOS keychain attributes have no counterpart on the Secret Service; it gives
// instead: for the data-protection keychain, the user's default collection, encrypted at
// rest under the login password; for "accessible after first unlock, this device only",
// a collection that the desktop unlocks at login and that is never copied to another
// machine; for skipping authentication UI on reads, the lock check below. QtKeychain's
// plain-text fallback stays off: where there is no secret store, operations fail.
//
// A read never asks the user anything: while the default collection is locked, every
// item reads as absent. Writes and removals follow the user's own sign-in or sign-out,
// and may let the desktop ask to unlock the keyring. (Where QtKeychain picks KWallet on a
// Plasma desktop, the lock check only applies if the wallet also serves the Secret
// Service.)
//
// Where no secret store is on the session bus nor can be started by it, every operation
// fails at once (a removal finds nothing to remove and succeeds) instead of waiting for
// QtKeychain's calls to time out.
//
// Main thread only; an operation may outlive the store.
class QtKeychainSecretStore final : public SecretStore
{
public:
    explicit QtKeychainSecretStore(QString service);

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString account) override;
    [[nodiscard]] QCoro::Task<bool> write(QString account, QString value) override;
    [[nodiscard]] QCoro::Task<bool> remove(QString account) override;
    [[nodiscard]] QCoro::Task<bool> isAvailable() override;

    // The bus names QtKeychain can keep its items behind: the Secret Service, or KWallet
    // on a Plasma desktop.
    static const QStringList busNames;

private:
    QString m_service;
};
