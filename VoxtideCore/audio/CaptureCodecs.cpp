#include "audio/CaptureCodecs.h"
#include "audio/CaptureCodecsInBackground.h"

#include "audio/AudioLog.h"
#include "foundation/LazyModule.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace {

LazyModule &captureCodecsModule()
{
    static LazyModule module(QString::fromLatin1(captureCodecsModuleFile), QByteArray(captureCodecsEntryName));
    return module;
}

} // namespace

CaptureCodecs *CaptureCodecs::load(QString *reason)
{
    return captureCodecsModule().object<CaptureCodecs>(audioLog, "Capture codecs", reason);
}

QCoro::Task<CaptureCodecs *> openCaptureCodecsInBackground()
{
    if (captureCodecsModule().isSettled())
        co_return CaptureCodecs::load();
    // Shared: the pool's task must be copyable. The global pool is waited for when the
    // application object goes, so the open never outlives the process's statics.
    auto promise = std::make_shared<QPromise<CaptureCodecs *>>();
    QFuture<CaptureCodecs *> opened = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise] {
        promise->addResult(CaptureCodecs::load());
        promise->finish();
    });
    co_return co_await opened;
}
