#pragma once

#include "support/PrivateDBus.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A Secret Service of the benchmark's own, as tests/auth/run-with-secret-service.sh gives
// the end-to-end tests: a private session bus with a gnome-keyring whose login keyring lives
// in a throw-away folder and is unlocked from the start. Nothing reaches the user's own
// keyring or session bus.
//
// start() also points this process's session bus there (and names no desktop, so that
// QtKeychain picks the Secret Service): call it before anything in the process opens the
// session bus, and keep one keyring for the life of the process, since the bus connection
// of the keyring library is made once. Main thread only.
class PrivateKeyring final
{
public:
    PrivateKeyring();
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    // Whether dbus-daemon and gnome-keyring-daemon are installed.
    [[nodiscard]] static bool isAvailable();

    // Starts the keyring on the bus and waits until it holds its bus name; why not, when it
    // could not.
    [[nodiscard]] std::optional<QString> start();

    // A child's environment on this bus, without the variables that name a desktop.
    void addTo(QProcessEnvironment &environment) const;

private:
    PrivateDBus m_bus;
    QTemporaryDir m_root;
    QProcess m_daemon;
};
