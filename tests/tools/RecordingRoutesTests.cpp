// The stand-in's cursors as they go over the wire, byte for byte.
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// One request on a fresh connection; the whole raw answer, head and body.
QByteArray rawExchange(const QUrl &origin, const QByteArray &target, const QByteArray &token = "tok-1")
{
    // A bare socket, not an HTTP client, so the tests can look at the header names and the body as
    // they were sent.
    QTcpSocket socket;
    socket.connectToHost(origin.host(), quint16(origin.port()));
    if (!socket.waitForConnected(5000))
        return {};
    // "Connection: close" matters to the loop below: it reads until the server hangs up and does
    // not look at a content length.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: " + origin.host().toLatin1()
                 + "\r\nAuthorization: Bearer " + token + "\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // Ends when the peer disconnects or five seconds pass without data. Bytes that came in
    // together with the disconnect are fetched by the last readAll.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

std::optional<QByteArray> nextCursor(const QByteArray &answer)
{
    // Cutting at the blank line keeps text in the body from being taken for a header.
    const QByteArray head = answer.left(answer.indexOf("\r\n\r\n"));
    for (const QByteArray &line : head.split('\n')) {
        // Header names are compared in lower case, but the value comes from the untouched line,
        // since base64 is case-sensitive. Trimming also drops the "\r" that the split leaves
        // behind.
        if (line.toLower().startsWith("x-next-cursor:"))
            return line.mid(line.indexOf(':') + 1).trimmed();
    }
    return std::nullopt;
}

class RecordingRoutes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1"));
        backend.onServerThread([](StandInServer &, StandInState &state) {
            // Five live recordings, one second apart. With limit=2 they make the pages r0 r1, r2
            // r3 and r4.
            for (int i = 0; i < 5; ++i) {
                RemoteRecording r;
                r.id = QStringLiteral("r%1").arg(i);
                r.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i, Qt::UTC);
                r.status = QStringLiteral("ended");
                state.recordings.seed(QStringLiteral("user-1"), r);
                // Two trashed entries, so that a trash page of limit=1 leaves one over and has a
                // cursor to hand out.
                if (i < 2) {
                    r.trashedAt = r.createdAt;
                    r.purgeAfter = r.createdAt.addDays(3650);
                    r.id += QStringLiteral("-trashed");
                    state.recordings.seed(QStringLiteral("user-1"), r);
                }
            }
        });
    }

    StandInBackend backend;
};

TEST_F(RecordingRoutes, CursorsAdvanceAndTheLastPageCarriesNone)
{
    const QByteArray first = rawExchange(backend.origin(), "/api/v1/recordings?limit=2");
    ASSERT_TRUE(first.startsWith("HTTP/1.1 200")) << first.constData();
    const std::optional<QByteArray> c1 = nextCursor(first);
    ASSERT_TRUE(c1 && !c1->isEmpty());
    EXPECT_TRUE(QByteArray::fromBase64Encoding(*c1, QByteArray::AbortOnBase64DecodingErrors));

    // The cursor is base64, whose "+", "/" and "=" need escaping in a query.
    const QByteArray second =
        rawExchange(backend.origin(), "/api/v1/recordings?limit=2&cursor=" + QUrl::toPercentEncoding(*c1));
    const std::optional<QByteArray> c2 = nextCursor(second);
    ASSERT_TRUE(c2);
    EXPECT_NE(*c1, *c2);
    EXPECT_TRUE(second.contains(R"("id":"r2")")) << second.constData();

    const QByteArray last =
        rawExchange(backend.origin(), "/api/v1/recordings?limit=2&cursor=" + QUrl::toPercentEncoding(*c2));
    EXPECT_TRUE(last.startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(last.contains(R"("id":"r4")"));
    // The end of a listing is an absent header, never an empty one.
    EXPECT_EQ(nextCursor(last), std::nullopt);
}

TEST_F(RecordingRoutes, MalformedPageRequestsAreRefused)
{
    // Dereferenced unchecked: this relies on SetUp having seeded more than one trashed recording.
    const QByteArray trashCursor = *nextCursor(rawExchange(backend.origin(), "/api/v1/recordings/trash?limit=1"));
    struct Case
    {
        QByteArray target;
        QByteArray error;
    };
    // "%21%21" decodes to "!!", which is not base64.
    const Case cases[] = {
        {"/api/v1/recordings?limit=0", "invalid_limit"},
        {"/api/v1/recordings?limit=101", "invalid_limit"},
        {"/api/v1/recordings?limit=ten", "invalid_limit"},
        {"/api/v1/recordings?limit=2&cursor=%21%21", "invalid_cursor"},
        // A cursor of another listing does not continue this one.
        {"/api/v1/recordings?limit=2&cursor=" + QUrl::toPercentEncoding(trashCursor), "invalid_cursor"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.constData());
        const QByteArray answer = rawExchange(backend.origin(), c.target);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400"));
        // Matching the end of the raw answer pins the entire JSON object, so an extra field would
        // fail here.
        EXPECT_TRUE(answer.endsWith(R"({"error":")" + c.error + R"("})")) << answer.constData();
    }
    EXPECT_TRUE(rawExchange(backend.origin(), "/api/v1/recordings", "forged").startsWith("HTTP/1.1 401"));
}

} // namespace
