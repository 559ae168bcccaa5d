#include "audio/FakeAudioDeviceDirectory.h"

#include <QPointer>

#include <QCoroTimer>

void FakeAudioDeviceDirectory::listOnFirstRefresh(AudioDeviceSnapshot server)
{
    m_listed = false;
    m_unlisted = std::move(server);
    publish(AudioDeviceSnapshot{});
}

QCoro::Task<void> FakeAudioDeviceDirectory::refresh()
{
    ++m_refreshCount;
    if (!m_unlisted)
        co_return;
    QPointer self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self || !m_unlisted)
        co_return;
    AudioDeviceSnapshot server = std::move(*m_unlisted);
    m_unlisted.reset();
    m_listed = true;
    const bool unchanged = server == m_snapshot;
    publish(std::move(server));
    // The first listing counts as a change of the inputs even when nothing is listed.
    if (unchanged)
        Q_EMIT inputDevicesChanged();
}
