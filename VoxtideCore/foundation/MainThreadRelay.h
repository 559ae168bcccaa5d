#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

// Hands work from another thread (the writer's, the sound server's) to a QObject on
// its own thread, for as long as that object lives. Threads share it by shared_ptr;
// the object closes it first thing in its destructor. Unlike a QPointer, it may be
// copied on any thread while the object is being destroyed.
class MainThreadRelay final
{
public:
    explicit MainThreadRelay(QObject *target)
        : m_target(target)
    {
    }

    [[nodiscard]] static std::shared_ptr<MainThreadRelay> create(QObject *target)
    {
        return std::make_shared<MainThreadRelay>(target);
    }

    // Any thread. Work posted before close() but not yet run is dropped with the object.
    void post(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        if (m_target)
            QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
    }

    // The target's thread, from its destructor.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }

private:
    std::mutex m_mutex;
    QObject *m_target;
};
