// Reading the head of a payload that is in the exact form NotePayload writes.
//
// Every save reads the stored note and the note's queued mutations, and building them
// through QJsonDocument costs more than all the SQL of the save. This reader walks the
// bytes once, following the writer member by member, and checks each value as the full
// decoding would (types, enumeration values, whole numbers, finite dates, well-formed
// UTF-8). Whatever is not as the writer makes it, valid JSON or not, ends the walk
// without a result, and the caller falls back to the full decoding; so a result here is
// always one the full decoding agrees with.
#include "foundation/HexDigit.h"
#include "foundation/RawEnum.h"
#include "model/LanguageCode.h"
#include "model/RichTextDocument.h"
#include "notestore/NotePayload.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

// Objects and arrays open at once. QJsonDocument refuses far deeper documents, so
// nothing accepted here can fail there for its depth.
constexpr int kMaximumDepth = 200;
// Integers of up to 18 digits fit 64 bits with room to spare; longer ones are left to
// the full decoding.
constexpr int kMaximumIntegerDigits = 18;

// Bytes that stand for themselves inside a JSON string: printable ASCII but the quote
// and the backslash.
constexpr auto kPlainStringBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[std::size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

// Whether eight bytes are all plain string bytes, tested together.
bool allPlain(const char *bytes)
{
    constexpr quint64 ones = 0x0101010101010101;
    constexpr quint64 highs = 0x8080808080808080;
    const auto hasZeroByte = [](quint64 v) { return (v - ones) & ~v & highs; };
    quint64 v = 0;
    std::memcpy(&v, bytes, sizeof v);
    // Below 0x20: subtracting 0x20 borrows into the high bit of a byte that had it clear.
    const quint64 control = (v - 0x20 * ones) & ~v & highs;
    return ((v & highs) | control | hasZeroByte(v ^ ('"' * ones)) | hasZeroByte(v ^ ('\\' * ones))) == 0;
}

class CanonicalReader
{
public:
    explicit CanonicalReader(QByteArrayView bytes)
        : m_p(bytes.data())
        , m_end(bytes.data() + bytes.size())
    {
    }

    [[nodiscard]] bool atEnd() const { return m_p == m_end; }

    bool literal(std::string_view text)
    {
        if (std::size_t(m_end - m_p) < text.size() || std::string_view(m_p, text.size()) != text)
            return false;
        m_p += text.size();
        return true;
    }

    bool open(char bracket)
    {
        if (++m_depth > kMaximumDepth)
            return false;
        return literal(std::string_view(&bracket, 1));
    }

    bool close(char bracket)
    {
        --m_depth;
        return literal(std::string_view(&bracket, 1));
    }

    [[nodiscard]] bool peek(char c) const { return m_p != m_end && *m_p == c; }

    // A string value; `out`, when given, receives its text.
    bool string(QString *out = nullptr)
    {
        if (!literal("\""))
            return false;
        const char *const start = m_p;
        bool escaped = false;
        while (m_p != m_end) {
            // Most of a note is plain text; skip it before looking at anything else.
            while (m_end - m_p >= 8 && allPlain(m_p))
                m_p += 8;
            while (m_p != m_end && kPlainStringBytes[static_cast<unsigned char>(*m_p)])
                ++m_p;
            if (m_p == m_end)
                break;
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                if (out)
                    *out = escaped ? unescaped(start, m_p) : QString::fromUtf8(start, m_p - start);
                ++m_p;
                return true;
            }
            if (c == '\\') {
                escaped = true;
                if (!escape(nullptr))
                    return false;
            } else if (c < 0x20) {
                return false; // JSON allows control characters only escaped
            } else if (!utf8Sequence()) {
                return false;
            }
        }
        return false;
    }

    // A string whose text is one of the raw values of E, written without escapes.
    template <typename E>
    bool enumeration(E *out = nullptr)
    {
        if (!literal("\""))
            return false;
        const char *const start = m_p;
        while (m_p != m_end && *m_p != '"' && *m_p != '\\')
            ++m_p;
        if (!literal("\""))
            return false;
        const std::string_view text(start, std::size_t(m_p - 1 - start));
        for (const auto &[value, raw] : RawValues<E>::values) {
            if (raw == text) {
                if (out)
                    *out = value;
                return true;
            }
        }
        return false;
    }

    // A whole number in plain digits, with the value the full decoding reads from it:
    // exactly, as it reads every whole number.
    bool integer(qint64 *out = nullptr)
    {
        const bool negative = literal("-");
        const char *const start = m_p;
        qint64 value = 0;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            value = value * 10 + (*m_p++ - '0');
        const auto digits = m_p - start;
        if (digits == 0 || digits > kMaximumIntegerDigits || (digits > 1 && *start == '0'))
            return false;
        if (peek('.') || peek('e') || peek('E'))
            return false;
        if (out)
            *out = negative ? -value : value;
        return true;
    }

    // A number that reads as a finite double: what a date must be.
    bool finiteNumber()
    {
        const char *const start = m_p;
        literal("-");
        if (!digits(true))
            return false;
        if (literal(".") && !digits(false))
            return false;
        if (peek('e') || peek('E')) {
            ++m_p;
            if (!literal("+"))
                literal("-");
            if (!digits(false))
                return false;
        }
        double value = 0;
        const auto [end, error] = std::from_chars(start, m_p, value);
        return error == std::errc() && end == m_p && std::isfinite(value);
    }

    bool boolean() { return literal("true") || literal("false"); }
    bool null() { return literal("null"); }

private:
    // One or more digits; with `integerPart`, no leading zero before another digit.
    bool digits(bool integerPart)
    {
        const char *const start = m_p;
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        if (m_p == start)
            return false;
        return !integerPart || *start != '0' || m_p - start == 1;
    }

    // One escape at m_p (the backslash). A \u escape of a surrogate is declined: the
    // writer never makes one, and pairing them is left to the full decoding.
    bool escape(char16_t *unit)
    {
        if (m_end - m_p < 2)
            return false;
        const char kind = m_p[1];
        m_p += 2;
        char16_t value = 0;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            value = char16_t(kind);
            break;
        case 'b':
            value = u'\b';
            break;
        case 'f':
            value = u'\f';
            break;
        case 'n':
            value = u'\n';
            break;
        case 'r':
            value = u'\r';
            break;
        case 't':
            value = u'\t';
            break;
        case 'u': {
            if (m_end - m_p < 4)
                return false;
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexDigitValue(m_p[i]);
                if (digit < 0)
                    return false;
                code = code * 16 + digit;
            }
            m_p += 4;
            if (QChar::isSurrogate(char32_t(code)))
                return false;
            value = char16_t(code);
            break;
        }
        default:
            return false;
        }
        if (unit)
            *unit = value;
        return true;
    }

    // One well-formed UTF-8 sequence of two to four bytes (no overlong forms, no
    // surrogates, nothing past U+10FFFF) that is not a noncharacter.
    bool utf8Sequence()
    {
        const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(m_p[i]); };
        const unsigned char lead = byte(0);
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        } else {
            return false;
        }
        if (m_end - m_p < length || byte(1) < low || byte(1) > high)
            return false;
        char32_t code = lead & (0xff >> (length + 1));
        code = (code << 6) | (byte(1) & 0x3f);
        for (int i = 2; i < length; ++i) {
            if ((byte(i) & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (byte(i) & 0x3f);
        }
        if (QChar::isNonCharacter(code))
            return false;
        m_p += length;
        return true;
    }

    // The text of a string with escapes, already checked, between `start` and `end`.
    QString unescaped(const char *start, const char *end)
    {
        QString text;
        const char *const resume = m_p;
        m_p = start;
        const char *run = start;
        while (m_p != end) {
            if (*m_p != '\\') {
                ++m_p;
                continue;
            }
            text += QString::fromUtf8(run, m_p - run);
            char16_t unit = 0;
            escape(&unit);
            text += QChar(unit);
            run = m_p;
        }
        text += QString::fromUtf8(run, end - run);
        m_p = resume;
        return text;
    }

    const char *m_p;
    const char *m_end;
    int m_depth = 0;
};

// The members of one object, in the writer's order: the first has no comma before it.
class Members
{
public:
    explicit Members(CanonicalReader &reader)
        : m_reader(reader)
    {
    }

    // Whether the member `name` comes next, its name then read; nothing is read when it
    // does not, so an optional member is simply tested for.
    bool next(std::string_view name)
    {
        CanonicalReader attempt = m_reader;
        if ((m_any && !attempt.literal(",")) || !attempt.literal("\"") || !attempt.literal(name)
            || !attempt.literal("\":"))
            return false;
        m_reader = attempt;
        m_any = true;
        return true;
    }

private:
    CanonicalReader &m_reader;
    bool m_any = false;
};

bool runs(CanonicalReader &in);
bool blocks(CanonicalReader &in);

template <typename Element>
bool array(CanonicalReader &in, Element element)
{
    if (!in.open('['))
        return false;
    if (!in.peek(']')) {
        do {
            if (!element(in))
                return false;
        } while (in.literal(","));
    }
    return in.close(']');
}

bool run(CanonicalReader &in)
{
    Members members(in);
    if (!in.open('{') || !members.next("type") || !in.enumeration<RichInline::InlineType>()
        || !members.next("text") || !in.string())
        return false;
    if (members.next("marks") && !array(in, [](CanonicalReader &r) { return r.enumeration<RichMark>(); }))
        return false;
    if (members.next("href") && !in.string())
        return false;
    return in.close('}');
}

bool runs(CanonicalReader &in)
{
    return array(in, run);
}

// The block type decides which members follow, as in the writer.
bool block(CanonicalReader &in)
{
    using Type = RichBlock::BlockType;
    Members members(in);
    Type type = Type::paragraph;
    if (!in.open('{') || !members.next("id") || !in.string() || !members.next("type")
        || !in.enumeration(&type))
        return false;
    bool ok = false;
    switch (type) {
    case Type::paragraph:
    case Type::quote:
        ok = members.next("children") && runs(in);
        break;
    case Type::heading:
        ok = members.next("level") && in.integer() && members.next("children") && runs(in);
        break;
    case Type::bulletList:
    case Type::orderedList:
        ok = members.next("items") && blocks(in);
        break;
    case Type::checklist:
        ok = members.next("checked") && in.boolean() && members.next("children") && runs(in);
        break;
    case Type::code:
        ok = (!members.next("language") || in.string()) && members.next("text") && in.string();
        break;
    }
    return ok && in.close('}');
}

bool blocks(CanonicalReader &in)
{
    return array(in, block);
}

bool document(CanonicalReader &in)
{
    Members members(in);
    return in.open('{') && members.next("schema") && in.string() && members.next("version") && in.integer()
        && members.next("blocks") && blocks(in) && in.close('}');
}

bool anchor(CanonicalReader &in)
{
    Members members(in);
    if (!in.open('{') || !members.next("recordingId") || !in.string() || !members.next("recordingOffsetMs")
        || !in.integer())
        return false;
    if (members.next("sourceSegmentId") && !in.string())
        return false;
    if (members.next("targetSegmentId") && !in.string())
        return false;
    if (members.next("sourceLanguage") && !in.enumeration<LanguageCode>())
        return false;
    if (members.next("targetLanguage") && !in.enumeration<LanguageCode>())
        return false;
    if (members.next("sourceTextSnapshot") && !in.string())
        return false;
    if (members.next("targetTextSnapshot") && !in.string())
        return false;
    return members.next("recordingUnavailable") && in.boolean() && in.close('}');
}

// Null stands for an absent optional member in the full decoding too.
template <typename Value>
bool valueOrNull(CanonicalReader &in, Value value)
{
    return in.null() || value(in);
}

bool patch(CanonicalReader &in)
{
    Members members(in);
    if (!in.open('{'))
        return false;
    if (members.next("courseSpaceId") && !in.string())
        return false;
    if (members.next("notebookId") && !in.string())
        return false;
    if (members.next("recordingId") && !valueOrNull(in, [](CanonicalReader &r) { return r.string(); }))
        return false;
    if (members.next("anchor") && !valueOrNull(in, anchor))
        return false;
    if (members.next("title") && !in.string())
        return false;
    if (members.next("document") && !document(in))
        return false;
    if (members.next("plainText") && !in.string())
        return false;
    if (members.next("trashedAt") && !valueOrNull(in, [](CanonicalReader &r) { return r.finiteNumber(); }))
        return false;
    if (members.next("deletedAt") && !valueOrNull(in, [](CanonicalReader &r) { return r.finiteNumber(); }))
        return false;
    return in.close('}');
}

} // namespace

namespace NotePayload {

std::optional<NoteHead> noteHead(QByteArrayView payload)
{
    CanonicalReader in(payload);
    Members members(in);
    NoteHead head;
    if (!in.open('{') || !members.next("id") || !in.string() || !members.next("ownerId")
        || !in.string(&head.ownerId) || !members.next("courseSpaceId") || !in.string(&head.courseSpaceId)
        || !members.next("notebookId") || !in.string(&head.notebookId))
        return std::nullopt;
    if (members.next("recordingId") && !in.string())
        return std::nullopt;
    if (members.next("anchor") && !anchor(in))
        return std::nullopt;
    if (!members.next("title") || !in.string() || !members.next("document") || !document(in)
        || !members.next("plainText") || !in.string() || !members.next("revision")
        || !in.integer(&head.revision) || !members.next("createdAt") || !in.finiteNumber()
        || !members.next("updatedAt") || !in.finiteNumber())
        return std::nullopt;
    if (members.next("trashedAt") && !in.finiteNumber())
        return std::nullopt;
    if (members.next("deletedAt") && !in.finiteNumber())
        return std::nullopt;
    if (members.next("trashGroupId") && !in.string())
        return std::nullopt;
    if (members.next("trashGroupState") && !in.string())
        return std::nullopt;
    if (!in.close('}') || !in.atEnd())
        return std::nullopt;
    return head;
}

std::optional<MutationHead> mutationHead(QByteArrayView payload)
{
    CanonicalReader in(payload);
    Members members(in);
    MutationHead head;
    if (!in.open('{') || !members.next("operationId") || !in.string(&head.operationId)
        || !members.next("noteId") || !in.string(&head.noteId) || !members.next("baseRevision")
        || !in.integer(&head.baseRevision) || !members.next("patch") || !patch(in) || !in.close('}')
        || !in.atEnd())
        return std::nullopt;
    return head;
}

} // namespace NotePayload
