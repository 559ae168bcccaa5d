/*
 * Builds the error value, deriving its UTF-8 text from the stored message.
 */
#include "audio/MicrophoneEngineError.h"

#include <utility>

MicrophoneEngineError::MicrophoneEngineError(int code, QString message)
    : m_code(code)
    , m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}
