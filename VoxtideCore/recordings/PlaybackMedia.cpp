/*
 * Reaches the playback module through one lazily built loader shared by all callers.
 */
#include "recordings/PlaybackMedia.h"

#include "audio/AudioLog.h"
#include "foundation/LazyModule.h"

PlaybackMedia *PlaybackMedia::load(QString *reason)
{
    // Static, so every call after the first reuses this same loader.
    static LazyModule module(QString::fromLatin1(playbackMediaModuleFile), QByteArray(playbackMediaEntryName));
    return module.object<PlaybackMedia>(audioLog, "Playback", reason);
}
