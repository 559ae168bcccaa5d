#pragma once

#include "workbench/WorkbenchNavigation.h"

#include <QList>
#include <QString>

// The serial of one window's open requests. An open that must first prepare something
// (load a note, fetch a recording) takes a ticket when asked and goes ahead only while the
// ticket still equals one taken from the window as it is now: a later request raised the
// serial, and a change of route, path or trimmed search changed the rest, so either drops
// it without a trace. The serial only grows.
class WorkbenchOpenTickets final
{
public:
    struct Ticket final
    {
        qint64 serial = 0;
        WorkbenchRoute route;
        QList<WorkbenchDetail> path;
        // The search text trimmed of white space and line ends.
        QString searchQuery;

        [[nodiscard]] static Ticket of(qint64 serial, const WorkbenchNavigation &navigation)
        {
            return {serial, navigation.route, navigation.path, navigation.searchText.trimmed()};
        }

        friend bool operator==(const Ticket &, const Ticket &) = default;
    };

    qint64 latestSerial = 0;
};
