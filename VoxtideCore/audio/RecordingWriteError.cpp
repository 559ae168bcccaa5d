#include "audio/RecordingWriteError.h"

#include <utility>

// m_what is built by errorDescription(), which reads m_reason, so m_reason must be declared first.
RecordingWriteError::RecordingWriteError(QString reason)
    : m_reason(std::move(reason))
    , m_what(errorDescription().toUtf8())
{
}

QString RecordingWriteError::errorDescription() const
{
    return QStringLiteral("Recording write failed: %1").arg(m_reason);
}
