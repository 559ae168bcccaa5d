#include "recordings/PlaybackMedia.h"

#include "audio/AudioLog.h"
#include "foundation/LazyModule.h"

#include <mutex>

PlaybackMedia *PlaybackMedia::load(QString *reason)
{
    static LazyModule module(QString::fromLatin1(playbackMediaModuleFile), QByteArray(playbackMediaEntryName));
    static std::once_flag logged;
    QString failure;
    if (void *entry = module.entry(&failure))
        return reinterpret_cast<PlaybackMediaEntry>(entry)();
    std::call_once(logged, [&failure] { qCCritical(audioLog, "Playback unavailable: %s", qUtf8Printable(failure)); });
    if (reason)
        *reason = failure;
    return nullptr;
}
