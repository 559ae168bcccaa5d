#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <memory>

// A module's object without waiting on the calling thread for the module's first open
// (mapping its libraries): `load` runs on a pool thread, and the awaiting coroutine
// resumes on its own thread. Once the module is `settled`, `load` returns at once and runs
// right here.
template <class Object>
QCoro::Task<Object *> openOnPool(bool settled, Object *(*load)(QString *))
{
    if (settled)
        co_return load(nullptr);
    // Shared: the pool's task must be copyable. The global pool is waited for when the
    // application object goes, so the open never outlives the process's statics.
    auto promise = std::make_shared<QPromise<Object *>>();
    QFuture<Object *> opened = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, load] {
        promise->addResult(load(nullptr));
        promise->finish();
    });
    co_return co_await opened;
}
