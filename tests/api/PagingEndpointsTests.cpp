// The cursor pager and the recording listing, against canned pages on loopback.
#include "api/SessionAPIClient.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {

// The creation date is passed as text, not as a QDateTime, so tests can supply offsets and
// fractional seconds that a formatter would normalize.
QJsonObject recordingJson(const QString &id, const QString &createdAt, const QString &status = QStringLiteral("ended"))
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("createdAt"), createdAt},
                       {QStringLiteral("durationMs"), 1000},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("hasAudio"), true}};
}

// The elements form the body as a bare array and the cursor travels in a header. No cursor leaves
// the header out, while an empty one adds the header with an empty value; the tests treat these as
// separate cases.
StandInAnswer page(const QJsonArray &elements, std::optional<QByteArray> nextCursor = std::nullopt)
{
    StandInAnswer answer = StandInAnswer::json(200, QJsonDocument(elements).toJson(QJsonDocument::Compact));
    if (nextCursor)
        answer.headers.append({QByteArrayLiteral("X-Next-Cursor"), *nextCursor});
    return answer;
}

// Keeps the order and any duplicates, so that a comparison checks sorting and removal as well as
// content.
std::vector<QString> ids(const std::vector<RemoteRecording> &records)
{
    std::vector<QString> out;
    for (const RemoteRecording &record : records)
        out.push_back(record.id);
    return out;
}

// Tests queue canned pages on backend, run a listing through a client, then compare the result and
// the recorded targets. Answers for one path are served in the order they were queued, so the
// queueing order is the page order.
class Paging : public ::testing::Test
{
protected:
    // Registers the same token that client() sends, before each test body runs.
    void SetUp() override { backend.acceptToken(QStringLiteral("user-1"), QStringLiteral("tok-1")); }

    // Builds a new client on each call, with the manager shared between them. No paging state can
    // therefore pass from one listing to the next through the client object.
    SessionAPIClient client() const
    {
        return SessionAPIClient{backend.apiBaseURL(), QStringLiteral("user-1"), QStringLiteral("tok-1"),
                                HTTPSession(&manager)};
    }

    QUrl thingsURL() const { return client().endpointURL(u"v1/things"); }

    // Runs the generic pager with a page limit of 100 and a decoder that takes strings. An element
    // of another type makes the decoder fail, and with it the whole listing.
    std::vector<QString> fetchThings(const QUrl &url) const
    {
        return runCoro(client().fetchAllPages<QString>(
            url, 100, [](const QJsonValue &value) { return Json::toString(value, "thing"); }));
    }

    // Returns the error so that callers can compare it in full or by kind. It catches
    // APIClientError alone; another exception passes through and fails the test.
    template <typename Run> APIClientError failure(Run run)
    {
        try {
            run();
        } catch (const APIClientError &error) {
            return error;
        }
        ADD_FAILURE() << "the run succeeded";
        // A value is still needed after the recorded failure. No test here expects this one, so it
        // cannot be mistaken for the right answer.
        return APIClientError::noAcceptedTargets();
    }

    // Gives the raw path and query as received, so escapes and parameter order can be compared
    // exactly.
    std::vector<QByteArray> targets() const
    {
        std::vector<QByteArray> out;
        for (const RecordedRequest &request : backend.requests())
            out.push_back(request.target);
        return out;
    }

    // Declared before manager, so it is destroyed after it: the network side goes away while the
    // backend still exists.
    StandInBackend backend;
    // Mutable because client() is const and still has to hand out a pointer through which requests
    // are made.
    mutable QNetworkAccessManager manager;
};

TEST_F(Paging, AnEmptyFirstPageEndsAfterOneRequestCarryingTheLimitAlone)
{
    backend.queueAnswer("GET", "/api/v1/things", page({}));
    EXPECT_TRUE(fetchThings(thingsURL()).empty());
    EXPECT_EQ(targets(), std::vector<QByteArray>{"/api/v1/things?limit=100"});

    const RecordedRequest request = backend.requests().first();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(request.header("x-user-id"), QByteArray("user-1"));
    EXPECT_FALSE(request.header("Content-Type").has_value());
}

TEST_F(Paging, PagesAreWalkedInOrderWithTheLimitBeforeTheCursor)
{
    // The cursors "a" and "b" lead to the second and third pages, and the third has no cursor,
    // which ends the walk. The pages differ in length to show that a short page does not end it.
    backend.queueAnswer("GET", "/api/v1/things", page({"p1-a", "p1-b"}, "a"));
    backend.queueAnswer("GET", "/api/v1/things", page({"p2-a"}, "b"));
    backend.queueAnswer("GET", "/api/v1/things", page({"p3-a", "p3-b"}));

    // Whatever query the caller's URL had is replaced.
    QUrl url = thingsURL();
    // The stale limit of 5 must not survive beside the pager's own limit of 100.
    url.setQuery(QStringLiteral("stale=1&limit=5"));
    EXPECT_EQ(fetchThings(url), (std::vector<QString>{"p1-a", "p1-b", "p2-a", "p3-a", "p3-b"}));
    EXPECT_EQ(targets(),
              (std::vector<QByteArray>{"/api/v1/things?limit=100", "/api/v1/things?limit=100&cursor=a",
                                       "/api/v1/things?limit=100&cursor=b"}));
}

TEST_F(Paging, CursorsTravelBackByteForByte)
{
    // A base64 cursor keeps its "+", "/" and "=" only when they are escaped; the
    // header name is matched without regard to case.
    StandInAnswer first = page({"x"});
    // The cursor mixes characters that would break a query if sent bare: "&" would start a new
    // parameter and "%" an escape. They must come back as %26 and %25, and the space as %20 rather
    // than "+".
    first.headers.append({QByteArrayLiteral("x-next-cursor"), QByteArrayLiteral("ab+/c=&d%e f")});
    backend.queueAnswer("GET", "/api/v1/things", first);
    backend.queueAnswer("GET", "/api/v1/things", page({"y"}));

    EXPECT_EQ(fetchThings(thingsURL()), (std::vector<QString>{"x", "y"}));
    EXPECT_EQ(targets().back(), QByteArray("/api/v1/things?limit=100&cursor=ab%2B%2Fc%3D%26d%25e%20f"));

    // Bytes that are not UTF-8 are neither replaced on the way back nor taken for each
    // other, which would end the listing as a repeated cursor.
    backend.clearRequests();
    backend.queueAnswer("GET", "/api/v1/things", page({"p1"}, QByteArray("k\xff")));
    backend.queueAnswer("GET", "/api/v1/things", page({"p2"}, QByteArray("k\xfe")));
    // These bytes are the UTF-8 form of U+FFFD, the character that decoders put in place of
    // invalid bytes. Decoded to text, all three cursors would become the same string, so they have
    // to stay bytes in the record of seen cursors as well.
    backend.queueAnswer("GET", "/api/v1/things", page({"p3"}, QByteArray("k\xef\xbf\xbd")));
    backend.queueAnswer("GET", "/api/v1/things", page({"p4"}));
    EXPECT_EQ(fetchThings(thingsURL()), (std::vector<QString>{"p1", "p2", "p3", "p4"}));
    EXPECT_EQ(targets(), (std::vector<QByteArray>{"/api/v1/things?limit=100", "/api/v1/things?limit=100&cursor=k%FF",
                                                  "/api/v1/things?limit=100&cursor=k%FE",
                                                  "/api/v1/things?limit=100&cursor=k%EF%BF%BD"}));
}

TEST_F(Paging, AnEmptyCursorHeaderOnTheWireEndsTheListing)
{
    // The empty string makes an engaged optional, so the header is written to the wire with no
    // value.
    backend.queueAnswer("GET", "/api/v1/things", page({"only"}, ""));
    EXPECT_EQ(fetchThings(thingsURL()), std::vector<QString>{"only"});
    EXPECT_EQ(backend.requests().size(), 1);

    // Qt's HTTP stack hands an empty header value over as no header at all, so the
    // recording listing cannot tell it from an absent cursor and ends as well.
    backend.clearRequests();
    backend.queueAnswer("GET", "/api/v1/recordings", page({recordingJson("r1", "2025-03-01T10:00:00Z")}, ""));
    EXPECT_EQ(ids(runCoro(client().listRecordings())), std::vector<QString>{"r1"});
    EXPECT_EQ(backend.requests().size(), 1);
}

TEST(PagingCursor, AbsentEmptyAndRepeatedCursors)
{
    using End = SessionAPIClient::PagingEnd;
    // Builds a response without any network, which is the way to present a header that exists but
    // is empty. The odd capitals check that the name is matched without regard to case.
    const auto answer = [](std::optional<QByteArray> cursor) {
        HTTPResponse response{200, {}, "[]"};
        if (cursor)
            response.headers.append({QByteArrayLiteral("x-NEXT-cursor"), *cursor});
        return response;
    };

    // The two modes differ in their treatment of an empty cursor alone; absent, new and repeated
    // cursors must give the same result in both.
    for (const End end : {End::absentOrEmptyCursor, End::absentCursor}) {
        // The set is the memory of one listing: advanceCursor records what it returns there. It is
        // made anew for each mode, or the second pass would find "a" already taken.
        QSet<QByteArray> seen;
        EXPECT_EQ(SessionAPIClient::advanceCursor(answer(std::nullopt), end, seen), std::nullopt);
        EXPECT_EQ(SessionAPIClient::advanceCursor(answer("a"), end, seen), QByteArray("a"));
        EXPECT_EQ(SessionAPIClient::advanceCursor(answer("b"), end, seen), QByteArray("b"));
        // "a" comes back after "b", so comparing with just the previous cursor would miss the
        // cycle and the listing would go round forever.
        EXPECT_THROW((void)SessionAPIClient::advanceCursor(answer("a"), end, seen), APIClientError);
    }

    // An empty cursor ends a generic listing; the recording listing sends it back once
    // and takes a second one as a repeat.
    QSet<QByteArray> generic;
    EXPECT_EQ(SessionAPIClient::advanceCursor(answer(""), End::absentOrEmptyCursor, generic), std::nullopt);
    QSet<QByteArray> recordings;
    // The result is an engaged optional holding an empty array, which means "send this cursor",
    // unlike nullopt, which means "stop".
    EXPECT_EQ(SessionAPIClient::advanceCursor(answer(""), End::absentCursor, recordings), QByteArray());
    try {
        (void)SessionAPIClient::advanceCursor(answer(""), End::absentCursor, recordings);
        ADD_FAILURE() << "a repeated empty cursor was taken";
    } catch (const APIClientError &error) {
        EXPECT_EQ(error.kind(), APIClientError::Kind::invalidResponse);
    }
}

TEST_F(Paging, ARunFailsAsAWholeOnAnyBadPage)
{
    // The first two pages are good in every case, so what varies is the third page and the error
    // it must lead to.
    struct Case
    {
        const char *name;
        StandInAnswer third;
        APIClientError expected;
    };
    // Error bodies need not be JSON, and this text must reach the caller unchanged inside the
    // status error.
    StandInAnswer garbled = StandInAnswer::empty(500);
    garbled.body = QByteArrayLiteral("down for maintenance");
    // In the first case page one already gave cursor "a", so page three points back to the start.
    // In the fourth, one good element beside the number 5 does not rescue the page.
    const Case cases[] = {
        {"a repeated cursor", page({"p3"}, "a"), APIClientError::invalidResponse()},
        {"a server error", garbled, APIClientError::httpStatus(500, QStringLiteral("down for maintenance"))},
        {"an object instead of an array", StandInAnswer::json(200, R"({"items":[]})"),
         APIClientError::invalidResponse()},
        {"one element of the wrong type", StandInAnswer::json(200, R"(["fine", 5])"),
         APIClientError::invalidResponse()},
        {"a body that is not JSON", StandInAnswer::json(200, "[\"a\","), APIClientError::invalidResponse()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The backend lives through the whole loop, so its record is cleared to keep the count of
        // three valid for each case.
        backend.clearRequests();
        backend.queueAnswer("GET", "/api/v1/things", page({"p1"}, "a"));
        backend.queueAnswer("GET", "/api/v1/things", page({"p2"}, "b"));
        backend.queueAnswer("GET", "/api/v1/things", c.third);
        // The pages already fetched are not handed over: the caller gets the error and no partial
        // list holding "p1" and "p2".
        EXPECT_EQ(failure([&] { (void)fetchThings(thingsURL()); }), c.expected);
        // Three requests show that the walk reached the bad page and stopped there, with no second
        // try after the 500.
        EXPECT_EQ(backend.requests().size(), 3);
    }
}

TEST_F(Paging, ARecordThatItsTypeRejectsFailsTheRecordingListing)
{
    QJsonObject broken = recordingJson("r2", "2025-03-01T10:00:00Z");
    // insert replaces the valid number under the same key, so the record is complete and wrong in
    // its type alone.
    broken.insert(QStringLiteral("durationMs"), QStringLiteral("long"));
    // The good record stands before the broken one, to show that one bad record fails the listing
    // instead of being skipped.
    backend.queueAnswer("GET", "/api/v1/recordings", page({recordingJson("r1", "2025-03-01T10:00:00Z"), broken}));
    EXPECT_EQ(failure([&] { (void)runCoro(client().listRecordings()); }).kind(), APIClientError::Kind::invalidResponse);

    // Fractional seconds are not the wire's date form.
    backend.queueAnswer("GET", "/api/v1/recordings", page({recordingJson("r1", "2025-03-01T10:00:00.5Z")}));
    EXPECT_EQ(failure([&] { (void)runCoro(client().listRecordings()); }).kind(), APIClientError::Kind::invalidResponse);
}

TEST_F(Paging, TransportFailuresPassThroughUnchanged)
{
    StandInAnswer drop;
    drop.dropConnection = true;
    backend.queueAnswer("GET", "/api/v1/things", page({"p1"}, "a"));
    // Should the request be tried again below the pager, the second and third attempts meet a
    // dropped connection too.
    for (int i = 0; i < 3; ++i)
        backend.queueAnswer("GET", "/api/v1/things", drop);
    // The type matters: a lost connection must stay a TransportError and not be turned into an
    // APIClientError, so callers can tell it from a bad answer.
    EXPECT_THROW((void)fetchThings(thingsURL()), TransportError);
}

TEST_F(Paging, TheRecordingListingKeepsTheFirstCopyAndPutsTheNewestFirst)
{
    // Both copies share id and date and differ in title, so the title shows which one was kept.
    // This copy is served on the second page and must lose.
    QJsonObject renamedLater = recordingJson("dup", "2025-03-01T09:00:00Z");
    renamedLater.insert(QStringLiteral("title"), QStringLiteral("second copy"));
    QJsonObject first = recordingJson("dup", "2025-03-01T09:00:00Z");
    first.insert(QStringLiteral("title"), QStringLiteral("first copy"));
    // The older "dup" comes from the first page, yet it must end up last, so the order cannot
    // simply be that of arrival.
    backend.queueAnswer("GET", "/api/v1/recordings", page({recordingJson("a1", "2025-03-01T10:00:00Z"), first}, "c1"));
    backend.queueAnswer("GET", "/api/v1/recordings",
                        page({recordingJson("b2", "2025-03-01T10:00:00Z"), renamedLater,
                              recordingJson("late", "2025-03-01T11:00:00+01:00")},
                             "c2"));
    // The newest recording arrives on the last page, so sorting has to wait until every page is
    // in.
    backend.queueAnswer("GET", "/api/v1/recordings", page({recordingJson("new", "2025-03-01T11:00:00Z")}));

    const std::vector<RemoteRecording> listed = runCoro(client().listRecordings());
    // "late" is 10:00 UTC, the same instant as a1 and b2, and the greatest id of the three.
    EXPECT_EQ(ids(listed), (std::vector<QString>{"new", "late", "b2", "a1", "dup"}));
    EXPECT_EQ(listed.back().title, QStringLiteral("first copy"));
    EXPECT_EQ(targets().back(), QByteArray("/api/v1/recordings?limit=100&cursor=c2"));
}

TEST(RecordingListOrder, IdentifiersCompareAsUnicodeTextAndCanonicalTwinsAreOneRecording)
{
    const QDateTime at = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
    // Every recording gets the same instant, so the id alone decides the order.
    const auto make = [&at](QString id, QString title) {
        RemoteRecording r;
        r.id = std::move(id);
        r.createdAt = at;
        r.status = QStringLiteral("ended");
        r.title = std::move(title);
        return r;
    };
    const QString privateUse = QString(QChar(0xE000));
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The two spellings of the word differ in their code units, one with a single accented letter
    // and one with "e" plus a combining accent, but are canonically equivalent in Unicode.
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");

    // The composed form comes before the decomposed one, so keeping the first copy must leave the
    // title "composed". The input is not in the expected order, so the function has to sort it.
    const std::vector<RemoteRecording> ordered = SessionAPIClient::newestFirstUnique(
        {make(privateUse, "p"), make(composed, "composed"), make(emoji, "e"), make(decomposed, "decomposed")});
    // Four recordings go in and three come out, because the canonical twins count as one.
    ASSERT_EQ(ordered.size(), 3u);
    // U+1F600 is the greater scalar value, although its first UTF-16 unit is smaller.
    EXPECT_EQ(ordered[0].id, emoji);
    // U+E000 is greater than "c", so this id stands before the word in descending order.
    EXPECT_EQ(ordered[1].id, privateUse);
    EXPECT_EQ(ordered[2].title, QStringLiteral("composed"));
}

TEST(RecordingListOrder, PageURLsCannotBeFormedWithoutABase)
{
    // The static function is called directly, since a missing base has to be refused while the URL
    // is formed, before any request exists.
    try {
        (void)SessionAPIClient::pageURL(QUrl(), 100, std::nullopt);
        ADD_FAILURE() << "a page URL formed from nothing";
    } catch (const APIClientError &error) {
        EXPECT_EQ(error.kind(), APIClientError::Kind::invalidBaseURL);
    }
}

} // namespace

// A session on the thread's own manager walks the listing on the network thread: the
// same pages, the same order and the same failures reach the caller.
TEST_F(Paging, AListingWalkedOnTheNetworkThreadAnswersAsOnTheCallersOwn)
{
    // HTTPSession() gets no manager here, in contrast to the fixture's client(). The token and
    // account are the same, so the backend answers both alike.
    const SessionAPIClient following{backend.apiBaseURL(), QStringLiteral("user-1"), QStringLiteral("tok-1"),
                                     HTTPSession()};
    backend.queueAnswer("GET", "/api/v1/recordings", page({recordingJson("a1", "2025-03-01T10:00:00Z")}, "c1"));
    backend.queueAnswer("GET", "/api/v1/recordings", page({recordingJson("b2", "2025-03-01T11:00:00Z")}));
    // b2 is an hour newer and arrives second, so the sort by date is applied on this route as
    // well.
    EXPECT_EQ(ids(runCoro(following.listRecordings())), (std::vector<QString>{"b2", "a1"}));
    EXPECT_EQ(targets().back(), QByteArray("/api/v1/recordings?limit=100&cursor=c1"));

    backend.queueAnswer("GET", "/api/v1/recordings", page({recordingJson("a1", "2025-03-01T10:00:00Z")}, "c1"));
    // Repeats the cursor "c1" of the page before, which must end in an invalid response here too
    // rather than in an endless walk.
    backend.queueAnswer("GET", "/api/v1/recordings", page({recordingJson("b2", "2025-03-01T11:00:00Z")}, "c1"));
    EXPECT_EQ(failure([&] { (void)runCoro(following.listRecordings()); }), APIClientError::invalidResponse());

    StandInAnswer drop;
    drop.dropConnection = true;
    // The drops come on the first page this time, so the failure has to cross from the network
    // thread to the caller before any page was read.
    for (int i = 0; i < 3; ++i)
        backend.queueAnswer("GET", "/api/v1/recordings", drop);
    EXPECT_THROW((void)runCoro(following.listRecordings()), TransportError);
}
