/*
 * Keeps one resumer per thread, made on first use, through which finished work queues a coroutine
 * back to its own thread. The mutex orders a late resume against the thread's end.
 */
#include "foundation/ThreadHop.h"

#include <QThreadStorage>

namespace ThreadHop {

void ThreadResumer::resume(std::coroutine_handle<> awaiting)
{
    const std::lock_guard lock(m_mutex);
    if (m_object)
        QMetaObject::invokeMethod(m_object, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
}

void ThreadResumer::retire()
{
    const std::lock_guard lock(m_mutex);
    // Deleting the object also drops resumptions still queued to it; later ones find null.
    delete std::exchange(m_object, nullptr);
}

namespace {

// Deleted by the thread storage as its thread ends, on that thread.
struct ThreadResumerHolder
{
    Resumer resumer = std::make_shared<ThreadResumer>(new QObject);
    ~ThreadResumerHolder() { resumer->retire(); }
};

} // namespace

Resumer resumerForCurrentThread()
{
    static QThreadStorage<ThreadResumerHolder *> perThread;
    if (!perThread.hasLocalData())
        perThread.setLocalData(new ThreadResumerHolder);
    return perThread.localData()->resumer;
}

} // namespace ThreadHop
