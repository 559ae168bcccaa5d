#include "workbench/UpdatedAgo.h"

QString updatedAgoText(const QDateTime &since, const QDateTime &now)
{
    // Integer division truncates toward zero, as the whole seconds elapsed are counted.
    const qint64 seconds = since.msecsTo(now) / 1000;
    if (seconds <= 4)
        return QStringLiteral("Updated just now");
    if (seconds <= 59)
        return QStringLiteral("Updated %1 s ago").arg(seconds);
    if (seconds <= 3599)
        return QStringLiteral("Updated %1 min ago").arg(seconds / 60);
    return QStringLiteral("Updated %1 h ago").arg(seconds / 3600);
}
