/*
 * Parses the head of an HTTP request from a buffer that may still be filling up. parseRequestHead
 * keeps no state between calls: until the blank line arrives it reports incomplete, and the caller
 * passes the data again from its start once more has come in. With a full head it splits the
 * lines, checks their syntax, then derives body framing and connection flags from the collected
 * fields. The first violation ends parsing with a fixed message. The parser does not skip leading
 * blank lines itself, so they have to be measured with leadingBlankLineBytes and dropped first.
 */
#include "standin/HttpRequestHead.h"

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// Used for both the method and the field names. Empty text is refused, because the loop alone
// would accept it.
bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Visible ASCII only: a target with spaces, controls or raw non-ASCII bytes is refused
// rather than guessed at.
bool isValidOriginTarget(QByteArrayView target)
{
    if (target.isEmpty() || target.front() != '/')
        return false;
    for (char c : target) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f)
            return false;
    }
    return true;
}

// Tab is the one control character let through, and bytes from 0x80 up pass. A CR inside the line
// is refused here, since the line splitter removes just one CR at the end.
bool isValidFieldValue(QByteArrayView value)
{
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

QByteArrayView trimmedOws(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// True when the comma-separated list in `value` holds `token` (case-insensitive).
bool listContains(QByteArrayView value, QByteArrayView token)
{
    // Items are compared whole after trimming, so "keep-alive, Upgrade" holds "upgrade" but
    // "upgrades" does not.
    for (QByteArrayView item : QByteArray(value.data(), value.size()).split(',')) {
        if (trimmedOws(item).compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<qsizetype> parseContentLength(QByteArrayView text)
{
    // Twelve digits at most keep the sum below 10^12, far inside a 64-bit qsizetype, so the loop
    // needs no overflow check. Signs and inner spaces fail the digit test.
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    qsizetype value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Where the head ends: the index just past the blank line, or -1.
qsizetype headEnd(QByteArrayView data)
{
    // Each LF is tested for a directly following LF or CRLF, so mixed line ends work: "a\r\n\r\n"
    // matches at index 2 and returns 5.
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] != '\n')
            continue;
        if (i + 1 < data.size() && data[i + 1] == '\n')
            return i + 2;
        if (i + 2 < data.size() && data[i + 1] == '\r' && data[i + 2] == '\n')
            return i + 3;
    }
    return -1;
}

// Whether the start of a request line that has not ended yet could still become a valid
// one. This turns away a client that speaks something else (a TLS hello, say) at once
// rather than after it has sent 64 KiB.
bool couldBeRequestLine(QByteArrayView data)
{
    const qsizetype lineEnd = data.indexOf('\n');
    const QByteArrayView line = lineEnd < 0 ? data : data.first(lineEnd);
    bool inMethod = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const auto u = static_cast<unsigned char>(c);
        // The first space ends the method; a space at index 0 would mean an empty method. Later
        // spaces fall through to the looser check, and the number of parts is left to
        // parseRequestHead.
        if (inMethod && c == ' ') {
            if (i == 0)
                return false;
            inMethod = false;
            continue;
        }
        if (inMethod ? !isTokenChar(c) : (u <= 0x1f || u >= 0x7f)) {
            // A CR in last place may be the first half of a CRLF whose LF has not arrived yet.
            if (c == '\r' && i == line.size() - 1)
                continue;
            return false;
        }
    }
    return true;
}

// The pointer is stored without copying the text, so pass string literals or something else that
// outlives the result.
HeadParseResult invalid(const char *problem)
{
    HeadParseResult result;
    result.status = HeadParseResult::Status::invalid;
    result.problem = problem;
    return result;
}

} // namespace

// Returns a byte count: "\r\n\nGET" gives 3. A lone CR at the end is not counted, as its LF may
// still be on the way.
qsizetype leadingBlankLineBytes(QByteArrayView data)
{
    qsizetype skipped = 0;
    while (skipped < data.size()) {
        if (data[skipped] == '\n') {
            ++skipped;
        } else if (data[skipped] == '\r' && skipped + 1 < data.size() && data[skipped + 1] == '\n') {
            skipped += 2;
        } else {
            break;
        }
    }
    return skipped;
}

HeadParseResult parseRequestHead(QByteArrayView data, qsizetype maxBodyBytes)
{
    // The search stops at the limit, so a head of exactly maxHeadBytes passes, while one ending a
    // byte later is not found and is refused below as too large.
    const qsizetype end = headEnd(data.first(std::min(data.size(), HttpLimits::maxHeadBytes)));
    if (end < 0) {
        if (data.size() >= HttpLimits::maxHeadBytes)
            return invalid("request head too large");
        if (!couldBeRequestLine(data))
            return invalid("malformed request line");
        // A default result has the status incomplete.
        return {};
    }

    QList<QByteArrayView> lines;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < end; ++i) {
        if (data[i] != '\n')
            continue;
        QByteArrayView line = data.sliced(lineStart, i - lineStart);
        // Just one CR is dropped, which makes CRLF and bare LF lines look alike from here on.
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        lineStart = i + 1;
    }
    // The last line is the blank one that ended the head.
    lines.removeLast();
    if (lines.isEmpty())
        return invalid("empty request line");

    HttpRequestHead head;
    head.headLength = end;

    const QList<QByteArray> requestLine = QByteArray(lines.front().data(), lines.front().size()).split(' ');
    // Splitting at every space means a doubled space yields an empty fourth part and is refused.
    if (requestLine.size() != 3)
        return invalid("malformed request line");
    if (!isToken(requestLine[0]))
        return invalid("malformed method");
    if (!isValidOriginTarget(requestLine[1]))
        return invalid("malformed request target");
    if (requestLine[2] == "HTTP/1.1")
        head.minorVersion = 1;
    else if (requestLine[2] == "HTTP/1.0")
        head.minorVersion = 0;
    else
        return invalid("unsupported protocol version");
    head.method = requestLine[0];
    head.target = requestLine[1];

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        // Must come before the colon search, or a continuation line containing a colon would be
        // reported as a bad name instead.
        if (line.startsWith(' ') || line.startsWith('\t'))
            return invalid("obsolete header line folding");
        const qsizetype colon = line.indexOf(':');
        // Covers both a missing colon (-1) and an empty name (0). A space before the colon stays
        // in the name and fails isToken.
        if (colon <= 0)
            return invalid("malformed header field");
        const QByteArrayView name = line.first(colon);
        if (!isToken(name))
            return invalid("malformed header name");
        const QByteArrayView value = trimmedOws(line.sliced(colon + 1));
        if (!isValidFieldValue(value))
            return invalid("malformed header value");
        head.headers.append({name.toByteArray(), value.toByteArray()});
    }

    std::optional<qsizetype> contentLength;
    bool chunked = false;
    bool sawTransferEncoding = false;
    bool connectionClose = false;
    bool connectionKeepAlive = false;
    bool connectionUpgrade = false;
    bool upgradeWebSocket = false;
    for (const auto &[name, value] : head.headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // Repeated, identical values are tolerated; differing ones are how requests
            // get smuggled past a proxy, so they are refused.
            for (QByteArrayView item : value.split(',')) {
                // "5, 5" yields 5 and "5, 6" conflicts, whether in one field or spread over
                // several. An empty item, as in "5,", is malformed.
                const auto parsed = parseContentLength(trimmedOws(item));
                if (!parsed)
                    return invalid("malformed Content-Length");
                if (contentLength && *contentLength != *parsed)
                    return invalid("conflicting Content-Length values");
                contentLength = parsed;
            }
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Accepts a single field holding just "chunked"; a list such as "gzip, chunked" or a
            // second field is refused.
            if (sawTransferEncoding || trimmedOws(value).compare("chunked", Qt::CaseInsensitive) != 0)
                return invalid("unsupported Transfer-Encoding");
            sawTransferEncoding = true;
            chunked = true;
        } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
            // The flags accumulate, so tokens may be spread over several Connection fields.
            connectionClose = connectionClose || listContains(value, "close");
            connectionKeepAlive = connectionKeepAlive || listContains(value, "keep-alive");
            connectionUpgrade = connectionUpgrade || listContains(value, "upgrade");
        } else if (name.compare("Upgrade", Qt::CaseInsensitive) == 0) {
            upgradeWebSocket = upgradeWebSocket || listContains(value, "websocket");
        } else if (name.compare("Expect", Qt::CaseInsensitive) == 0) {
            if (trimmedOws(value).compare("100-continue", Qt::CaseInsensitive) == 0)
                head.expectsContinue = true;
        }
    }

    // Checked after the loop because the two fields can come in either order. Even a
    // Content-Length of 0 conflicts.
    if (chunked && contentLength)
        return invalid("both Content-Length and Transfer-Encoding");
    if (chunked && head.minorVersion == 0)
        return invalid("chunked body in an HTTP/1.0 request");
    if (contentLength && *contentLength > maxBodyBytes)
        return invalid("request body too large");

    if (chunked) {
        head.framing = BodyFraming::chunked;
    } else if (contentLength && *contentLength > 0) {
        head.framing = BodyFraming::contentLength;
        head.contentLength = *contentLength;
    }
    // HTTP/1.1 persists unless told to close; HTTP/1.0 persists only on request. "close" wins over
    // "keep-alive" in both.
    head.keepAlive = head.minorVersion == 1 ? !connectionClose : (connectionKeepAlive && !connectionClose);
    head.asksForWebSocket = upgradeWebSocket && connectionUpgrade;

    HeadParseResult result;
    result.status = HeadParseResult::Status::complete;
    result.head = std::move(head);
    return result;
}
