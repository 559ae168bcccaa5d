#include "api/SessionAPIClient.h"

#include "api/NetworkThread.h"
#include "foundation/RunOnPool.h"
#include "foundation/ThreadHop.h"
#include "model/ScalarValueOrder.h"

#include <algorithm>

QUrl SessionAPIClient::pageURL(const QUrl &url, int limit, const std::optional<QByteArray> &cursor)
{
    if (!url.isValid() || url.isEmpty())
        throw APIClientError::invalidBaseURL();
    // Built by hand rather than with QUrlQuery, which leaves "+" alone: an opaque
    // cursor must come back to the server byte for byte, and a bare "+" in a query is
    // read as a blank by many servers. Its bytes are escaped as they are, never read as
    // text first, so a cursor that is not UTF-8 survives too.
    QByteArray query = "limit=" + QByteArray::number(limit);
    if (cursor)
        query += "&cursor=" + cursor->toPercentEncoding();
    QUrl page = url;
    page.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!page.isValid())
        throw APIClientError::invalidBaseURL();
    return page;
}

std::optional<QByteArray> SessionAPIClient::advanceCursor(const HTTPResponse &response, PagingEnd end,
                                                          QSet<QByteArray> &seenCursors)
{
    std::optional<QByteArray> next = response.header("X-Next-Cursor");
    if (!next || (end == PagingEnd::absentOrEmptyCursor && next->isEmpty()))
        return std::nullopt;
    // A server that hands out a cursor twice would send us round in circles. Compared
    // as bytes: a reading as text would make cursors that differ in bytes that are not
    // UTF-8 the same.
    if (seenCursors.contains(*next))
        throw APIClientError::invalidResponse();
    seenCursors.insert(*next);
    return next;
}

QCoro::Task<void> SessionAPIClient::walkPages(QUrl url, int limit, PagingEnd end,
                                              std::function<void(const QJsonArray &)> onPage) const
{
    co_await walkPageBodies(std::move(url), limit, end, [&onPage](QByteArray body) {
        try {
            onPage(Json::requireArray(Json::parse(body), "page"));
        } catch (const DecodingError &) {
            throw APIClientError::invalidResponse();
        }
    });
}

QCoro::Task<void> SessionAPIClient::walkPageBodies(QUrl url, int limit, PagingEnd end,
                                                   std::function<void(QByteArray)> onBody) const
{
    // The run outlives the caller's expression; keep our own copy of the client.
    const SessionAPIClient self = *this;
    QSet<QByteArray> seenCursors;
    std::optional<QByteArray> cursor;

    for (;;) {
        const QUrl page = pageURL(url, limit, cursor);
        HTTPResponse response = co_await self.exchange(self.standardRequest("GET", page));
        validate(response);
        onBody(std::move(response.body));
        cursor = advanceCursor(response, end, seenCursors);
        if (!cursor)
            co_return;
    }
}

QCoro::Task<QList<QByteArray>> SessionAPIClient::collectPageBodies(QUrl url, int limit, PagingEnd end) const
{
    const SessionAPIClient self = *this;
    // (Each task named apart from its co_await: g++ 12 destroys a temporary made inside a
    // co_await expression twice.)
    auto walk = [self, url = std::move(url), limit, end]() -> QCoro::Task<QList<QByteArray>> {
        QList<QByteArray> bodies;
        QCoro::Task<void> walking =
            self.walkPageBodies(url, limit, end, [&bodies](QByteArray body) { bodies.append(std::move(body)); });
        co_await std::move(walking);
        co_return bodies;
    };
    if (!session.followsThread()) {
        QCoro::Task<QList<QByteArray>> walking = walk();
        co_return co_await std::move(walking);
    }
    ThreadHop::CoroutineCall<QList<QByteArray>> onNetworkThread(NetworkThread::context(), std::move(walk));
    co_return co_await onNetworkThread;
}

QCoro::Task<std::vector<RemoteRecording>> SessionAPIClient::fetchAllRecordingPages(QUrl url, int limit) const
{
    return fetchAllPages<RemoteRecording>(std::move(url), limit,
                                          [](const QJsonValue &value) { return RemoteRecording::fromJson(value); });
}

QCoro::Task<std::vector<RemoteRecording>> SessionAPIClient::listRecordings() const
{
    const QUrl url = endpointURL(u"v1/recordings");
    QList<QByteArray> pages = co_await collectPageBodies(url, 100, PagingEnd::absentCursor);
    // Ten thousand recordings take a good part of a second to read: never on the thread
    // that paints. (Named apart from the co_await: g++ 12 destroys a temporary made inside
    // a co_await expression twice.)
    auto decode = [pages = std::move(pages)] {
        std::vector<RemoteRecording> collected;
        try {
            for (const QByteArray &body : pages) {
                for (const QJsonValue &element : Json::requireArray(Json::parse(body), "page"))
                    collected.push_back(RemoteRecording::fromJson(element));
            }
        } catch (const DecodingError &) {
            throw APIClientError::invalidResponse();
        }
        return newestFirstUnique(std::move(collected));
    };
    QCoro::Task<std::vector<RemoteRecording>> decoding = runOnPool(std::move(decode));
    co_return co_await std::move(decoding);
}

std::vector<RemoteRecording> SessionAPIClient::newestFirstUnique(std::vector<RemoteRecording> records)
{
    struct Key
    {
        qint64 createdAtMs;
        QString id; // canonically composed
        std::size_t index;
    };

    // Keep the first copy of each id, closing the gaps as we go.
    QSet<QString> seen;
    seen.reserve(qsizetype(records.size()));
    std::vector<Key> keys;
    keys.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Identifiers compare as canonically equivalent text, as the server's do.
        QString id = records[i].id.normalized(QString::NormalizationForm_C);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const std::size_t kept = keys.size();
        if (kept != i)
            records[kept] = std::move(records[i]);
        keys.push_back({records[kept].createdAt.toMSecsSinceEpoch(), std::move(id), kept});
    }
    records.erase(records.begin() + std::ptrdiff_t(keys.size()), records.end());

    // Sort small keys, then move each record once, in place: records are large, and a
    // second array of them would cost a fresh allocation the size of the whole listing.
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.createdAtMs != b.createdAtMs)
            return a.createdAtMs > b.createdAtMs;
        return compareByScalarValues(a.id, b.id) > 0;
    });
    std::vector<std::size_t> source(keys.size());
    for (std::size_t position = 0; position < keys.size(); ++position)
        source[position] = keys[position].index;
    for (std::size_t start = 0; start < source.size(); ++start) {
        if (source[start] == start)
            continue;
        RemoteRecording carried = std::move(records[start]);
        std::size_t position = start;
        while (source[position] != start) {
            const std::size_t from = source[position];
            records[position] = std::move(records[from]);
            source[position] = position;
            position = from;
        }
        records[position] = std::move(carried);
        source[position] = position;
    }
    return records;
}
