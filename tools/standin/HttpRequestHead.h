#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <utility>

namespace HttpLimits {
// Request line plus header fields, including the blank line that ends them.
inline constexpr qsizetype maxHeadBytes = 64 * 1024;
inline constexpr qsizetype maxBodyBytes = 64 * 1024 * 1024;
// Bodies of streaming routes are hashed and dropped as they arrive, so only their
// announced length is bounded.
inline constexpr qsizetype maxStreamedBodyBytes = qsizetype(64) * 1024 * 1024 * 1024;
} // namespace HttpLimits

enum class BodyFraming { none, contentLength, chunked };

// The parsed request line and header fields of one HTTP/1.x request.
struct HttpRequestHead
{
    QByteArray method;
    QByteArray target;
    int minorVersion = 1; // HTTP/1.<minorVersion>
    QList<std::pair<QByteArray, QByteArray>> headers;
    qsizetype headLength = 0; // bytes the head took on the wire, blank line included

    BodyFraming framing = BodyFraming::none;
    qsizetype contentLength = 0;
    bool keepAlive = true;
    bool expectsContinue = false;
    bool asksForWebSocket = false; // "Upgrade: websocket" with "Connection: upgrade"
};

struct HeadParseResult
{
    enum class Status { incomplete, complete, invalid };
    Status status = Status::incomplete;
    std::optional<HttpRequestHead> head; // set when complete
    const char *problem = nullptr; // set when invalid; safe to log (never echoes input)
};

// Parses the head at the start of `data`, which holds what has arrived so far. A head
// that has not ended within HttpLimits::maxHeadBytes is invalid, as is anything that is
// not a well-formed HTTP/1.0 or HTTP/1.1 request in origin form. Bare LF line ends are
// accepted, as RFC 9112 allows. A Content-Length above `maxBodyBytes` is invalid too.
[[nodiscard]] HeadParseResult parseRequestHead(QByteArrayView data,
                                               qsizetype maxBodyBytes = HttpLimits::maxBodyBytes);

// How many blank lines (CRLF or LF) start `data`; RFC 9112 asks servers to skip them
// before a request line, and some clients send one after a body.
[[nodiscard]] qsizetype leadingBlankLineBytes(QByteArrayView data);
