/*
 * Gives access to the one lazily opened codecs module, either directly or through a pool thread.
 */
#include "audio/CaptureCodecs.h"
#include "audio/CaptureCodecsInBackground.h"

#include "audio/AudioLog.h"
#include "foundation/LazyModule.h"
#include "foundation/OpenOnPool.h"

namespace {

LazyModule &captureCodecsModule()
{
    // Built once, on the first call, even when several threads arrive together.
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
    return openOnPool(captureCodecsModule().isSettled(), &CaptureCodecs::load);
}
