/*
 * Builds JSON text straight into one byte buffer, with no document tree in between. Each value
 * writer first calls beforeValue, which places commas from a stack with one flag per open object
 * or array; key raises a second flag that ties the next value to it. Begins and ends must pair up
 * and each key needs a value before take hands over the buffer.
 */
#include "model/JsonWriter.h"

#include <QtGlobal>
#include <cstring>

JsonWriter::JsonWriter(qsizetype expectedSize)
{
    m_out.reserve(expectedSize);
}

void JsonWriter::beforeValue()
{
    // A key has already placed the comma for its pair. In {"a":1,"b":2} the comma comes from the
    // key "b", and the 2 only clears the flag.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasMembers.empty()) {
        if (m_hasMembers.back())
            m_out.append(',');
        m_hasMembers.back() = true;
    }
}

void JsonWriter::open(char bracket)
{
    beforeValue();
    m_out.append(bracket);
    // Pushed after beforeValue, so the comma is decided by the parent's flag and not by that of
    // the new, still empty container.
    m_hasMembers.push_back(false);
}

void JsonWriter::close(char bracket)
{
    Q_ASSERT(!m_hasMembers.empty() && !m_afterKey);
    m_hasMembers.pop_back();
    m_out.append(bracket);
}

void JsonWriter::beginObject()
{
    open('{');
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::beginArray()
{
    open('[');
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(QLatin1StringView name)
{
    Q_ASSERT(!m_afterKey);
    beforeValue();
    // The name is copied without escaping, so it must be ASCII with no quote, backslash or control
    // character.
    m_out.append('"').append(name.data(), name.size()).append("\":", 2);
    m_afterKey = true;
}

void JsonWriter::string(QStringView text)
{
    beforeValue();

    // Worst case: every UTF-16 unit becomes a six-byte \u00XX escape.
    const qsizetype start = m_out.size();
    m_out.resize(start + 2 + 6 * text.size());
    char *out = m_out.data() + start;
    *out++ = '"';

    static constexpr char hex[] = "0123456789abcdef";
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *out++ = char(c);
                continue;
            }
            *out++ = '\\';
            switch (c) {
            case u'"':
                *out++ = '"';
                break;
            case u'\\':
                *out++ = '\\';
                break;
            case u'\b':
                *out++ = 'b';
                break;
            case u'\f':
                *out++ = 'f';
                break;
            case u'\n':
                *out++ = 'n';
                break;
            case u'\r':
                *out++ = 'r';
                break;
            case u'\t':
                *out++ = 't';
                break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[c >> 4];
                *out++ = hex[c & 0xf];
                break;
            }
        } else if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            // A pair takes two units and gives four bytes, well within the room reserved: D83D
            // DE00 becomes f0 9f 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *out++ = char(0xf0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3f));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else {
            // A surrogate without its partner has no UTF-8 form; U+FFFD takes its place, so the
            // output stays valid.
            const char16_t unit = QChar::isSurrogate(c) ? char16_t(QChar::ReplacementCharacter) : c;
            *out++ = char(0xe0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3f));
            *out++ = char(0x80 | (unit & 0x3f));
        }
    }
    *out++ = '"';
    // Cuts off the unused reserve. A lone "é" reserves 8 bytes and uses 4: two quotes and c3 a9.
    m_out.truncate(out - m_out.constData());
}

void JsonWriter::asciiString(QLatin1StringView text)
{
    beforeValue();
    m_out.append('"').append(text.data(), text.size()).append('"');
}

void JsonWriter::integer(qint64 value)
{
    beforeValue();
    // The longest value, -9223372036854775808, takes 20 characters. Digits come out lowest first,
    // so the buffer is filled from its end.
    char digits[24];
    char *p = digits + sizeof digits;
    // Work in unsigned so that the smallest qint64 has a magnitude too.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    // Runs at least once, so that 0 still gives a digit.
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = '-';
    m_out.append(p, digits + sizeof digits - p);
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    if (value)
        m_out.append("true", 4);
    else
        m_out.append("false", 5);
}

void JsonWriter::null()
{
    beforeValue();
    m_out.append("null", 4);
}

void JsonWriter::raw(const QByteArray &json)
{
    // The bytes go in unchecked, so they must form exactly one complete JSON value.
    beforeValue();
    m_out.append(json);
}

QByteArray JsonWriter::take()
{
    Q_ASSERT(m_hasMembers.empty() && !m_afterKey);
    return std::move(m_out);
}
