// The recording listing: walking 10,000 recordings in 100 pages from the stand-in, and
// the de-duplication and ordering on their own.
//
// Walk counters (microseconds per page, averaged over the iterations):
//   client_us_pages_*: the client's own time on a page, from the moment the page has
//     arrived to the moment the next one is requested (for the last page, to the end of
//     the walk): decoding, cursor bookkeeping and building the next request. Flat from
//     the first pages to the last means no per-page cost grows with what was collected.
//   wire_us_per_page: from request to complete answer (the stand-in and loopback).
#include "api/SessionAPIClient.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <numeric>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int listingSize = 10'000;
constexpr int pageSize = 100;

// Notes when each request leaves and when its answer is complete. The finished handler
// is connected before the client's own, so it runs before the client touches the page.
class TimingManager final : public QNetworkAccessManager
{
public:
    std::vector<Clock::time_point> sent;
    std::vector<Clock::time_point> received;

    void reset()
    {
        sent.clear();
        received.clear();
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        sent.push_back(Clock::now());
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
        connect(reply, &QNetworkReply::finished, this, [this] { received.push_back(Clock::now()); });
        return reply;
    }
};

RemoteRecording recordingNumber(int i, const QDateTime &base)
{
    RemoteRecording r;
    r.id = QStringLiteral("rec-%1").arg(i, 6, 10, QLatin1Char('0'));
    r.createdAt = base.addSecs(i * 37 % listingSize * 60);
    r.durationMs = 3'600'000;
    r.sourceLanguage = QStringLiteral("en");
    r.targetLanguages = QStringList{QStringLiteral("de"), QStringLiteral("ja")};
    r.inputKind = QStringLiteral("microphone");
    r.status = QStringLiteral("ended");
    r.hasAudio = true;
    r.updatedAt = base.addSecs(i);
    r.title = QStringLiteral("Lecture %1").arg(i);
    r.keywords = QStringList{QStringLiteral("cells"), QStringLiteral("membranes")};
    return r;
}

double averageMicros(const std::vector<double> &values, std::size_t from, std::size_t to)
{
    return std::accumulate(values.begin() + std::ptrdiff_t(from), values.begin() + std::ptrdiff_t(to), 0.0)
         / double(to - from);
}

// Seeds the stand-in with the listing once per benchmark.
struct Listing
{
    StandInBackend server;
    TimingManager manager;
    SessionAPIClient client;

    Listing()
        : client{server.apiBaseURL(), QStringLiteral("user-1"), QStringLiteral("tok-1"), HTTPSession(&manager)}
    {
        manager.setProxy(QNetworkProxy::NoProxy);
        server.onServerThread([](StandInServer &, StandInState &s) {
            s.subjectByToken.insert(QStringLiteral("tok-1"), QStringLiteral("user-1"));
            const QDateTime base = QDateTime::fromSecsSinceEpoch(1'735'689'600, Qt::UTC);
            for (int i = 0; i < listingSize; ++i)
                s.recordings.seed(QStringLiteral("user-1"), recordingNumber(i, base));
        });
    }

    // The client's time on page `page` of the last walk: from its arrival to the next
    // request, or to `end` for the last page.
    [[nodiscard]] double clientMicros(std::size_t page, Clock::time_point end) const
    {
        const Clock::time_point next = page + 1 < manager.sent.size() ? manager.sent[page + 1] : end;
        return std::chrono::duration<double, std::micro>(next - manager.received[page]).count();
    }

    [[nodiscard]] double wireMicros(std::size_t page) const
    {
        return std::chrono::duration<double, std::micro>(manager.received[page] - manager.sent[page]).count();
    }
};

// The generic pager as every paged listing uses it, over "v1/recordings": the per-page
// work of the recording listing without its final ordering.
void BM_WalkRecordingPages(benchmark::State &state)
{
    Listing listing;
    const QUrl url = listing.client.endpointURL(u"v1/recordings");
    std::vector<double> client(pageSize, 0.0);
    double wire = 0;
    for (auto _ : state) {
        listing.manager.reset();
        const std::vector<RemoteRecording> walked =
            runCoro(listing.client.fetchAllRecordingPages(url, pageSize), std::chrono::minutes(5));
        const Clock::time_point end = Clock::now();
        if (listing.manager.received.size() != std::size_t(pageSize) || walked.size() != std::size_t(listingSize)) {
            state.SkipWithError("the walk did not read 100 pages of 10,000 recordings");
            return;
        }
        for (std::size_t page = 0; page < std::size_t(pageSize); ++page) {
            client[page] += listing.clientMicros(page, end);
            wire += listing.wireMicros(page);
        }
    }
    const double iterations = double(state.iterations());
    state.counters["client_us_pages_1_10"] = averageMicros(client, 0, 10) / iterations;
    state.counters["client_us_pages_91_100"] = averageMicros(client, 90, 100) / iterations;
    state.counters["wire_us_per_page"] = wire / iterations / pageSize;
}
BENCHMARK(BM_WalkRecordingPages)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// SessionAPIClient::listRecordings() end to end; its last page also carries the
// de-duplication and ordering of all 10,000.
void BM_ListRecordings(benchmark::State &state)
{
    Listing listing;
    std::vector<double> client(pageSize, 0.0);
    for (auto _ : state) {
        listing.manager.reset();
        const std::vector<RemoteRecording> listed =
            runCoro(listing.client.listRecordings(), std::chrono::minutes(5));
        const Clock::time_point end = Clock::now();
        if (listing.manager.received.size() != std::size_t(pageSize) || listed.size() != std::size_t(listingSize)) {
            state.SkipWithError("the listing did not read 100 pages of 10,000 recordings");
            return;
        }
        for (std::size_t page = 0; page < std::size_t(pageSize); ++page)
            client[page] += listing.clientMicros(page, end);
    }
    const double iterations = double(state.iterations());
    state.counters["client_us_pages_1_10"] = averageMicros(client, 0, 10) / iterations;
    state.counters["client_us_pages_90_99"] = averageMicros(client, 89, 99) / iterations;
    state.counters["client_us_last_page_and_ordering"] = client[pageSize - 1] / iterations;
}
BENCHMARK(BM_ListRecordings)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// n records as a listing walk collects them: about one in ten is a second copy of an
// earlier id, and many share a creation time, so both keys of the order matter.
std::vector<RemoteRecording> collectedListing(std::int64_t n)
{
    QRandomGenerator random(42);
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'735'689'600, Qt::UTC);
    std::vector<RemoteRecording> records;
    records.reserve(std::size_t(n));
    for (std::int64_t i = 0; i < n; ++i) {
        if (i > 0 && random.bounded(10) == 0) {
            records.push_back(records[std::size_t(random.bounded(quint32(i)))]);
            continue;
        }
        RemoteRecording r;
        r.id = QStringLiteral("rec-%1").arg(random.generate64(), 16, 16, QLatin1Char('0'));
        r.createdAt = base.addSecs(60 * random.bounded(qint64(n / 2 + 1)));
        r.status = QStringLiteral("ended");
        r.hasAudio = true;
        records.push_back(std::move(r));
    }
    return records;
}

void BM_NewestFirstUnique(benchmark::State &state)
{
    const std::vector<RemoteRecording> input = collectedListing(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<RemoteRecording> copy = input;
        state.ResumeTiming();
        benchmark::DoNotOptimize(SessionAPIClient::newestFirstUnique(std::move(copy)));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NewestFirstUnique)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 18)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

} // namespace
