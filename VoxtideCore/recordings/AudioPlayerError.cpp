/*
 * Builds the error's full text once, at construction, so that what() can hand out a pointer that
 * stays valid without allocating anything.
 */
#include "recordings/AudioPlayerError.h"

#include <utility>

// errorDescription() reads m_kind and m_reason, so both must stay declared before m_what.
AudioPlayerError::AudioPlayerError(Kind kind, QString reason)
    : m_kind(kind)
    , m_reason(std::move(reason))
    , m_what(errorDescription().toUtf8())
{
}

QString AudioPlayerError::errorDescription() const
{
    QString text;
    switch (m_kind) {
    case Kind::cannotOpen:
        text = QStringLiteral("The audio file could not be opened");
        break;
    case Kind::noAudio:
        text = QStringLiteral("The file holds no audio that can be played");
        break;
    case Kind::cannotDecode:
        text = QStringLiteral("The audio file could not be decoded");
        break;
    }
    if (!m_reason.isEmpty())
        text += QStringLiteral(" (") + m_reason + QLatin1Char(')');
    return text;
}
