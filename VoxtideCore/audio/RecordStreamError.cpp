/*
 * Keeps the message as UTF-8 too, so what() returns a lasting pointer.
 */
#include "audio/RecordStreamError.h"

#include <utility>

RecordStreamError::RecordStreamError(int code, QString message)
    : m_code(code)
    , m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}
