// The notices the model posts by itself, and whose workspace it shows.

#include "workbench/WorkbenchModel.h"

#include "auth/JWTClaims.h"
#include "model/TrimmedText.h"
#include "workbench/WorkbenchClock.h"
#include "workbench/WorkbenchPlatform.h"

#include <QPointer>

// Posts the notice that recording moved to another microphone, and works out which user's
// workspace is shown. The notice goes to the banner, and a timer coroutine withdraws it later; the
// handle kept in the session state lets a newer notice cancel the older timer. The user id comes
// from the access token first and from the API client second, and an anonymous workspace has none.
void WorkbenchModel::announceMicrophoneFallback(const QString &from, const QString &to, bool notify)
{
    if (!m_session.isRecording.get() || m_session.isStopping)
        return;
    // Updated even when `notify` is false, so the displayed name follows the device in use without
    // a banner.
    m_capture.microphoneName.set(to);
    if (!notify)
        return;

    const QString text = from + QStringLiteral(" is no longer available. Recording continues on ") + to
                         + QLatin1Char('.');
    bannerSink().report(text);
    // Only the newest notice is cleared, and only while the banner still shows it.
    m_session.microphoneNoticeClear.cancel();
    m_session.microphoneNoticeClear = TaskHandle::make();
    clearMicrophoneNoticeLater(m_session.microphoneNoticeClear, text);
}

QCoro::Task<void> WorkbenchModel::clearMicrophoneNoticeLater(TaskHandle handle, QString text)
{
    QPointer self(this);
    const bool elapsed = co_await m_platform.clock().sleep(handle, m_session.microphoneNoticeDuration);
    // The model may be destroyed during the sleep, so `self` is checked before any member is used
    // again.
    if (!elapsed || !self)
        co_return;
    if (m_banner.bannerError.get() == text)
        bannerSink().report(std::nullopt);
}

std::optional<QString> WorkbenchModel::accountUserID(const std::optional<QString> &token) const
{
    if (!token)
        return std::nullopt;
    if (std::optional<QString> subject = jwtSubject(*token))
        return subject;
    // Reached when the token yields no subject; a blank id counts as none.
    return nonBlankTrimmed(m_apiClient.userID);
}

std::optional<QString> WorkbenchModel::currentUserID() const
{
    if (m_account.isAnonymousWorkspace)
        return std::nullopt;
    if (m_apiClient.accessToken)
        return accountUserID(m_apiClient.accessToken);
    return nonBlankTrimmed(m_apiClient.userID);
}

bool WorkbenchModel::hasAPICredentials() const
{
    return !m_account.isAnonymousWorkspace && m_apiClient.hasCredentials();
}
