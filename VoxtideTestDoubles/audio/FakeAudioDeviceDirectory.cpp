#include "audio/FakeAudioDeviceDirectory.h"

QCoro::Task<void> FakeAudioDeviceDirectory::refresh()
{
    co_return;
}
