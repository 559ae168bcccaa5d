/*
 * Reaches the sound server module through a single LazyModule, built on first use and shared by
 * load() and isSettled(), so both speak of the same state.
 */
#include "audio/PulseAudio.h"

#include "audio/AudioLog.h"
#include "foundation/LazyModule.h"

namespace {

LazyModule &pulseAudioModule()
{
    static LazyModule module(QString::fromLatin1(pulseAudioModuleFile), QByteArray(pulseAudioEntryName));
    return module;
}

} // namespace

PulseAudio *PulseAudio::load(QString *reason)
{
    return pulseAudioModule().object<PulseAudio>(audioLog, "Sound server module", reason);
}

bool PulseAudio::isSettled()
{
    return pulseAudioModule().isSettled();
}
