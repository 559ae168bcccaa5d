/*
 * Checks the request head parser and the chunked body decoder on literal wire bytes, without a
 * socket or a running server. Two parameterised suites give parseRequestHead heads it must accept
 * and heads it must refuse, while single tests cover partial input, the size limit, header order
 * and leading blank lines. The decoder takes bytes through feed, which returns how many it used,
 * and is then asked for its status and, once done, for its body. The tests share no state, so they
 * can run in any order.
 */
#include "standin/ChunkedBodyDecoder.h"
#include "standin/HttpRequestHead.h"

#include <gtest/gtest.h>

namespace {

using Status = HeadParseResult::Status;

struct ValidHeadCase
{
    // Also becomes the suffix of the test's name, so it must be unique within the suite and use
    // only letters, digits and underscores.
    const char *name;
    QByteArray wire;
    BodyFraming framing;
    qsizetype contentLength;
    bool keepAlive;
    bool asksForWebSocket;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failures then show the case's name and not a dump of its bytes.
void PrintTo(const ValidHeadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ValidRequestHead : public ::testing::TestWithParam<ValidHeadCase>
{
};

TEST_P(ValidRequestHead, IsReadWithItsFramingAndConnectionHandling)
{
    const ValidHeadCase &c = GetParam();
    // Extra bytes follow the head, as on a connection that carries several requests. The length
    // check below then proves that the parser stops at the blank line and leaves NEXT alone.
    const QByteArray withNext = c.wire + "NEXT";
    const HeadParseResult result = parseRequestHead(withNext);
    ASSERT_EQ(result.status, Status::complete) << (result.problem ? result.problem : "");
    // head may be read only once the status is complete, which is why the check above is an
    // ASSERT.
    const HttpRequestHead &head = *result.head;
    EXPECT_EQ(head.headLength, c.wire.size());
    EXPECT_EQ(head.framing, c.framing);
    EXPECT_EQ(head.contentLength, c.contentLength);
    EXPECT_EQ(head.keepAlive, c.keepAlive);
    EXPECT_EQ(head.asksForWebSocket, c.asksForWebSocket);
}

// The less obvious expectations: a Content-Length of 0 is reported as no body, and the lengths "3,
// 3" and 3 agree and so count as a single 3. HTTP/1.0 closes unless it asks for keep-alive, while
// 1.1 does the reverse. An Upgrade header counts only when Connection also names upgrade.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidRequestHead,
    ::testing::Values(
        ValidHeadCase{"plainGet", "GET /api/v1/x?a=%20b HTTP/1.1\r\nHost: h\r\n\r\n", BodyFraming::none, 0, true,
                      false},
        ValidHeadCase{"contentLength", "POST /p HTTP/1.1\r\ncontent-length: 12\r\n\r\n", BodyFraming::contentLength,
                      12, true, false},
        ValidHeadCase{"zeroLength", "POST /p HTTP/1.1\r\nContent-Length: 0\r\n\r\n", BodyFraming::none, 0, true, false},
        ValidHeadCase{"repeatedEqualLength", "POST /p HTTP/1.1\r\nContent-Length: 3, 3\r\nContent-Length: 3\r\n\r\n",
                      BodyFraming::contentLength, 3, true, false},
        ValidHeadCase{"chunked", "POST /p HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n", BodyFraming::chunked, 0,
                      true, false},
        ValidHeadCase{"close", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", BodyFraming::none, 0, false, false},
        ValidHeadCase{"http10", "GET / HTTP/1.0\r\n\r\n", BodyFraming::none, 0, false, false},
        ValidHeadCase{"http10KeepAlive", "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", BodyFraming::none, 0,
                      true, false},
        ValidHeadCase{"bareLineFeeds", "GET / HTTP/1.1\nHost: h\n\n", BodyFraming::none, 0, true, false},
        ValidHeadCase{"webSocket",
                      "GET /api/v1/rt HTTP/1.1\r\nConnection: keep-alive, Upgrade\r\nUpgrade: WebSocket\r\n\r\n",
                      BodyFraming::none, 0, true, true},
        ValidHeadCase{"upgradeWithoutConnectionToken", "GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n",
                      BodyFraming::none, 0, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RequestHead, KeepsHeadersInOrderWithValuesTrimmed)
{
    // Only the outer blanks go: "  a b \t" becomes "a b" with its inner space kept. An empty value
    // stays as an entry, and the repeated name is neither merged nor moved.
    const HeadParseResult result =
        parseRequestHead("PATCH /x HTTP/1.1\r\nX-One:  a b \t\r\nx-two:\r\nX-One: c\r\n\r\n");
    ASSERT_EQ(result.status, Status::complete);
    EXPECT_EQ(result.head->method, "PATCH");
    EXPECT_EQ(result.head->target, "/x");
    const QList<std::pair<QByteArray, QByteArray>> expected{{"X-One", "a b"}, {"x-two", ""}, {"X-One", "c"}};
    EXPECT_EQ(result.head->headers, expected);
}

TEST(RequestHead, IsIncompleteUntilTheBlankLine)
{
    // The last input ends one byte short of the blank line, with its final line feed still to
    // come.
    for (const QByteArray &partial : {QByteArray(), QByteArray("GET / HT"), QByteArray("GET / HTTP/1.1\r\n"),
                                     QByteArray("GET / HTTP/1.1\r\nHost: h\r\n\r")}) {
        EXPECT_EQ(parseRequestHead(partial).status, Status::incomplete) << partial.constData();
    }
}

TEST(RequestHead, RefusesAnImpossibleStartBeforeTheHeadEnds)
{
    // None of these holds a line end, so the refusal has to come from the bytes seen so far.
    // Otherwise a peer that does not speak HTTP would be waited on until the limit.
    for (const QByteArray &start : {QByteArray::fromHex("16030102"), QByteArray(" GET"), QByteArray("GET /\x01"),
                                    QByteArray("GET /\xc3")}) {
        EXPECT_EQ(parseRequestHead(start).status, Status::invalid) << start.toHex().constData();
    }
    // A lone carriage return at the end may be the first half of a line end, so it must not be
    // refused yet.
    EXPECT_EQ(parseRequestHead("GET /x HTTP/1.1\r").status, Status::incomplete);
}

TEST(RequestHead, RefusesAHeadThatOutgrowsTheLimit)
{
    const QByteArray start = "GET / HTTP/1.1\r\nX: ";
    // There is no blank line here, so by form alone the head is merely incomplete. It must still
    // be refused, or the caller would go on buffering without bound.
    const QByteArray tooLong = start + QByteArray(HttpLimits::maxHeadBytes, 'a');
    EXPECT_EQ(parseRequestHead(tooLong).status, Status::invalid);
    // The 4 makes room for the closing CRLF CRLF, which brings the head to exactly maxHeadBytes.
    // That size is accepted, so the limit is inclusive.
    const QByteArray justFits = start + QByteArray(HttpLimits::maxHeadBytes - start.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(justFits.size(), HttpLimits::maxHeadBytes);
    EXPECT_EQ(parseRequestHead(justFits).status, Status::complete);
}

class InvalidRequestHead : public ::testing::TestWithParam<const char *>
{
};

TEST_P(InvalidRequestHead, IsRefused)
{
    // The conversion from a C string stops at the first zero byte, so no case in this list can
    // contain one.
    const HeadParseResult result = parseRequestHead(QByteArray(GetParam()));
    EXPECT_EQ(result.status, Status::invalid) << GetParam();
    EXPECT_NE(result.problem, nullptr);
}

// The cases run from broken request lines and targets, through malformed header lines, to body
// framing. The length 67108865 is 64 MiB plus one byte. Lengths that disagree, a length next to
// chunked, and chunked under HTTP/1.0 are refused because they leave the end of the body open to
// doubt.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidRequestHead,
    ::testing::Values("\r\n\r\n", "GARBAGE\r\n\r\n", "GET /\r\n\r\n", "GET  / HTTP/1.1\r\n\r\n", "GET / HTTP/2\r\n\r\n",
                      "GET / http/1.1\r\n\r\n", "G(T / HTTP/1.1\r\n\r\n", "GET x HTTP/1.1\r\n\r\n",
                      "GET http://h/ HTTP/1.1\r\n\r\n", "GET /\x01 HTTP/1.1\r\n\r\n", "GET /\xc3\xa9 HTTP/1.1\r\n\r\n",
                      "GET / HTTP/1.1\r\nNoColon\r\n\r\n", "GET / HTTP/1.1\r\n: v\r\n\r\n",
                      "GET / HTTP/1.1\r\nName : v\r\n\r\n", "GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n",
                      "GET / HTTP/1.1\r\nA: b\x7f\r\n\r\n", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
                      "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n",
                      "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n",
                      "POST / HTTP/1.1\r\nContent-Length: 1000000000000\r\n\r\n",
                      "POST / HTTP/1.1\r\nContent-Length: 67108865\r\n\r\n",
                      "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
                      "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
                      "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
                      "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n"));

TEST(RequestHead, CountsLeadingBlankLines)
{
    // A CRLF and a bare line feed both count as blank lines: 2 + 1 = 3 bytes.
    EXPECT_EQ(leadingBlankLineBytes("\r\n\nGET"), 3);
    EXPECT_EQ(leadingBlankLineBytes("GET"), 0);
    EXPECT_EQ(leadingBlankLineBytes("\r"), 0); // might still become CRLF
}

TEST(ChunkedBody, DecodesTheSameWhetherFedAtOnceOrByteByByte)
{
    // The first chunk carries an extension, which is skipped. The second size, 0A, is hexadecimal
    // for 10: the eight characters of "pedia in" plus a CRLF that belongs to the data. The trailer
    // line is read but does not reach the body.
    const QByteArray wire = "4;ext=1\r\nWiki\r\n0A\r\npedia in\r\n\r\n0\r\nTrailer: x\r\n\r\n";
    const QByteArray next = "GET /next HTTP/1.1\r\n\r\n";
    const QByteArray input = wire + next;

    ChunkedBodyDecoder atOnce;
    // feed stops right after the blank line that ends the trailers, so the next request's bytes
    // stay with the caller.
    EXPECT_EQ(atOnce.feed(input), wire.size());
    ASSERT_EQ(atOnce.status(), ChunkedBodyDecoder::Status::done);
    EXPECT_EQ(atOnce.takeBody(), "Wikipedia in\r\n");

    ChunkedBodyDecoder byteByByte;
    qsizetype used = 0;
    // The loop ends as soon as the status leaves needMore, so used stops at the end of the body
    // and not at the end of the input.
    while (used < input.size() && byteByByte.status() == ChunkedBodyDecoder::Status::needMore) {
        const qsizetype consumed = byteByByte.feed(QByteArrayView(input).sliced(used, 1));
        // Without this check a decoder that took nothing would keep the loop running forever.
        ASSERT_EQ(consumed, 1);
        used += consumed;
    }
    EXPECT_EQ(used, wire.size());
    ASSERT_EQ(byteByByte.status(), ChunkedBodyDecoder::Status::done);
    EXPECT_EQ(byteByByte.takeBody(), "Wikipedia in\r\n");
}

TEST(ChunkedBody, WaitsForTheTerminatingBlankLine)
{
    ChunkedBodyDecoder decoder;
    // The zero-size chunk does not end the body by itself, since trailer lines may still follow
    // it.
    decoder.feed("3\r\nabc\r\n0\r\n");
    EXPECT_EQ(decoder.status(), ChunkedBodyDecoder::Status::needMore);
    decoder.feed("\r\n");
    EXPECT_EQ(decoder.status(), ChunkedBodyDecoder::Status::done);
}

TEST(ChunkedBody, RefusesMalformedOrOversizedInput)
{
    // In the third case the d stands where the chunk's CRLF must be. 4000001 is hexadecimal for
    // 67108865, the same size the head parser refuses as a Content-Length.
    const QByteArray cases[] = {
        "zz\r\n",                             // not hex
        "\r\n",                               // no size
        "3\r\nabcd\r\n",                      // more data than announced
        "123456789\r\n",                      // more digits than any allowed size
        "4000001\r\n",                        // one byte over the body limit
        "1;" + QByteArray(2000, 'e') + "\r\n" // runaway extension
    };
    for (const QByteArray &input : cases) {
        ChunkedBodyDecoder decoder;
        decoder.feed(input);
        EXPECT_EQ(decoder.status(), ChunkedBodyDecoder::Status::invalid) << input.left(40).constData();
    }
}

} // namespace
