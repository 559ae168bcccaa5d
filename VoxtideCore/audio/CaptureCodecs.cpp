#include "audio/CaptureCodecs.h"

#include "audio/AudioLog.h"
#include "foundation/LazyModule.h"

#include <mutex>

CaptureCodecs *CaptureCodecs::load(QString *reason)
{
    static LazyModule module(QString::fromLatin1(captureCodecsModuleFile), QByteArray(captureCodecsEntryName));
    static std::once_flag logged;
    QString failure;
    if (void *entry = module.entry(&failure))
        return reinterpret_cast<CaptureCodecsEntry>(entry)();
    std::call_once(logged, [&failure] { qCCritical(audioLog, "Capture codecs unavailable: %s", qUtf8Printable(failure)); });
    if (reason)
        *reason = failure;
    return nullptr;
}
