/*
 * Builds and checks the bytes of the websocket handshake and its frames, without touching a
 * socket. On the way out upgradeRequest() makes the HTTP request and clientFrame() turns a payload
 * into one masked frame. On the way in parseResponseHead() and upgradeProblem() judge the server's
 * answer; after that bytes go into a FrameReader through append(), and next() is called until it
 * needs more. The reader keeps unread bytes, a partly assembled message and the first error
 * between calls.
 */
#include "realtime/WebSocketProtocol.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace WebSocketProtocol {

namespace {

constexpr QByteArrayView acceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
// A frame's first byte holds the final flag, three reserved bits and the opcode; the top bit of
// the second byte says whether the payload is masked.
constexpr quint8 finBit = 0x80;
constexpr quint8 reservedBits = 0x70;
constexpr quint8 opcodeBits = 0x0F;
constexpr quint8 maskBit = 0x80;
constexpr qsizetype maximumControlPayload = 125;

// A line break inside a value would end the header early and turn the rest into another line of
// the request.
bool isSafeHeaderText(QByteArrayView text)
{
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

bool isSafeHeaderName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        // Where char is signed, bytes above 127 are negative and fail the first test; where it is
        // unsigned, the second catches them.
        if (c <= ' ' || c >= 127 || c == ':')
            return false;
    }
    return true;
}

// Header values that list tokens ("Connection: keep-alive, Upgrade").
bool listContains(QByteArrayView list, QByteArrayView token)
{
    for (const QByteArrayView item : list.toByteArray().split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isKnownOpcode(quint8 opcode)
{
    // The value comes from the received frame, so it may be one the enum does not have.
    switch (Opcode(opcode)) {
    case Opcode::continuation:
    case Opcode::text:
    case Opcode::binary:
    case Opcode::close:
    case Opcode::ping:
    case Opcode::pong:
        return true;
    }
    return false;
}

} // namespace

QByteArray makeKey()
{
    QByteArray bytes(16, Qt::Uninitialized);
    // Four 32-bit words fill the 16 bytes, which become 24 characters of base64.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return bytes.toBase64();
}

// The value a websocket server has to return for this key, which shows that it answered this very
// request.
QByteArray acceptValue(const QByteArray &key)
{
    return QCryptographicHash::hash(key + acceptGuid.toByteArray(), QCryptographicHash::Sha1).toBase64();
}

std::optional<QByteArray> upgradeRequest(const QUrl &url, const QByteArray &key, const HeaderList &headers)
{
    if (url.host().isEmpty())
        return std::nullopt;
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();

    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 address contains colons itself, so brackets set it apart from the port, as in
    // [::1]:9000.
    if (host.contains(':'))
        host = '[' + host + ']';
    const bool secure = url.scheme().compare(u"wss", Qt::CaseInsensitive) == 0;
    if (url.port() != -1 && url.port() != (secure ? 443 : 80))
        host += ':' + QByteArray::number(url.port());

    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host
                         + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key
                         + "\r\nSec-WebSocket-Version: 13\r\n";
    for (const auto &[name, value] : headers) {
        // One unfit header refuses the whole request; it is not silently left out.
        if (!isSafeHeaderName(name) || !isSafeHeaderText(value))
            return std::nullopt;
        request += name + ": " + value + "\r\n";
    }
    if (!isSafeHeaderText(target))
        return std::nullopt;
    request += "\r\n";
    return request;
}

// Names are compared without regard to case, and the first of several equal headers wins.
std::optional<QByteArray> ResponseHead::header(QByteArrayView name) const
{
    for (const auto &[headerName, value] : headers) {
        if (QByteArrayView(headerName).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

ResponseParse parseResponseHead(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    // Without the blank line there is more to wait for, but only up to the limit, so that a head
    // that never ends cannot keep growing the caller's buffer.
    if (end < 0) {
        return {bytes.size() > maximumResponseHeadBytes ? ResponseParse::Status::invalid
                                                        : ResponseParse::Status::incomplete,
                {}};
    }
    // Only the head and its blank line count here, not the frame bytes that may follow them.
    if (end + 4 > maximumResponseHeadBytes)
        return {ResponseParse::Status::invalid, {}};

    // Starts out invalid, so each early return below reports that.
    ResponseParse parse{ResponseParse::Status::invalid, {}};
    const QList<QByteArray> lines = bytes.first(end).split('\n');
    // "HTTP/1.1 101 Switching Protocols"; the reason may be empty.
    const QByteArray statusLine = lines.front().trimmed();
    if (!statusLine.startsWith("HTTP/1."))
        return parse;
    const QList<QByteArray> statusParts = statusLine.split(' ');
    if (statusParts.size() < 2 || statusParts[1].size() != 3)
        return parse;
    bool numeric = false;
    const int status = statusParts[1].toInt(&numeric);
    // toInt() accepts a sign and leading zeros, so "+10" and "099" pass as three characters and
    // are stopped here.
    if (!numeric || status < 100)
        return parse;

    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Splitting at the line feed leaves a carriage return on each line but the last, which was
        // cut off before its own.
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return parse;
        parse.head.headers.append({line.first(colon).trimmed(), line.sliced(colon + 1).trimmed()});
    }
    parse.head.status = status;
    // Includes the four bytes of the blank line, so slicing at this length gives the first byte
    // after the head.
    parse.head.length = end + 4;
    parse.status = ResponseParse::Status::complete;
    return parse;
}

std::optional<QByteArray> upgradeProblem(const ResponseHead &head, const QByteArray &key,
                                         const QList<QByteArray> &offeredSubprotocols)
{
    if (head.status != 101)
        return QByteArray("the server did not switch protocols");
    // A missing header counts as empty, which matches no token.
    if (!listContains(head.header("Upgrade").value_or(QByteArray()), "websocket"))
        return QByteArray("the answer does not upgrade to a websocket");
    if (!listContains(head.header("Connection").value_or(QByteArray()), "upgrade"))
        return QByteArray("the answer does not upgrade the connection");
    if (head.header("Sec-WebSocket-Accept").value_or(QByteArray()) != acceptValue(key))
        return QByteArray("the answer does not accept this connection's key");
    // Extensions are not supported here; FrameReader refuses frames that use the reserved bits.
    if (head.header("Sec-WebSocket-Extensions"))
        return QByteArray("the server chose an extension that was not offered");
    // A server may also choose none, which is accepted.
    if (const auto chosen = head.header("Sec-WebSocket-Protocol"); chosen && !offeredSubprotocols.contains(*chosen))
        return QByteArray("the server chose a subprotocol that was not offered");
    return std::nullopt;
}

QByteArray clientFrame(Opcode opcode, QByteArrayView payload, quint32 maskKey)
{
    const qsizetype length = payload.size();
    // Up to 125 the length fits into the second byte; up to 65535 it takes two more, beyond that
    // eight. A payload of 300 bytes has the marker 126, the bytes 01 2C and a header of 8, so the
    // frame is 308 bytes long.
    const qsizetype lengthBytes = length < 126 ? 0 : (length <= 0xFFFF ? 2 : 8);
    const qsizetype headerSize = 2 + lengthBytes + 4;
    QByteArray frame(headerSize + length, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(frame.data());
    // The final flag is always set, as a message goes out in a single frame.
    out[0] = finBit | quint8(opcode);
    if (lengthBytes == 0) {
        out[1] = maskBit | quint8(length);
    } else if (lengthBytes == 2) {
        out[1] = maskBit | 126;
        qToBigEndian<quint16>(quint16(length), out + 2);
    } else {
        out[1] = maskBit | 127;
        qToBigEndian<quint64>(quint64(length), out + 2);
    }
    uchar mask[4];
    qToBigEndian<quint32>(maskKey, mask);
    // The server needs the mask to restore the payload, so it is sent in front of it.
    std::memcpy(out + 2 + lengthBytes, mask, 4);

    uchar *body = out + headerSize;
    const auto *in = reinterpret_cast<const uchar *>(payload.data());
    // Eight bytes at a time: audio frames are several kilobytes each.
    quint64 wideMask = 0;
    // The mask twice over, filled byte by byte so that the machine's byte order does not matter.
    // Eight is a multiple of four, so every chunk starts at the mask's first byte.
    for (int i = 0; i < 8; ++i)
        reinterpret_cast<uchar *>(&wideMask)[i] = mask[i % 4];
    qsizetype i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 chunk;
        // Copied because the payload need not be aligned for 64-bit access.
        std::memcpy(&chunk, in + i, 8);
        chunk ^= wideMask;
        std::memcpy(body + i, &chunk, 8);
    }
    // The rest that fills no chunk: of 19 bytes, 16 are done above and bytes 16 to 18 use mask
    // bytes 0 to 2.
    for (; i < length; ++i)
        body[i] = in[i] ^ mask[i % 4];
    return frame;
}

// Only the code, without a reason text: 1000 becomes 03 E8.
QByteArray closePayload(quint16 code)
{
    QByteArray payload(2, Qt::Uninitialized);
    qToBigEndian<quint16>(code, payload.data());
    return payload;
}

Utf8Check::Utf8Check()
    : QStringDecoder(QStringDecoder::Utf8)
{
}

bool Utf8Check::add(QByteArrayView bytes)
{
    // Decoded a slice at a time into a buffer on the stack: only the verdict is kept.
    constexpr qsizetype slice = 4096;
    QVarLengthArray<QChar, slice + 8> decoded;
    // The decoder keeps its state between slices and calls, so a character split across two of
    // them is not an error.
    for (qsizetype at = 0; at < bytes.size() && !hasError(); at += slice) {
        const QByteArrayView piece = bytes.sliced(at, std::min(slice, bytes.size() - at));
        decoded.resize(requiredSpace(piece.size()));
        appendToBuffer(decoded.data(), piece);
    }
    return !hasError();
}

bool Utf8Check::isComplete() const
{
    // The bytes E2 82 alone pass add(), but a third is still due, so text ending there is not
    // complete.
    return !hasError() && state.remainingChars == 0;
}

void Utf8Check::reset()
{
    resetState();
}

FrameReader::FrameReader(qsizetype maximumMessageBytes)
    : m_maximumMessageBytes(maximumMessageBytes)
{
}

void FrameReader::append(QByteArrayView bytes)
{
    if (m_error)
        return;
    // Drop what has been read before growing the buffer again.
    if (m_offset > 0 && m_offset >= m_buffer.size() / 2) {
        // Waiting until at least half is read keeps the cost of moving the remainder below or
        // equal to what was consumed.
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

FrameReader::Result FrameReader::fail(Result error)
{
    // There is no way back from an error, so the buffers are emptied and append() ignores what
    // comes later.
    m_error = error;
    m_buffer.clear();
    m_message.clear();
    m_offset = 0;
    return error;
}

FrameReader::Result FrameReader::next(Incoming &out)
{
    while (!m_error) {
        // Nothing is consumed until the whole frame is there. After needMore the next call reads
        // the same header again from m_offset.
        const qsizetype available = m_buffer.size() - m_offset;
        if (available < 2)
            return Result::needMore;
        const auto *in = reinterpret_cast<const uchar *>(m_buffer.constData()) + m_offset;
        const bool fin = in[0] & finBit;
        const quint8 opcode = in[0] & opcodeBits;
        // A server must not mask its frames, and reserved bits have a meaning only with an
        // extension.
        if ((in[0] & reservedBits) != 0 || !isKnownOpcode(opcode) || (in[1] & maskBit) != 0)
            return fail(Result::protocolError);

        quint64 length = in[1] & 0x7F;
        qsizetype headerSize = 2;
        if (length == 126) {
            if (available < 4)
                return Result::needMore;
            length = qFromBigEndian<quint16>(in + 2);
            headerSize = 4;
        } else if (length == 127) {
            if (available < 10)
                return Result::needMore;
            length = qFromBigEndian<quint64>(in + 2);
            headerSize = 10;
            // Such a length would turn negative as a qsizetype. Refusing it also keeps the sum in
            // the size check below from wrapping around.
            if (length >> 63)
                return fail(Result::protocolError);
        }

        const bool control = opcode & 0x8;
        // Control frames may come between the fragments of a message, so they have to be whole and
        // short. They leave m_message untouched.
        if (control && (!fin || length > quint64(maximumControlPayload)))
            return fail(Result::protocolError);
        // Checked before waiting for the bytes, so that a huge announced length is refused
        // at once instead of being buffered.
        if (!control && quint64(m_message.size()) + length > quint64(m_maximumMessageBytes))
            return fail(Result::messageTooBig);
        if (quint64(available - headerSize) < length)
            return Result::needMore;

        // Points into m_buffer, which later calls change, so what is handed out is copied.
        const QByteArrayView payload(reinterpret_cast<const char *>(in) + headerSize, qsizetype(length));
        m_offset += headerSize + qsizetype(length);

        if (control) {
            out = Incoming{};
            switch (Opcode(opcode)) {
            case Opcode::ping:
                out.kind = Incoming::Kind::ping;
                out.payload = payload.toByteArray();
                return Result::incoming;
            case Opcode::pong:
                out.kind = Incoming::Kind::pong;
                out.payload = payload.toByteArray();
                return Result::incoming;
            default:
                // A close code takes two bytes, so a single one is malformed. An empty payload is
                // allowed and leaves closeCode unset.
                if (payload.size() == 1)
                    return fail(Result::protocolError);
                out.kind = Incoming::Kind::close;
                if (payload.size() >= 2) {
                    // Has a checker of its own, because m_text may be in the middle of a
                    // fragmented message.
                    Utf8Check reason;
                    if (!reason.add(payload.sliced(2)) || !reason.isComplete())
                        return fail(Result::invalidText);
                    out.closeCode = qFromBigEndian<quint16>(payload.data());
                    out.payload = payload.sliced(2).toByteArray();
                }
                return Result::incoming;
            }
        }

        // m_messageOpcode is set while a message is unfinished. A continuation needs one, and a
        // new text or binary frame must not start before it has ended.
        if (Opcode(opcode) == Opcode::continuation) {
            if (!m_messageOpcode)
                return fail(Result::protocolError);
        } else {
            if (m_messageOpcode)
                return fail(Result::protocolError);
            m_messageOpcode = Opcode(opcode);
            m_text.reset();
        }
        if (*m_messageOpcode == Opcode::text) {
            // Each fragment as it comes: a message that cannot be text fails before its end.
            if (!m_text.add(payload) || (fin && !m_text.isComplete()))
                return fail(Result::invalidText);
        }
        m_message.append(payload);
        // More fragments follow, so the loop goes on to the next frame, which may be a control
        // frame.
        if (!fin)
            continue;

        out = Incoming{};
        out.kind = *m_messageOpcode == Opcode::text ? Incoming::Kind::text : Incoming::Kind::binary;
        out.payload = std::move(m_message);
        // A moved-from array is not promised to be empty, and the next message is appended to this
        // one.
        m_message = QByteArray();
        m_messageOpcode.reset();
        return Result::incoming;
    }
    // The loop is left this way only once an error is set, so every later call repeats that error.
    return *m_error;
}

} // namespace WebSocketProtocol
