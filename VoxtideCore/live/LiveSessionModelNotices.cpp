// The notices the model posts by itself: a microphone that went away while recording.

#include "live/LiveSessionModel.h"

#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchPlatform.h"
#include "workspace/WorkbenchTimings.h"

void LiveSessionModel::announceMicrophoneFallback(const QString &from, const QString &to, bool notify)
{
    if (!m_session.isRecording.get() || m_lifecycle.isStopping())
        return;
    m_capture.microphoneName.set(to);
    if (!notify)
        return;

    const QString text = from + QStringLiteral(" is no longer available. Recording continues on ") + to
                         + QLatin1Char('.');
    m_workspace.bannerSink().report(text);
    // Only the newest notice is cleared, and only while the banner still shows it.
    m_books.microphoneNoticeClear.cancel();
    m_books.microphoneNoticeClear = TaskHandle::make();
    clearMicrophoneNoticeLater(m_books.microphoneNoticeClear, text);
}

QCoro::Task<void> LiveSessionModel::clearMicrophoneNoticeLater(TaskHandle handle, QString text)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const bool elapsed = co_await m_platform.clock().sleep(handle, m_timings.microphoneNoticeDuration);
    if (!elapsed || !guard.alive())
        co_return;
    if (m_workspace.banner().bannerError.get() == text)
        m_workspace.bannerSink().report(std::nullopt);
}
