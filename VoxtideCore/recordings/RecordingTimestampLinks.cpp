/*
 * Writes and reads links to a moment of a recording, and finds the line of an edited note that
 * should get a time stamp. The parser cuts the link at its delimiters while it is still escaped,
 * checks the parts, and only then decodes them. That order matters: an escaped delimiter must not
 * split anything, and the decoder relies on escapes that were already checked. The stamp search
 * compares two texts and shares no state with the links.
 */
#include "recordings/RecordingTimestampLinks.h"

#include "foundation/HexDigit.h"
#include "foundation/MomentText.h"

#include <QByteArray>
#include <QChar>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

constexpr QStringView recordingLinkScheme = u"voxtide";
constexpr QStringView recordingLinkHost = u"recording";

bool isLinkAsciiLetter(QChar ch)
{
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

bool isLinkAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool isLinkHexDigit(QChar ch)
{
    return hexDigitValue(ch.unicode()) >= 0;
}

// A character that may stand for itself in a path, query or fragment: an unreserved or
// sub-delimiting character, ":" or "@" (RFC 3986 "pchar"), plus `extra`. Characters
// outside ASCII are taken as written, as an internationalised link carries them; every
// other ASCII character (space, controls, quotes, "<", ">", "\", "^", "`", "{", "|", "}")
// makes the text no link.
bool isLinkCharacter(QChar ch, QStringView extra)
{
    if (ch.unicode() >= 0x80)
        return true;
    if (isLinkAsciiLetter(ch) || isLinkAsciiDigit(ch))
        return true;
    // "%" is in neither set, because isValidLinkComponent() handles it before asking here.
    return QStringView(u"-._~!$&'()*+,;=:@").contains(ch) || extra.contains(ch);
}

// Every character of `component` may stand there, and every "%" starts a two-digit escape.
bool isValidLinkComponent(QStringView component, QStringView extra)
{
    for (qsizetype i = 0; i < component.size(); ++i) {
        const QChar ch = component.at(i);
        if (ch == u'%') {
            // Both digits must lie inside the component: "a%4" fails because i + 2 is 3, which
            // equals the size.
            if (i + 2 >= component.size() || !isLinkHexDigit(component.at(i + 1))
                || !isLinkHexDigit(component.at(i + 2))) {
                return false;
            }
            i += 2;
        } else if (!isLinkCharacter(ch, extra)) {
            return false;
        }
    }
    return true;
}

// The text a valid component stands for: its escapes decoded as UTF-8 bytes, together
// with the characters written as themselves. None when the bytes are no UTF-8.
std::optional<QString> percentDecodedLinkComponent(QStringView component)
{
    // Requires a component that isValidLinkComponent() accepted, since the two characters after
    // each "%" are read without a bounds check. Bytes are collected first and decoded together
    // because one character may span several escapes: "%C3%A9" is a single "é".
    QByteArray bytes;
    bytes.reserve(component.size());
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < component.size(); ++i) {
        if (component.at(i) != u'%')
            continue;
        bytes += component.sliced(plainStart, i - plainStart).toUtf8();
        // "%2F" gives 2 * 16 + 15 = 47, the byte of "/".
        bytes += static_cast<char>(hexDigitValue(component.at(i + 1).unicode()) * 16 + hexDigitValue(component.at(i + 2).unicode()));
        i += 2;
        plainStart = i + 1;
    }
    bytes += component.sliced(plainStart).toUtf8();
    // Stateless makes a sequence cut off at the end an error instead of a state kept for a later
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// A signed decimal 64-bit integer: an optional "+" or "-", at least one digit and nothing
// else; none on overflow.
std::optional<qint64> linkMilliseconds(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number, which reaches the one value more that the
    // negative side holds.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (!isLinkAsciiDigit(ch))
            return std::nullopt;
        const int digit = ch.unicode() - u'0';
        // Tests before multiplying, as signed overflow is undefined. With value at
        // -922337203685477580, digit 8 still passes and gives exactly the minimum; for digit 9 the
        // bound truncates to -922337203685477579 and the number is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so 9223372036854775808 without a minus is an
    // overflow.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

bool isStampLineBreak(QChar ch)
{
    return ch == u'\n' || ch == u'\r' || ch == QChar(0x0085) || ch == QChar::LineSeparator ||
           ch == QChar::ParagraphSeparator;
}

// Start of the line that holds `position`.
qsizetype stampLineStart(QStringView text, qsizetype position)
{
    qsizetype start = std::min(position, text.size());
    while (start > 0 && !isStampLineBreak(text.at(start - 1)))
        --start;
    return start;
}

// Optional white space, "[", two or more digits, ":", two digits, "]".
bool beginsWithBracketedTime(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    if (i >= line.size() || line.at(i) != u'[')
        return false;
    ++i;
    qsizetype digits = 0;
    while (i < line.size() && line.at(i) >= u'0' && line.at(i) <= u'9') {
        ++i;
        ++digits;
    }
    // At least two digits are needed before the colon, so "[5:05]" is no stamp while "[62:05]" is.
    // The two digits after it are not held to 59, and text may follow the bracket.
    if (digits < 2 || i >= line.size() || line.at(i) != u':')
        return false;
    ++i;
    for (int k = 0; k < 2; ++k, ++i) {
        if (i >= line.size() || line.at(i) < u'0' || line.at(i) > u'9')
            return false;
    }
    return i < line.size() && line.at(i) == u']';
}

} // namespace

std::optional<qsizetype> lineNeedingTimestamp(QStringView oldText, QStringView newText)
{
    // The edit is what remains of newText between the longest common start and the longest common
    // end of both texts.
    const qsizetype shorter = std::min(oldText.size(), newText.size());
    qsizetype editStart = 0;
    while (editStart < shorter && oldText.at(editStart) == newText.at(editStart))
        ++editStart;
    qsizetype suffix = 0;
    // The suffix may not reach into the prefix. From "aa" to "aaa" the prefix takes 2, which
    // leaves 0 for the suffix, so the edit is [2, 3); without the limit its end would fall before
    // its start.
    while (suffix < shorter - editStart &&
           oldText.at(oldText.size() - 1 - suffix) == newText.at(newText.size() - 1 - suffix))
        ++suffix;
    const qsizetype editEnd = newText.size() - suffix;
    if (editStart >= editEnd)
        return std::nullopt;

    qsizetype lineStart = stampLineStart(newText, editStart);
    while (lineStart < editEnd) {
        qsizetype contentsEnd = lineStart;
        while (contentsEnd < newText.size() && !isStampLineBreak(newText.at(contentsEnd)))
            ++contentsEnd;
        qsizetype nextLine = contentsEnd;
        if (nextLine < newText.size()) {
            // "\r\n" is one break; stepping over only the "\r" would yield an empty line between
            // the two.
            const bool crlf = newText.at(nextLine) == u'\r' && nextLine + 1 < newText.size() &&
                              newText.at(nextLine + 1) == u'\n';
            nextLine += crlf ? 2 : 1;
        }
        std::optional<qsizetype> firstVisible;
        qsizetype lastVisible = -1;
        for (qsizetype i = lineStart; i < contentsEnd; ++i) {
            const QChar ch = newText.at(i);
            // Half of a surrogate pair counts as visible, so a line holding only an emoji is a
            // typed line.
            if (ch.isSurrogate() || !ch.isSpace()) {
                if (!firstVisible)
                    firstVisible = i;
                lastVisible = i;
            }
        }
        // Going from "hello" to "hello you" starts the edit at 5, but the first visible character
        // is at 0, so that line is passed over. White space that was there before does not matter.
        if (firstVisible && *firstVisible >= editStart && lastVisible < editEnd) {
            // The first fully typed line settles the answer: if it carries a stamp already, later
            // lines are not looked at.
            if (beginsWithBracketedTime(newText.sliced(lineStart, contentsEnd - lineStart)))
                return std::nullopt;
            return lineStart;
        }
        if (nextLine <= lineStart || nextLine >= editEnd)
            return std::nullopt;
        lineStart = nextLine;
    }
    return std::nullopt;
}

QString timestampBracketLabel(qint64 ms)
{
    return u'[' + momentText(ms) + u']';
}

QString recordingTimestampLink(QStringView recordingID, qint64 ms)
{
    return QStringLiteral("voxtide://recording/")
           + QString::fromLatin1(QUrl::toPercentEncoding(recordingID.toString()))
           + QStringLiteral("?t=") + QString::number(std::max<qint64>(ms, 0));
}

std::optional<RecordingTimestamp> parseRecordingTimestampLink(QStringView link)
{
    // scheme ":" "//" authority path ["?" query] ["#" fragment], as written.
    const qsizetype colon = link.indexOf(u':');
    if (colon <= 0 || link.first(colon) != recordingLinkScheme)
        return std::nullopt;
    QStringView rest = link.sliced(colon + 1);
    if (!rest.startsWith(u"//"))
        return std::nullopt;
    rest = rest.sliced(2);

    QStringView fragment;
    // The fragment is cut off before the query is sought, so a "?" behind the "#" does not start a
    // query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        fragment = rest.sliced(hash + 1);
        rest = rest.first(hash);
    }
    std::optional<QStringView> query;
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.sliced(mark + 1);
        rest = rest.first(mark);
    }
    const qsizetype pathStart = rest.indexOf(u'/');
    QStringView authority = pathStart >= 0 ? rest.first(pathStart) : rest;
    const QStringView path = pathStart >= 0 ? rest.sliced(pathStart) : QStringView();

    // Checked on the escaped text, before anything is decoded; percentDecodedLinkComponent()
    // depends on it for the path and the query items.
    if (!isValidLinkComponent(fragment, u"/?") || !isValidLinkComponent(query.value_or(QStringView()), u"/?")
        || !isValidLinkComponent(path, u"/")) {
        return std::nullopt;
    }
    // The host, without a user part and a port.
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        if (!isValidLinkComponent(authority.first(at), {}))
            return std::nullopt;
        authority = authority.sliced(at + 1);
    }
    if (const qsizetype portColon = authority.indexOf(u':'); portColon >= 0) {
        const QStringView port = authority.sliced(portColon + 1);
        // An empty port passes, since all_of holds for no characters: "recording:" still names the
        // host.
        if (!std::all_of(port.begin(), port.end(), isLinkAsciiDigit))
            return std::nullopt;
        authority = authority.first(portColon);
    }
    // Compared as written, so neither "Recording" nor an escaped spelling of the host matches.
    if (authority != recordingLinkHost)
        return std::nullopt;

    // The slashes written at the path's ends go; an escaped one belongs to the id.
    qsizetype idStart = 0;
    // Trimming comes before decoding, so "/%2Fa/" yields the id "/a" with its own slash intact.
    qsizetype idEnd = path.size();
    while (idStart < idEnd && path.at(idStart) == u'/')
        ++idStart;
    while (idEnd > idStart && path.at(idEnd - 1) == u'/')
        --idEnd;
    std::optional<QString> recordingID = percentDecodedLinkComponent(path.sliced(idStart, idEnd - idStart));
    if (!recordingID || recordingID->isEmpty() || !query)
        return std::nullopt;

    // The first item named "t" decides; later ones are ignored.
    for (const QStringView item : query->tokenize(u'&')) {
        // The item was split at written "&" signs only, so "%26" stays within its value. The first
        // "=" ends the name.
        const qsizetype equals = item.indexOf(u'=');
        const std::optional<QString> name = percentDecodedLinkComponent(equals >= 0 ? item.first(equals) : item);
        // The name is compared decoded, so "%74=5" counts as "t". A name that is no UTF-8 is
        // skipped rather than spoiling the link.
        if (!name || *name != u"t")
            continue;
        // A bare "t" refuses the whole link, even when a later item reads "t=5".
        if (equals < 0)
            return std::nullopt;
        const std::optional<QString> value = percentDecodedLinkComponent(item.sliced(equals + 1));
        if (!value || value->isEmpty())
            return std::nullopt;
        const std::optional<qint64> ms = linkMilliseconds(*value);
        // "-0" passes, as its value is 0 and only values below that are refused.
        if (!ms || *ms < 0)
            return std::nullopt;
        return RecordingTimestamp{std::move(*recordingID), *ms};
    }
    return std::nullopt;
}

std::optional<QString> timestampLinkLabel(QStringView link)
{
    const std::optional<RecordingTimestamp> moment = parseRecordingTimestampLink(link);
    if (!moment)
        return std::nullopt;
    return QStringLiteral("Jump to ") + momentText(moment->ms);
}
