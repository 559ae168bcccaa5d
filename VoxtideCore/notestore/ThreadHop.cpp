/*
 * Hands each thread its own QObject, created on first use and reused by later calls there.
 */
#include "notestore/ThreadHop.h"

#include <QThreadStorage>

namespace ThreadHop {

QObject *resumerForCurrentThread()
{
    static QThreadStorage<QObject *> perThread;
    if (!perThread.hasLocalData())
        perThread.setLocalData(new QObject);
    return perThread.localData();
}

} // namespace ThreadHop
