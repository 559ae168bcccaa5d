// Decoding and encoding of the records that are large or frequent: one realtime
// caption event (many per second during a live session) and the metadata of a
// three-hour lecture with two translation targets (12,000 segments, read whenever
// the library loads and written on every transcript autosave).
#include "foundation/JsonCoding.h"
#include "model/RealtimeEvent.h"
#include "model/Recording.h"
#include "PairedBenchmark.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

// The three sentence tables are read with the same index, i % 4, so entry n of each is the same
// sentence in another language. A table with fewer than four entries would be read past its end.
const QString englishSentences[] = {
    QStringLiteral("So today we are going to look at how cells divide, and why the checkpoints matter so much."),
    QStringLiteral("If you remember from last week, the spindle fibres attach to the kinetochores."),
    QStringLiteral("This is where most of the errors happen, and it is the part that shows up on the exam."),
    QStringLiteral("Let me draw it on the board so that everyone can follow along with the notation."),
};
// Nearly every character here takes three bytes in UTF-8, so these segments exercise multi-byte
// text where the English ones are plain ASCII.
const QString mandarinSentences[] = {
    QStringLiteral("所以今天我们要看看细胞是如何分裂的，以及检查点为什么如此重要。"),
    QStringLiteral("如果你还记得上周的内容，纺锤丝会附着在着丝粒上。"),
    QStringLiteral("大多数错误都发生在这里，这也是考试中会出现的部分。"),
    QStringLiteral("让我把它画在黑板上，这样每个人都能跟上这些符号。"),
};
const QString frenchSentences[] = {
    QStringLiteral("Aujourd'hui, nous allons voir comment les cellules se divisent et pourquoi les points de contrôle comptent."),
    QStringLiteral("Si vous vous souvenez de la semaine dernière, les fibres du fuseau s'attachent aux kinétochores."),
    QStringLiteral("C'est là que la plupart des erreurs se produisent, et c'est la partie qui tombe à l'examen."),
    QStringLiteral("Je vais le dessiner au tableau pour que tout le monde puisse suivre la notation."),
};

QByteArray realtimeTranscriptEvent()
{
    return QByteArrayLiteral(
        R"({"type":"translation.transcript.delta","sessionId":"ses_01HZX3K8Q2","language":"zh-CN",)"
        R"("segmentId":"seg-001842","startMs":5012400,"endMs":5015100,)"
        R"("text":"如果你还记得上周的内容，纺锤丝会附着在着丝粒上，这一点非常重要。","isFinal":false})");
}

// Builds the same recording on every call: ids, dates and texts are fixed or derived from the loop
// index, so figures from different runs concern the same data.
Recording threeHourLecture()
{
    constexpr int spokenSegments = 4000; // ~2.7 s each over three hours
    // 10,800,000 / 4,000 is exactly 2,700 ms. The 64-bit type also makes i * segmentMs below a
    // 64-bit product.
    constexpr qint64 segmentMs = 10'800'000 / spokenSegments;

    Recording r;
    r.id = QStringLiteral("6F1C2A9E-0B4D-4E55-9C3A-1D2E3F4A5B6C");
    r.ownerId = QStringLiteral("guest:0f8e3c1a-6d2b-4c8e-9a51-2b7d4e6f8a90");
    r.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    r.durationMs = 10'800'000;
    r.localFileName = r.id + QStringLiteral(".m4a");
    r.targetLanguages = {LanguageCode::mandarin, LanguageCode::french};
    r.subject = AcademicSubject::biology;
    // 10,800 seconds, the same three hours as durationMs; change the two together.
    r.endedAt = r.createdAt.addSecs(10'800);
    r.transcriptSyncedAt = r.endedAt;
    // One source and two translations per spoken segment: 3 * 4,000 = 12,000 entries, so the
    // vector never regrows while it is filled.
    r.transcriptSegments.reserve(3 * spokenSegments);
    for (int i = 0; i < spokenSegments; ++i) {
        // Zero-padded to six digits, so 12 gives seg-000012. The source and both its translations
        // share this id; the last field, the target language, tells them apart and is empty for
        // the source.
        const QString id = QStringLiteral("seg-%1").arg(i, 6, 10, QLatin1Char('0'));
        const qint64 start = i * segmentMs;
        // Leaves a gap of 120 ms before the next segment: number 1 runs from 2,700 to 5,280 and
        // number 2 starts at 5,400.
        const qint64 end = start + segmentMs - 120;
        r.transcriptSegments.push_back({id, LanguageCode::english, englishSentences[i % 4], start, end, true, {}});
        r.transcriptSegments.push_back(
            {id, LanguageCode::mandarin, mandarinSentences[i % 4], start, end, true, LanguageCode::mandarin});
        r.transcriptSegments.push_back(
            {id, LanguageCode::french, frenchSentences[i % 4], start, end, true, LanguageCode::french});
    }
    std::vector<LiveOutlinePoint> points;
    for (int i = 0; i < 90; ++i) {
        // One point every two minutes, the last at 89 * 120,000 = 10,680,000 ms, inside the
        // lecture. Two minutes hold about 44.4 segments, hence the step of 44: the last point
        // cites seg-003916, which exists because ids run to 3999. Every fifth point is high, and
        // every twelfth opens a part, from Part 1 at point 0 to Part 8 at point 84.
        points.push_back({QStringLiteral("p%1").arg(i), englishSentences[i % 4],
                          i % 5 == 0 ? LiveOutlineLevel::high : LiveOutlineLevel::note, i * 120'000,
                          {QStringLiteral("seg-%1").arg(i * 44, 6, 10, QLatin1Char('0'))},
                          i % 12 == 0 ? std::optional(QStringLiteral("Part %1").arg(i / 12 + 1)) : std::nullopt});
    }
    // Needs r.id and r.endedAt set above, since value() throws on an empty optional. The points
    // are moved from and must not be used afterwards.
    r.liveOutline = LiveOutline(r.id, LanguageCode::mandarin, 42, LiveOutlineSessionKind::lecture,
                                LiveOutlineTagMeaning::importance, std::move(points),
                                {LiveOutlineTerm{"kinetochore", "着丝粒", "where spindle fibres attach", {"seg-000012"}}},
                                r.endedAt.value());
    r.title = QStringLiteral("Cell division and its checkpoints");
    r.titleSource = RecordingTitleSource::ai;
    r.category = QStringLiteral("Biology");
    r.keywords = {QStringLiteral("mitosis"), QStringLiteral("spindle"), QStringLiteral("checkpoint")};
    r.titleStatus = RecordingTitleStatus::done;
    return r;
}

// Encodes the lecture once, on the first call, and hands out a reference that stays valid until
// the process exits. The callers fetch it before runPaired, so building the lecture is not part of
// either measured side.
const QByteArray &lectureBytes()
{
    static const QByteArray bytes = threeHourLecture().toMetadata();
    return bytes;
}

// Shared by all the pairs below, so changing it moves the goal of each of them.
constexpr double goal = 2.0;

void RealtimeEvent_Decode_vs_BareParse(benchmark::State &state)
{
    const QByteArray bytes = realtimeTranscriptEvent();
    // Both sides read the same bytes, the first into the model type and the second into Qt's
    // document alone. DoNotOptimize keeps the compiler from dropping a result nobody uses.
    runPaired(
        state, goal, [&] { benchmark::DoNotOptimize(RealtimeEvent::fromMessage(bytes)); },
        [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes)); });
}
// With manual time, the library reports the durations the benchmark sets itself instead of its own
// clock around the loop.
BENCHMARK(RealtimeEvent_Decode_vs_BareParse)->UseManualTime();

void Recording_Decode_vs_BareParse(benchmark::State &state)
{
    const QByteArray &bytes = lectureBytes();
    runPaired(
        state, goal, [&] { benchmark::DoNotOptimize(Recording::fromMetadata(bytes)); },
        [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes)); });
}
BENCHMARK(Recording_Decode_vs_BareParse)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reading the metadata file and writing it back, as a transcript autosave of a
// recording read from disk does.
void Recording_DecodeAndEncode_vs_BareParse(benchmark::State &state)
{
    const QByteArray &bytes = lectureBytes();
    // The bare side only parses, so the whole cost of writing counts against the first side.
    runPaired(
        state, goal, [&] { benchmark::DoNotOptimize(Recording::fromMetadata(bytes).toMetadata()); },
        [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes)); });
}
BENCHMARK(Recording_DecodeAndEncode_vs_BareParse)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same round trip against Qt's own: parsing and writing the document back.
void Recording_DecodeAndEncode_vs_BareParseAndSerialize(benchmark::State &state)
{
    const QByteArray &bytes = lectureBytes();
    runPaired(
        state, goal, [&] { benchmark::DoNotOptimize(Recording::fromMetadata(bytes).toMetadata()); },
        [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact)); });
}
BENCHMARK(Recording_DecodeAndEncode_vs_BareParseAndSerialize)->UseManualTime()->Unit(benchmark::kMillisecond);

// Writing alone, against writing out an already built document: the floor under
// any encoder that goes through Qt's JSON values.
void Recording_Encode_vs_BareSerialize(benchmark::State &state)
{
    // Both inputs are built from the same bytes before the pair runs, which keeps parsing out of
    // the comparison; being const, they give each pass the same content to write.
    const Recording recording = Recording::fromMetadata(lectureBytes());
    const QJsonDocument document = QJsonDocument::fromJson(lectureBytes());
    runPaired(
        state, goal, [&] { benchmark::DoNotOptimize(recording.toMetadata()); },
        [&] { benchmark::DoNotOptimize(document.toJson(QJsonDocument::Compact)); });
}
BENCHMARK(Recording_Encode_vs_BareSerialize)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
