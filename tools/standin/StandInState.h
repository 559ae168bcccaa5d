#pragma once

#include <QSet>
#include <QString>

// The stand-in's in-memory world, shared by the route files. Each subsystem's routes add
// the members they keep. Lives on the server's thread, like the routes that use it.
struct StandInState
{
    // Sessions the client ended, by decoded identifier.
    QSet<QString> endedSessionIds;
};
