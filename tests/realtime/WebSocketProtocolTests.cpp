/*
 * Checks the websocket protocol code on plain byte arrays, with no socket or event loop involved.
 * The handshake tests compare the request text, the parsed response head and the verdict on an
 * upgrade with fixed values. The frame tests build server frames with `serverFrame`, append them
 * to a `FrameReader` and drain it with `readAll`, which returns the finished items and the result
 * that ended the reading. A reader keeps its state between appends, and after an error it yields
 * nothing more, so each case starts with a fresh one.
 */
#include "realtime/WebSocketProtocol.h"

#include <gtest/gtest.h>

namespace {

using namespace WebSocketProtocol;
using Result = FrameReader::Result;
using Kind = Incoming::Kind;

// A server frame (never masked).
QByteArray serverFrame(quint8 firstByte, const QByteArray &payload)
{
    QByteArray frame(1, char(firstByte));
    // The length takes the shortest form that fits: one byte up to 125, marker 126 with two bytes
    // up to 65535, and marker 127 with eight bytes beyond that. A payload of 300 gives 126, 0x01,
    // 0x2C.
    if (payload.size() < 126) {
        frame += char(payload.size());
    } else if (payload.size() <= 0xFFFF) {
        frame += char(126);
        frame += char(payload.size() >> 8);
        frame += char(payload.size() & 0xFF);
    } else {
        frame += char(127);
        // Writes the eight length bytes from the highest down. For 65536 the shift of 16 yields 1
        // and the others yield 0.
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += char((quint64(payload.size()) >> shift) & 0xFF);
    }
    return frame + payload;
}

// Stops at the first result that is not a finished item. `last` tells the caller whether the
// reader ran out of bytes or hit an error.
std::vector<Incoming> readAll(FrameReader &reader, Result *last = nullptr)
{
    std::vector<Incoming> items;
    Incoming incoming;
    Result result;
    while ((result = reader.next(incoming)) == Result::incoming)
        items.push_back(incoming);
    if (last)
        *last = result;
    return items;
}

TEST(WebSocketProtocol, AcceptValueIsTheOneOfTheStandard)
{
    EXPECT_EQ(acceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    // The protocol asks for a key of 16 random bytes in base64, so two calls must not agree.
    EXPECT_EQ(QByteArray::fromBase64(makeKey()).size(), 16);
    EXPECT_NE(makeKey(), makeKey());
}

TEST(WebSocketProtocol, UpgradeRequestNamesTargetHostAndHeaders)
{
    // The escapes have to survive as written: decoding %2F would add a path segment, and a decoded
    // %2B would become a plus sign, which many servers read as a space.
    const auto request = upgradeRequest(QUrl(QStringLiteral("ws://127.0.0.1:8123/api/v1/x%2Fy?ticket=a%2Bb")),
                                        "KEY", {{"Sec-WebSocket-Protocol", "voxtide.v1"}, {"X-Client", "mac-direct"}});
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, "GET /api/v1/x%2Fy?ticket=a%2Bb HTTP/1.1\r\n"
                        "Host: 127.0.0.1:8123\r\n"
                        "Upgrade: websocket\r\n"
                        "Connection: Upgrade\r\n"
                        "Sec-WebSocket-Key: KEY\r\n"
                        "Sec-WebSocket-Version: 13\r\n"
                        "Sec-WebSocket-Protocol: voxtide.v1\r\n"
                        "X-Client: mac-direct\r\n"
                        "\r\n");
    // Default ports are left out of Host, IPv6 hosts are bracketed.
    EXPECT_TRUE(upgradeRequest(QUrl(QStringLiteral("wss://api.example.com:443")), "K", {})
                    ->contains("GET / HTTP/1.1\r\nHost: api.example.com\r\n"));
    EXPECT_TRUE(upgradeRequest(QUrl(QStringLiteral("ws://[::1]:9000/")), "K", {})->contains("Host: [::1]:9000\r\n"));
    // Nothing that could split the request.
    EXPECT_FALSE(upgradeRequest(QUrl(QStringLiteral("ws://h/")), "K", {{"x-user-id", "a\r\nAuthorization: x"}}));
    // A header name cannot contain a space, so the whole request is refused instead of being sent
    // without that header.
    EXPECT_FALSE(upgradeRequest(QUrl(QStringLiteral("ws://h/")), "K", {{"Bad Name", "v"}}));
    EXPECT_FALSE(upgradeRequest(QUrl(QStringLiteral("ws:///nohost")), "K", {}));
}

TEST(WebSocketProtocol, ResponseHeadIsReadWhole)
{
    const QByteArray head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nconnection: Upgrade\r\n"
                            "Sec-WebSocket-Accept: abc\r\n\r\n";
    // Dropping the last two bytes removes the closing blank line, so the parser has to ask for
    // more rather than accept the headers it has.
    EXPECT_EQ(parseResponseHead(head.chopped(2)).status, ResponseParse::Status::incomplete);
    const ResponseParse parse = parseResponseHead(head + "\x81\x02hi");
    ASSERT_EQ(parse.status, ResponseParse::Status::complete);
    EXPECT_EQ(parse.head.status, 101);
    // The two-byte frame header and "hi" behind the head are not counted, so `length` tells the
    // caller where the first frame begins.
    EXPECT_EQ(parse.head.length, head.size());
    EXPECT_EQ(parse.head.header("CONNECTION"), QByteArray("Upgrade"));
    EXPECT_FALSE(parse.head.header("Sec-WebSocket-Protocol"));

    EXPECT_EQ(parseResponseHead("HTTP/1.1 423 Locked\r\n\r\n").head.status, 423);
    // The reason phrase may be missing altogether.
    EXPECT_EQ(parseResponseHead("HTTP/1.1 401\r\n\r\n").head.status, 401);
    for (const QByteArray &bad : {QByteArray("SSH-2.0 hello\r\n\r\n"), QByteArray("HTTP/1.1 abc OK\r\n\r\n"),
                                 QByteArray("HTTP/1.1 200 OK\r\nno colon here\r\n\r\n")}) {
        EXPECT_EQ(parseResponseHead(bad).status, ResponseParse::Status::invalid) << bad.constData();
    }
    // There is no blank line here, yet the result is invalid and not incomplete. Past the limit
    // the parser gives up, so an endless head cannot grow the buffer forever.
    EXPECT_EQ(parseResponseHead("HTTP/1.1 200 OK\r\nX: " + QByteArray(maximumResponseHeadBytes, 'a')).status,
              ResponseParse::Status::invalid);
}

TEST(WebSocketProtocol, UpgradeIsCheckedAgainstTheOffer)
{
    // The key whose accept value is checked in the first test, so the `good` headers match it.
    const QByteArray key = "dGhlIHNhbXBsZSBub25jZQ==";
    const auto head = [](int status, HeaderList headers) {
        ResponseHead h;
        h.status = status;
        h.headers = std::move(headers);
        return h;
    };
    const HeaderList good{{"Upgrade", "websocket"}, {"Connection", "Upgrade"},
                          {"Sec-WebSocket-Accept", "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="}};
    const QList<QByteArray> offered{"voxtide.v1", "voxtide.auth.abc"};
    // An empty result means the upgrade is acceptable. A server may pick one of the offered
    // subprotocols or name none.
    EXPECT_FALSE(upgradeProblem(head(101, good), key, offered));
    EXPECT_FALSE(upgradeProblem(head(101, good + HeaderList{{"Sec-WebSocket-Protocol", "voxtide.v1"}}), key, offered));

    struct Bad
    {
        const char *name;
        ResponseHead head;
    };
    // Each case departs from `good` in one point, where `good[0]` is Upgrade, `good[1]` Connection
    // and `good[2]` the accept value. That way a missed check cannot hide behind another.
    const Bad bad[] = {
        {"not 101", head(200, good)},
        {"no upgrade", head(101, {good[1], good[2]})},
        {"no connection", head(101, {good[0], good[2]})},
        {"wrong accept", head(101, {good[0], good[1], {"Sec-WebSocket-Accept", "AAAA"}})},
        {"extension", head(101, good + HeaderList{{"Sec-WebSocket-Extensions", "permessage-deflate"}})},
        {"subprotocol not offered", head(101, good + HeaderList{{"Sec-WebSocket-Protocol", "other"}})},
    };
    for (const Bad &b : bad)
        EXPECT_TRUE(upgradeProblem(b.head, key, offered)) << b.name;
}

TEST(WebSocketProtocol, ClientFramesAreMaskedWithTheRightLength)
{
    // The standard's example: a masked "Hello".
    EXPECT_EQ(clientFrame(Opcode::text, "Hello", 0x37fa213d), QByteArray::fromHex("818537fa213d7f9f4d5158"));
    struct Length
    {
        qsizetype payload;
        qsizetype header;
    };
    // Sizes on both sides of each change in length form. The header is 2 bytes plus 4 of mask, so
    // 6, then 8 with a 16-bit length and 14 with a 64-bit one.
    for (const Length &l : {Length{0, 6}, Length{125, 6}, Length{126, 8}, Length{65535, 8}, Length{65536, 14}}) {
        QByteArray payload(l.payload, Qt::Uninitialized);
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(i * 13);
        const QByteArray frame = clientFrame(Opcode::binary, payload, 0xA1B2C3D4);
        ASSERT_EQ(frame.size(), l.header + l.payload) << l.payload;
        EXPECT_EQ(quint8(frame[0]), 0x82);
        EXPECT_TRUE(quint8(frame[1]) & 0x80);
        // The mask is the last four bytes of the header, whichever length form comes before it.
        const QByteArray mask = frame.sliced(l.header - 4, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            ASSERT_EQ(char(frame[l.header + i] ^ mask[i % 4]), payload[i]) << "byte " << i;
    }
    EXPECT_EQ(closePayload(1001), QByteArray::fromHex("03e9"));
}

TEST(WebSocketProtocol, ReaderPutsMessagesTogetherWhateverTheChunking)
{
    const QByteArray stream = serverFrame(0x81, "Hello")                 // text
                              + serverFrame(0x02, "ab")                  // binary, first fragment
                              + serverFrame(0x89, "pi")                  // ping between fragments
                              + serverFrame(0x80, "cd")                  // last fragment
                              + serverFrame(0x82, QByteArray(300, 'z'))  // 16-bit length
                              + serverFrame(0x8A, "po")                  // pong
                              + serverFrame(0x88, QByteArray::fromHex("03e8") + "bye");
    // One byte at a time splits every header and payload, seven cuts frames at uneven places, and
    // the full size delivers everything in one append.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(7), stream.size()}) {
        FrameReader reader(1 << 20);
        std::vector<Incoming> items;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            reader.append(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)));
            const std::vector<Incoming> more = readAll(reader);
            items.insert(items.end(), more.begin(), more.end());
        }
        // Seven frames give six items, because "ab" and "cd" are one binary message. The ping
        // between them comes out first, since it is complete before that message is.
        ASSERT_EQ(items.size(), 6u) << "chunk " << chunk;
        EXPECT_EQ(items[0].kind, Kind::text);
        EXPECT_EQ(items[0].payload, "Hello");
        EXPECT_EQ(items[1].kind, Kind::ping);
        EXPECT_EQ(items[1].payload, "pi");
        EXPECT_EQ(items[2].kind, Kind::binary);
        EXPECT_EQ(items[2].payload, "abcd");
        EXPECT_EQ(items[3].payload, QByteArray(300, 'z'));
        EXPECT_EQ(items[4].kind, Kind::pong);
        EXPECT_EQ(items[5].kind, Kind::close);
        // The first two payload bytes, 0x03E8, are the code 1000. They are taken off, leaving only
        // the reason in `payload`.
        EXPECT_EQ(items[5].closeCode, quint16(1000));
        EXPECT_EQ(items[5].payload, "bye");
    }
}

TEST(WebSocketProtocol, ReaderRefusesWhatTheProtocolForbids)
{
    struct Bad
    {
        const char *name;
        QByteArray bytes;
        Result expected;
    };
    QByteArray masked = serverFrame(0x81, "hi");
    masked[1] = char(quint8(masked[1]) | 0x80);
    // Only the header is present, so the refusal must come from the announced length, before any
    // payload is buffered.
    QByteArray hugeLength = QByteArray::fromHex("827f0000000100000000"); // announces 4 GiB
    // Some cases turn on exact values. The two fragments of 600 bytes each fit the limit of 1000
    // but not together. The bytes C0 80 are a two-byte form of zero, ED A0 80 would be U+D800 and
    // F4 90 80 80 would be U+110000.
    const Bad bad[] = {
        {"masked server frame", masked, Result::protocolError},
        {"reserved bit", serverFrame(0xC1, "hi"), Result::protocolError},
        {"unknown opcode", serverFrame(0x83, "hi"), Result::protocolError},
        {"fragmented control", serverFrame(0x09, "hi"), Result::protocolError},
        {"long control", serverFrame(0x89, QByteArray(126, 'p')), Result::protocolError},
        {"stray continuation", serverFrame(0x80, "hi"), Result::protocolError},
        {"new message inside a fragmented one", serverFrame(0x01, "a") + serverFrame(0x81, "b"),
         Result::protocolError},
        {"close with one byte", serverFrame(0x88, "x"), Result::protocolError},
        {"announced length past the limit", hugeLength, Result::messageTooBig},
        {"fragments past the limit", serverFrame(0x02, QByteArray(600, 'a')) + serverFrame(0x80, QByteArray(600, 'b')),
         Result::messageTooBig},
        {"top bit of a 64-bit length", QByteArray::fromHex("827f8000000000000001"), Result::protocolError},
        {"text with a byte UTF-8 never uses", serverFrame(0x81, "a\xff"), Result::invalidText},
        {"overlong text", serverFrame(0x81, "\xc0\x80"), Result::invalidText},
        {"a surrogate in text", serverFrame(0x81, "\xed\xa0\x80"), Result::invalidText},
        {"text past U+10FFFF", serverFrame(0x81, "\xf4\x90\x80\x80"), Result::invalidText},
        {"text ending inside a character", serverFrame(0x81, "caf\xc3"), Result::invalidText},
        {"a character broken between fragments", serverFrame(0x01, "\xce") + serverFrame(0x80, "A"),
         Result::invalidText},
        {"fragments ending inside a character", serverFrame(0x01, "a") + serverFrame(0x80, "\xe2\x82"),
         Result::invalidText},
        // Refused at once, without waiting for the rest of the message.
        {"a first fragment that cannot be text", serverFrame(0x01, "ok\xff"), Result::invalidText},
        {"a close reason that is not UTF-8", serverFrame(0x88, QByteArray::fromHex("03e8") + "\xff"),
         Result::invalidText},
    };
    for (const Bad &b : bad) {
        FrameReader reader(1000);
        reader.append(b.bytes);
        Result last;
        readAll(reader, &last);
        EXPECT_EQ(last, b.expected) << b.name;
        // Nothing is read after an error.
        reader.append(serverFrame(0x81, "ok"));
        EXPECT_EQ(readAll(reader, &last).size(), 0u) << b.name;
    }
}

TEST(WebSocketProtocol, TextSplitAnywhereBetweenFragmentsIsReadWhole)
{
    // Two-, three- and four-byte characters, a byte order mark and a character right at the end.
    const QByteArray text = "\xef\xbb\xbf\xce\xba\xe1\xbd\xb9\xcf\x83\xce\xbc\xce\xb5 \xe2\x82\xac \xf0\x9f\x8e\xa4";
    // Tries each pair of cut points, empty fragments included. The text has 23 bytes, which gives
    // 24 * 25 / 2 = 300 combinations.
    for (qsizetype first = 0; first <= text.size(); ++first) {
        for (qsizetype second = first; second <= text.size(); ++second) {
            FrameReader reader(1000);
            // The ping sits between fragments, so a character left half read has to survive an
            // unrelated frame. It is also why the text is the second item.
            reader.append(serverFrame(0x01, text.first(first)) + serverFrame(0x89, "p")
                          + serverFrame(0x00, text.sliced(first, second - first))
                          + serverFrame(0x80, text.sliced(second)));
            Result last;
            const std::vector<Incoming> items = readAll(reader, &last);
            // Asking for more means that the stream was used up without an error.
            EXPECT_EQ(last, Result::needMore) << first << " " << second;
            ASSERT_EQ(items.size(), 2u) << first << " " << second;
            EXPECT_EQ(items[1].kind, Kind::text);
            EXPECT_EQ(items[1].payload, text);
        }
    }
    // Binary messages are bytes, whatever they hold; a close reason may be UTF-8 text.
    FrameReader reader(1000);
    reader.append(serverFrame(0x82, "\xff\xc0") + serverFrame(0x88, QByteArray::fromHex("03e8") + "\xe2\x82\xac"));
    const std::vector<Incoming> items = readAll(reader);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].payload, "\xff\xc0");
    EXPECT_EQ(items[1].payload, "\xe2\x82\xac");
}

} // namespace
