/*
 * Turns an error kind into its display text, fixed as UTF-8 when the error is built.
 */
#include "audio/AudioError.h"

AudioError::AudioError(Kind kind)
    : m_kind(kind)
    , m_what(errorDescription().toUtf8())
{
}

QString AudioError::errorDescription() const
{
    // Without a default label, compilers can warn when a new kind has no text here.
    switch (m_kind) {
    case Kind::converterUnavailable:
        return QStringLiteral("Audio converter unavailable");
    case Kind::bufferUnavailable:
        return QStringLiteral("Audio buffer unavailable");
    case Kind::permissionDenied:
        return QStringLiteral("Microphone permission denied");
    case Kind::noInput:
        return QStringLiteral("No audio input is available");
    }
    return {};
}
