// Caption pairing of a three-hour lecture: 6,000 captions, one every 1.8 s, each a source
// segment and its Spanish and French translations (18,000 segments), in the order a live
// session keeps them; the reader reads Spanish.
//
//   FullPairing: the first update of a fresh caption row model: the whole transcript
//     paired and its rows settled.
//   AppendedSegment/N: one segment appended to a transcript of N segments and the row
//     model brought up to date, as after every caption event of a live session. Timed per event; every 30
//     events the transcript is cut back to N segments (untimed), so that its size stays
//     near N. The counter "whole" is how many whole pairings the run needed: 1, the first.
//   UnchangedRead: an update of the row model to a transcript that has not changed.
// The figures to compare: FullPairing against 30 ms, AppendedSegment at 1,000 and at
// 18,000 segments against 50 µs each.
//
// Finding in the same lecture as rows: 9,000 rows (18,000 segments), each an English source
// line with a Spanish or a Chinese translation, accents here and there.
//   FindKeystroke/N: one keystroke in the find field, the query growing from N − 1 to N
//     letters ("s", "sa", … "sabidur"), searched over all rows. Against 10 ms.
//   FindFirstKeystroke: the first letter typed after find opens, when no row's text has
//     been folded yet. Against 10 ms.
//
// Moments of a recording, on the 9,000 rows of the finding lecture:
//   ChapterTick: the chapter playing at the position, asked as the playback position moves
//     on by 1/30 s, over 400 chapters. Against 1 µs a tick.
//   JumpToCitedSegment: the row a jump to a cited moment scrolls to, the cited segment
//     being the last row's translation (the walk over every row). Against 1 ms.
#include "LectureTranscript.h"
#include "captions/CaptionFind.h"
#include "captions/RecordingChapters.h"
#include "captions/RecordingLinkAction.h"
#include "captions/CaptionRowModel.h"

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
    return lectureTranscript(segments, lectureSegment);
}

void FullPairing(benchmark::State &state)
{
    const CaptionTranscript transcript = lecture(18000);
    for (auto _ : state) {
        CaptionRowModel rows;
        rows.setTranscript(transcript, LanguageCode::spanish);
        benchmark::DoNotOptimize(rows.rows().data());
    }
    state.counters["segments"] = double(transcript.size());
}

void AppendedSegment(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    constexpr qsizetype cutBackEvery = 30;
    const qsizetype size = state.range(0);
    CaptionTranscript transcript = lecture(size);
    CaptionRowModel rows;
    rows.setTranscript(transcript, LanguageCode::spanish);
    std::vector<TranscriptSegment> events;
    for (qsizetype n = size; n < size + cutBackEvery; ++n)
        events.push_back(lectureSegment(n));

    qsizetype next = 0;
    for (auto _ : state) {
        TranscriptSegment event = events[size_t(next)];
        const auto start = Clock::now();
        transcript.append(std::move(event));
        rows.setTranscript(transcript, LanguageCode::spanish);
        benchmark::DoNotOptimize(rows.rows().data());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (++next == cutBackEvery) {
            transcript.truncate(size);
            rows.setTranscript(transcript, LanguageCode::spanish);
            next = 0;
        }
    }
    state.counters["segments"] = double(size);
    state.counters["whole"] = double(rows.counters().wholeTranscriptPairings);
}

void UnchangedRead(benchmark::State &state)
{
    const CaptionTranscript transcript = lecture(18000);
    CaptionRowModel rows;
    rows.setTranscript(transcript, LanguageCode::spanish);
    for (auto _ : state) {
        rows.setTranscript(transcript, LanguageCode::spanish);
        benchmark::DoNotOptimize(rows.rows().data());
    }
}

// A row of the find lecture: sentences of lecture length, an accented or a Chinese
// translation, and now and then the word the keystrokes spell out.
CaptionTimelinePair findRow(int n)
{
    static const QString sources[] = {
        QStringLiteral("The naïve model of the café economy assumes every buyer knows every price in advance"),
        QStringLiteral("So when we look at the second derivative here, the curvature tells us where it bends"),
        QStringLiteral("Remember that the exam covers chapters four through seven, including the résumé task"),
    };
    static const QString spanish[] = {
        QStringLiteral("El modelo ingenuo de la economía del café supone que cada comprador conoce los precios"),
        QStringLiteral("Así que cuando miramos la segunda derivada aquí, la curvatura nos dice dónde se dobla"),
        QStringLiteral("La sabiduría popular dice que el examen cubre los capítulos cuatro a siete, también"),
    };
    static const QString chinese[] = {
        QStringLiteral("咖啡经济的朴素模型假设每个买家都提前知道每个价格"),
        QStringLiteral("所以当我们看这里的二阶导数时，曲率告诉我们它在哪里弯曲"),
        QStringLiteral("请记住，考试涵盖第四章到第七章，包括简历任务"),
    };
    CaptionTimelinePair row;
    row.id = QStringLiteral("seg-%1").arg(n);
    row.startMs = n * captionSpacingMs;
    TranscriptSegment source;
    source.id = row.id;
    source.text = sources[n % 3] + QStringLiteral(" (%1)").arg(n);
    row.source = source;
    TranscriptSegment translation;
    translation.id = row.id + QStringLiteral(":translation");
    translation.text = n % 2 == 0 ? spanish[n % 3] : chinese[n % 3];
    row.translation = translation;
    return row;
}

std::vector<CaptionTimelinePair> findLecture()
{
    std::vector<CaptionTimelinePair> rows;
    for (int n = 0; n < 9000; ++n)
        rows.push_back(findRow(n));
    return rows;
}

void FindKeystroke(benchmark::State &state)
{
    static const QString word = QStringLiteral("Sabiduría");
    const std::vector<CaptionTimelinePair> rows = findLecture();
    const auto letters = qsizetype(state.range(0));
    const QString before = word.left(letters - 1);
    const QString query = word.left(letters);
    CaptionFind find;
    for (auto _ : state) {
        state.PauseTiming();
        find.update(before, rows);
        state.ResumeTiming();
        find.update(query, rows);
        benchmark::DoNotOptimize(find.matchIDs.data());
    }
    state.counters["rows"] = double(rows.size());
    state.counters["matches"] = double(find.matchIDs.size());
}

void FindFirstKeystroke(benchmark::State &state)
{
    const std::vector<CaptionTimelinePair> rows = findLecture();
    for (auto _ : state) {
        CaptionFind find;
        find.update(QStringLiteral("s"), rows);
        benchmark::DoNotOptimize(find.matchIDs.data());
        state.PauseTiming();
        find = {}; // let go of the folded rows untimed
        state.ResumeTiming();
    }
}

void ChapterTick(benchmark::State &state)
{
    constexpr qint64 tickMs = 33;
    std::vector<RecordingChapter> chapters;
    for (int n = 0; n < 400; ++n)
        chapters.push_back(RecordingChapter{QString::number(n), QStringLiteral("Chapter %1").arg(n), n * 27'000LL,
                                            QStringLiteral("seg-%1").arg(n)});
    const qint64 end = chapters.back().startMs + 60'000;
    qint64 position = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RecordingChapters::currentIndex(chapters, position));
        position = (position + tickMs) % end;
    }
}

void JumpToCitedSegment(benchmark::State &state)
{
    const std::vector<CaptionTimelinePair> rows = findLecture();
    const QSet<QString> cited{rows.back().translation->id};
    for (auto _ : state) {
        std::optional<RecordingLinkAction> action = targetPairID(0, cited, false, false, false, rows);
        benchmark::DoNotOptimize(action);
    }
}

} // namespace

BENCHMARK(FullPairing)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendedSegment)->Arg(1000)->Arg(18000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(UnchangedRead);
BENCHMARK(FindKeystroke)->DenseRange(1, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(FindFirstKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(ChapterTick)->Unit(benchmark::kNanosecond);
BENCHMARK(JumpToCitedSegment)->Unit(benchmark::kMicrosecond);
