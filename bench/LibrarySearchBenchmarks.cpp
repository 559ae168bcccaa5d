// One keystroke of the library search over a large library with its search cache warm:
// 1,000 recordings, each with a three-hour transcript (a caption every 5 s and its
// translation), and 2,000 notes; and bringing the cache up to date after one recording
// changed. The recordings share one transcript's segments, as copies of one list do, but
// each keeps its own folded texts, as distinct transcripts would.
#include "LectureTranscript.h"
#include "library/LibraryScreenBuilders.h"
#include "library/LibrarySearchIndex.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int recordingCount = 1000;
constexpr int noteCount = 2000;
constexpr qsizetype captionsPerLecture = 3 * 60 * 60 / 5;

const char *const sentences[] = {
    "So let us pick up where we stopped last week, with the energy budget of the cell.",
    "Glycolysis happens in the cytoplasm and splits glucose into two molecules of pyruvate.",
    "Write that down, it will be on the exam, together with the yield of each step.",
    "Then pyruvate enters the mitochondria, where most of the interesting chemistry happens.",
    "The citric acid cycle releases carbon dioxide and loads the carriers with electrons.",
};
const char *const translations[] = {
    "Retomemos donde lo dejamos la semana pasada, con el balance energético de la célula.",
    "La glucólisis ocurre en el citoplasma y divide la glucosa en dos moléculas de piruvato.",
    "Apunten eso, saldrá en el examen, junto con el rendimiento de cada paso.",
    "Luego el piruvato entra en las mitocondrias, donde ocurre la química más interesante.",
    "El ciclo del ácido cítrico libera dióxido de carbono y carga los transportadores.",
};

TranscriptSegment lectureSegment(qsizetype n)
{
    const qsizetype caption = n / 2;
    const bool translated = n % 2 == 1;
    TranscriptSegment s;
    s.id = QString::number(n);
    s.language = translated ? LanguageCode::spanish : LanguageCode::english;
    if (translated)
        s.targetLanguage = LanguageCode::spanish;
    const char *const *table = translated ? translations : sentences;
    s.text = QString::fromUtf8(table[caption % qsizetype(std::size(sentences))]) + QStringLiteral(" (%1)").arg(caption);
    s.startMs = caption * 5000;
    s.endMs = s.startMs + 4800;
    s.isFinal = true;
    return s;
}

LibraryIndex largeLibrary()
{
    const CaptionTranscript transcript = lectureTranscript(captionsPerLecture * 2, lectureSegment);
    QList<TranscriptSegment> segments;
    for (const TranscriptSegment &segment : transcript.segments())
        segments.push_back(segment);

    LibraryIndex index;
    for (int c = 0; c < 20; ++c) {
        RemoteCourseSpace course;
        course.id = QStringLiteral("course-%1").arg(c);
        course.name = QStringLiteral("Course %1").arg(c);
        index.courseSpaces.push_back(course);
        RemoteNotebook notebook;
        notebook.id = QStringLiteral("notebook-%1").arg(c);
        notebook.courseSpaceId = course.id;
        notebook.name = QStringLiteral("Lectures %1").arg(c);
        index.notebooksByCourse[course.id].push_back(notebook);
    }
    const QDateTime start(QDate(2025, 1, 6), QTime(9, 0), QTimeZone::utc());
    for (int i = 0; i < recordingCount; ++i) {
        Recording recording;
        recording.id = QStringLiteral("r%1").arg(i);
        recording.createdAt = start.addSecs(qint64(i) * 3600);
        recording.title = QStringLiteral("Lecture %1").arg(i);
        if (i % 100 == 0)
            recording.title = QStringLiteral("Ribosome assembly %1").arg(i);
        recording.targetLanguages = {LanguageCode::spanish};
        recording.courseSpaceId = QStringLiteral("course-%1").arg(i % 20);
        recording.notebookId = QStringLiteral("notebook-%1").arg(i % 20);
        recording.transcriptSegments = segments;
        index.recordings.push_back(recording);
    }
    for (int i = 0; i < noteCount; ++i) {
        Note note;
        note.id = QStringLiteral("n%1").arg(i);
        note.title = QStringLiteral("Notes on lecture %1").arg(i);
        note.plainText = QString::fromUtf8(sentences[i % std::size(sentences)]).repeated(8) + QString::number(i);
        note.courseSpaceId = QStringLiteral("course-%1").arg(i % 20);
        index.notes.push_back(note);
    }
    return index;
}

const QLocale english(QLocale::English, QLocale::UnitedStates);

struct WarmLibrary
{
    LibraryIndex index = largeLibrary();
    LibrarySearchIndex cache;
    WarmLibrary() { cache.update(index, english, QTimeZone::utc()); }
};

WarmLibrary &warmLibrary()
{
    static WarmLibrary library;
    return library;
}

// Goal: at most 30 ms. "ribosome" names ten titles and no transcript, so every transcript
// is read to its end; "ribosomx" finds nothing at all.
void BM_LibrarySearchKeystroke(benchmark::State &state, const char *query)
{
    WarmLibrary &library = warmLibrary();
    const QString text = QString::fromLatin1(query);
    for (auto _ : state) {
        LibraryScreenContent content = searchRows(text, library.index, library.cache);
        benchmark::DoNotOptimize(content);
    }
}
BENCHMARK_CAPTURE(BM_LibrarySearchKeystroke, some_titles, "ribosome")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibrarySearchKeystroke, nothing, "ribosomx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LibrarySearchKeystroke, first_letter, "c")->Unit(benchmark::kMillisecond);
// Every run of three letters of this phrase occurs in the transcripts, but the phrase does
// not: each transcript is read to its end.
BENCHMARK_CAPTURE(BM_LibrarySearchKeystroke, every_run_but_no_phrase, "carriers with the yield")
    ->Unit(benchmark::kMillisecond);

// One recording renamed: its key is folded again, everything else is compared only.
void BM_LibrarySearchCacheRefresh(benchmark::State &state)
{
    WarmLibrary &library = warmLibrary();
    int round = 0;
    for (auto _ : state) {
        library.index.recordings[500].title = QStringLiteral("Renamed %1").arg(++round);
        const qsizetype folded = library.cache.update(library.index, english, QTimeZone::utc());
        benchmark::DoNotOptimize(folded);
    }
}
BENCHMARK(BM_LibrarySearchCacheRefresh)->Unit(benchmark::kMillisecond);

} // namespace
