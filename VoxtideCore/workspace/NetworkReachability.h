#pragma once

#include <QObject>

// Whether this computer has a usable network path. Once started it reports the current
// path (when the system knows it) and then every change, always from the event loop,
// never from inside start().
//
// Main thread only.
class NetworkReachability : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkReachability)

public:
    using QObject::QObject;
    ~NetworkReachability() override = default;

    virtual void start() = 0;

Q_SIGNALS:
    void pathUpdated(bool satisfied);
};
