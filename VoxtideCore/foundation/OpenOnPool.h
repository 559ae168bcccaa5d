#pragma once

#include "foundation/RunOnPool.h"

#include <QCoroTask>
#include <QString>

// A module's object without waiting on the calling thread for the module's first open
// (mapping its libraries): `load` runs on a pool thread, and the awaiting coroutine
// resumes on its own thread. Once the module is `settled`, `load` returns at once and runs
// right here.
template <class Object>
QCoro::Task<Object *> openOnPool(bool settled, Object *(*load)(QString *))
{
    if (settled)
        co_return load(nullptr);
    // Named apart from the co_await: g++ 12 destroys a temporary made inside a co_await
    // expression twice.
    QCoro::Task<Object *> opening = runOnPool([load] { return load(nullptr); });
    co_return co_await std::move(opening);
}
