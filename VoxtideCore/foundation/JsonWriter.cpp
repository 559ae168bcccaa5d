/*
 * Appends JSON tokens straight to a growing byte buffer, with no tree in between. Values and keys
 * pass through beforeValue(), which settles the comma, and their bytes land at the write position
 * that room() makes space for. The stack of open containers and the after-key flag carry the state
 * from call to call. So a key needs exactly one value after it, brackets must balance, and take()
 * comes last.
 */
#include "foundation/JsonWriter.h"

#include <QLocale>
#include <cmath>

#include <QtGlobal>
#include <algorithm>
#include <cstring>

JsonWriter::JsonWriter(qsizetype expectedSize)
{
    m_out.resize(std::max<qsizetype>(expectedSize, 256));
}

// Growth at least doubles the buffer, which keeps repeated small appends cheap: with 256 bytes,
// 250 used and n = 10, it becomes 512. The pointer holds only until the next call, since a resize
// may move the bytes, and the caller must advance m_used itself.
char *JsonWriter::room(qsizetype n)
{
    if (m_used + n > m_out.size())
        m_out.resize(std::max(2 * m_out.size(), m_used + n));
    return m_out.data() + m_used;
}

void JsonWriter::put(const char *bytes, qsizetype n)
{
    std::memcpy(room(n), bytes, std::size_t(n));
    m_used += n;
}

// A value right after its key takes no comma, because key() already wrote the one for the pair. In
// [1,2] the first value finds false and only sets the flag; the second finds true and writes the
// comma. At top level the stack is empty and nothing is written.
void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasMembers.empty()) {
        if (m_hasMembers.back())
            put(',');
        m_hasMembers.back() = true;
    }
}

void JsonWriter::open(char bracket)
{
    beforeValue();
    put(bracket);
    // Pushed only after beforeValue() has marked the parent; the other way round, the new
    // container would count as non-empty and its first member would get a comma.
    m_hasMembers.push_back(false);
}

void JsonWriter::close(char bracket)
{
    Q_ASSERT(!m_hasMembers.empty() && !m_afterKey);
    m_hasMembers.pop_back();
    put(bracket);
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
    put('"');
    put(name.data(), name.size());
    put("\":", 2);
    m_afterKey = true;
}

void JsonWriter::string(QStringView text)
{
    beforeValue();

    // Worst case: every UTF-16 unit becomes a six-byte \u00XX escape.
    char *const start = room(2 + 6 * text.size());
    char *out = start;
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
            // A surrogate pair is joined into one code point and takes four bytes: D83D DE00 is
            // U+1F600, written as F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *out++ = char(0xf0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3f));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else {
            const char16_t unit = QChar::isSurrogate(c) ? char16_t(QChar::ReplacementCharacter) : c;
            *out++ = char(0xe0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3f));
            *out++ = char(0x80 | (unit & 0x3f));
        }
    }
    *out++ = '"';
    // The loop wrote past m_used without moving it, so put() must not be called in between. Only
    // the bytes really written count; the rest of the reservation stays free.
    m_used += out - start;
}

void JsonWriter::asciiString(QLatin1StringView text)
{
    beforeValue();
    put('"');
    put(text.data(), text.size());
    put('"');
}

void JsonWriter::number(double value)
{
    if (!std::isfinite(value)) {
        // null() calls beforeValue() itself, so this check has to come first, or an array would
        // get two commas.
        null();
        return;
    }
    beforeValue();
    const QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    put(text.constData(), text.size());
}

void JsonWriter::integer(qint64 value)
{
    beforeValue();
    // Filled from the end, as the lowest digit comes out first: -42 stores '2', '4', then '-'. The
    // longest value needs 19 digits and a sign, and the do loop gives 0 its one digit.
    char digits[24];
    char *p = digits + sizeof digits;
    // Work in unsigned so that the smallest qint64 has a magnitude too.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        *--p = '-';
    put(p, digits + sizeof digits - p);
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    if (value)
        put("true", 4);
    else
        put("false", 5);
}

void JsonWriter::null()
{
    beforeValue();
    put("null", 4);
}

void JsonWriter::raw(const QByteArray &json)
{
    beforeValue();
    put(json.constData(), json.size());
}

QByteArray JsonWriter::take()
{
    Q_ASSERT(m_hasMembers.empty() && !m_afterKey);
    m_out.truncate(m_used);
    m_used = 0;
    return std::move(m_out);
}
