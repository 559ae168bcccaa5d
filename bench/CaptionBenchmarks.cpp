// Caption pairing of a three-hour lecture: 6,000 captions, one every 1.8 s, each a source
// segment and its Spanish and French translations (18,000 segments), in the order a live
// session keeps them; the reader reads Spanish.
//
//   FullPairing: the first read through a fresh cache: the whole transcript paired and
//     its rows settled.
//   AppendedSegment/N: one segment appended to a transcript of N segments and read through
//     the cache, as after every caption event of a live session. Timed per event; every 30
//     events the transcript is cut back to N segments (untimed), so that its size stays
//     near N. The counter "whole" is how many whole pairings the run needed: 1, the first.
//   UnchangedRead: a read of a transcript that has not changed.
// The figures to compare: FullPairing against 30 ms, AppendedSegment at 1,000 and at
// 18,000 segments against 50 µs each.
#include "captions/CaptionPairsCache.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr qint64 captionSpacingMs = 1800;

TranscriptSegment segment(int caption, std::optional<LanguageCode> target)
{
    TranscriptSegment s;
    s.id = QStringLiteral("seg-%1").arg(caption);
    if (target)
        s.id += QStringLiteral(":translation:") + rawValue(*target);
    s.language = target.value_or(LanguageCode::english);
    s.targetLanguage = target;
    s.text = QStringLiteral("words of caption %1, about as long as one spoken sentence in a lecture hall").arg(caption);
    s.startMs = caption * captionSpacingMs;
    s.endMs = s.startMs + captionSpacingMs - 100;
    s.isFinal = true;
    return s;
}

// The n-th segment of the lecture: captions in order, each source before its translations.
TranscriptSegment lectureSegment(qsizetype n)
{
    constexpr std::optional<LanguageCode> order[] = {std::nullopt, LanguageCode::spanish, LanguageCode::french};
    return segment(int(n / 3), order[n % 3]);
}

CaptionTranscript lecture(qsizetype segments)
{
    std::vector<TranscriptSegment> all;
    all.reserve(size_t(segments));
    for (qsizetype n = 0; n < segments; ++n)
        all.push_back(lectureSegment(n));
    return CaptionTranscript(std::move(all));
}

void FullPairing(benchmark::State &state)
{
    const CaptionTranscript transcript = lecture(18000);
    for (auto _ : state) {
        CaptionPairsCache cache;
        benchmark::DoNotOptimize(cache.pairs(transcript, LanguageCode::spanish).data());
    }
    state.counters["segments"] = double(transcript.size());
}

void AppendedSegment(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    constexpr qsizetype cutBackEvery = 30;
    const qsizetype size = state.range(0);
    CaptionTranscript transcript = lecture(size);
    CaptionPairsCache cache;
    cache.pairs(transcript, LanguageCode::spanish);
    std::vector<TranscriptSegment> events;
    for (qsizetype n = size; n < size + cutBackEvery; ++n)
        events.push_back(lectureSegment(n));

    qsizetype next = 0;
    for (auto _ : state) {
        TranscriptSegment event = events[size_t(next)];
        const auto start = Clock::now();
        transcript.append(std::move(event));
        benchmark::DoNotOptimize(cache.pairs(transcript, LanguageCode::spanish).data());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (++next == cutBackEvery) {
            transcript.truncate(size);
            cache.pairs(transcript, LanguageCode::spanish);
            next = 0;
        }
    }
    state.counters["segments"] = double(size);
    state.counters["whole"] = double(cache.counters().wholeTranscriptPairings);
}

void UnchangedRead(benchmark::State &state)
{
    const CaptionTranscript transcript = lecture(18000);
    CaptionPairsCache cache;
    cache.pairs(transcript, LanguageCode::spanish);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.pairs(transcript, LanguageCode::spanish).data());
}

} // namespace

BENCHMARK(FullPairing)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendedSegment)->Arg(1000)->Arg(18000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(UnchangedRead);
