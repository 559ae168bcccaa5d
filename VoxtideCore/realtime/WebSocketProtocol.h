#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringDecoder>
#include <QUrl>

#include <optional>

// What the client side needs of the websocket protocol (RFC 6455), as pure functions: the
// upgrade request and the check of its answer, and the frames. The socket that uses them is
// RealtimeWebSocket.
namespace WebSocketProtocol {

enum class Opcode : quint8 {
    continuation = 0x0,
    text = 0x1,
    binary = 0x2,
    close = 0x8,
    ping = 0x9,
    pong = 0xA,
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// A random 16-byte key in base64.
[[nodiscard]] QByteArray makeKey();
// What the server must answer in "Sec-WebSocket-Accept" for `key`.
[[nodiscard]] QByteArray acceptValue(const QByteArray &key);

// "GET <path>?<query> HTTP/1.1" with Host, Upgrade, Connection, Sec-WebSocket-Key,
// Sec-WebSocket-Version 13, then `headers` in order. Nothing when the URL has no host or a
// header name or value could break the request apart (line breaks, NUL).
[[nodiscard]] std::optional<QByteArray> upgradeRequest(const QUrl &url, const QByteArray &key,
                                                       const HeaderList &headers);

// The head of the server's answer to the upgrade request.
struct ResponseHead
{
    int status = 0;
    HeaderList headers;
    qsizetype length = 0; // bytes up to and including the blank line

    // The first value of a header, by case-insensitive name.
    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
};

struct ResponseParse
{
    enum class Status {
        incomplete,
        invalid,
        complete,
    };
    Status status = Status::incomplete;
    ResponseHead head;
};

inline constexpr qsizetype maximumResponseHeadBytes = 64 * 1024;

// Reads the head from the start of `bytes`. Invalid also when the head grows past
// maximumResponseHeadBytes without ending.
[[nodiscard]] ResponseParse parseResponseHead(const QByteArray &bytes);

// Why a 101 answer does not complete the upgrade, or nothing when it does: the Upgrade and
// Connection headers, the accept value for `key`, no extension (none was offered) and, if
// the server chose a subprotocol, one of `offeredSubprotocols`.
[[nodiscard]] std::optional<QByteArray> upgradeProblem(const ResponseHead &head, const QByteArray &key,
                                                       const QList<QByteArray> &offeredSubprotocols);

// One masked client frame with FIN set.
[[nodiscard]] QByteArray clientFrame(Opcode opcode, QByteArrayView payload, quint32 maskKey);
// The payload of a close frame: the code, and no reason.
[[nodiscard]] QByteArray closePayload(quint16 code);

// Something the server sent, whole: a message put back together from its fragments, or a
// control frame.
struct Incoming
{
    enum class Kind {
        text,
        binary,
        ping,
        pong,
        close,
    };
    Kind kind = Kind::text;
    QByteArray payload;                // for close: the reason
    std::optional<quint16> closeCode; // for close, when the frame carried one
};

// Checks UTF-8 text that arrives in pieces, with Qt's decoder: a sequence may be split
// between two pieces, so the text is whole only when nothing is left over at its end.
class Utf8Check final : private QStringDecoder
{
public:
    Utf8Check();

    // False once anything fed since the last reset is not UTF-8.
    bool add(QByteArrayView bytes);
    // True when what was fed since the last reset is UTF-8 and ends with a whole character.
    [[nodiscard]] bool isComplete() const;
    void reset();
};

// Reads the server's frames as bytes arrive. Server frames are never masked; reserved bits,
// unknown opcodes, fragmented or oversized control frames and stray continuations are
// protocol errors, a message longer than the limit is too big, and a text message or close
// reason that is not UTF-8 is invalid text. Text is checked fragment by fragment, so a
// message fails as soon as its bytes cannot be UTF-8. After an error it reads nothing more.
class FrameReader final
{
public:
    explicit FrameReader(qsizetype maximumMessageBytes);

    void append(QByteArrayView bytes);

    enum class Result {
        needMore,
        incoming,
        protocolError,
        messageTooBig,
        invalidText,
    };
    // The next whole item into `out`.
    [[nodiscard]] Result next(Incoming &out);

private:
    [[nodiscard]] Result fail(Result error);

    qsizetype m_maximumMessageBytes;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    std::optional<Opcode> m_messageOpcode; // of a fragmented message in progress
    QByteArray m_message;
    Utf8Check m_text; // of a text message in progress
    std::optional<Result> m_error;
};

} // namespace WebSocketProtocol
