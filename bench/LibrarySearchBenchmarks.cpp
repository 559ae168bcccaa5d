// One keystroke of the library search, through the search page's path: the query handed
// to the searcher on the main thread, the search on the pool, its rows applied to a library
// list of 800 × 700 offscreen and the list drawn. Over 1,000, 5,000 and 10,000 recordings,
// each with a three-hour transcript (a caption every 5 s and its translation), and 20,000
// notes, with the search's folded texts warm. The recordings share one transcript's
// segments, as copies of one list do, but each keeps its own folded texts, as distinct
// transcripts would (about 0.45 GB of them per 1,000 recordings).
//
//   LibrarySearchKeystroke/<recordings>/<query>: the time from the key to the list drawn;
//     "main_thread_ms" is the main thread's own processor time in it (the hand-over, the
//     rows applied and drawn), whose goal is at most 4 ms, and "drawing_ms" the part of it
//     that draws the list; the whole keystroke's goal is 30 ms. "later_layout_ms" is the
//     main thread's time after the frame to lay out the rows beyond the list's first batch,
//     over the next turns of the event loop (not in the keystroke's time).
//     Between keystrokes the list is emptied (not timed), so every keystroke applies its
//     rows to a list that held none of them. Queries: "ribosome" names ten titles in every
//     thousand and no transcript, so every transcript is searched to its end; "ribosomx"
//     finds nothing; "c" finds everything; every run of three letters of "carriers with
//     the yield" occurs in the transcripts, though the phrase does not.
//   LibrarySearchCacheRefresh: bringing the folded texts of 1,000 recordings up to date
//     after one recording was renamed (on the pool, in the application).
#include "LectureTranscript.h"
#include "LibraryListFrame.h"
#include "library/LibrarySearchIndex.h"
#include "library/LibraryListModel.h"
#include "library/LibrarySearcher.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace {

constexpr int largestLibrary = 10'000;
constexpr int noteCount = 20'000;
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

LibraryIndex largeLibrary(int recordings)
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
    for (int i = 0; i < recordings; ++i) {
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

// The first `recordings` of the largest library, with all its notes.
LibraryIndex libraryOf(int recordings)
{
    static const LibraryIndex largest = largeLibrary(largestLibrary);
    LibraryIndex index = largest;
    index.recordings.resize(std::size_t(recordings));
    return index;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The search page's parts: a searcher whose rows go to a library list in a window.
struct SearchScene : LibraryListFrame
{
    SearchScene() { QCoreApplication::processEvents(); }

    // Sets the library and waits for its texts to be folded.
    void useLibrary(int recordings)
    {
        if (recordings == shownRecordings)
            return;
        index = libraryOf(recordings);
        searcher.setLibrary(index, english, QTimeZone::utc());
        shownRecordings = recordings;
        keystroke(QStringLiteral("warm"));
    }

    // One query to its rows applied and drawn.
    void keystroke(const QString &query)
    {
        QEventLoop loop;
        waiting = &loop;
        searcher.search(query);
        loop.exec();
        waiting = nullptr;
    }

    // Turns the event loop until the list's last row has its place.
    void waitForEveryRowLaidOut()
    {
        const LibraryListModel &model = list->model();
        const int last = model.rowCount() - 1;
        while (last >= 0 && !list->rows()->visualRect(model.index(last)).isValid())
            QCoreApplication::processEvents();
    }

    void apply(LibraryListContent content)
    {
        list->setContent(std::move(content));
        const double drawStart = threadSeconds();
        list->render(&frame);
        drawSeconds += threadSeconds() - drawStart;
        if (waiting)
            waiting->quit();
    }

    QPixmap frame{800, 700};
    LibraryIndex index;
    int shownRecordings = 0;
    double drawSeconds = 0;
    QEventLoop *waiting = nullptr;
    LibrarySearcher searcher{[this](const QString &, LibraryListContent content) { apply(std::move(content)); }};
};

SearchScene &scene()
{
    // Never destroyed: its widgets must not outlive the application object.
    static auto *shared = new SearchScene;
    return *shared;
}

const char *const queries[] = {"ribosome", "ribosomx", "c", "carriers with the yield"};

void BM_LibrarySearchKeystroke(benchmark::State &state)
{
    SearchScene &search = scene();
    search.useLibrary(int(state.range(0)));
    const QString query = QString::fromLatin1(queries[state.range(1)]);
    state.SetLabel(queries[state.range(1)]);
    double mainSeconds = 0;
    double laterSeconds = 0;
    search.drawSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double mainStart = threadSeconds();
        search.keystroke(query);
        mainSeconds += threadSeconds() - mainStart;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const double laterStart = threadSeconds();
        search.waitForEveryRowLaidOut();
        laterSeconds += threadSeconds() - laterStart;
        search.list->setContent(LibraryScreenContent{}, {}, {});
    }
    state.counters["main_thread_ms"] = benchmark::Counter(mainSeconds * 1e3 / double(state.iterations()));
    state.counters["drawing_ms"] = benchmark::Counter(search.drawSeconds * 1e3 / double(state.iterations()));
    state.counters["later_layout_ms"] = benchmark::Counter(laterSeconds * 1e3 / double(state.iterations()));
    state.counters["recordings"] = double(state.range(0));
}
// Size by size, so that each library is folded once.
BENCHMARK(BM_LibrarySearchKeystroke)
    ->Apply([](benchmark::internal::Benchmark *b) {
        for (int recordings : {1'000, 5'000, 10'000})
            for (int query = 0; query < int(std::size(queries)); ++query)
                b->Args({recordings, query});
    })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// One recording renamed: its key is folded again, everything else is compared only.
void BM_LibrarySearchCacheRefresh(benchmark::State &state)
{
    LibraryIndex index = largeLibrary(1'000);
    LibrarySearchIndex cache;
    cache.update(index, english, QTimeZone::utc());
    int round = 0;
    for (auto _ : state) {
        index.recordings[500].title = QStringLiteral("Renamed %1").arg(++round);
        const qsizetype folded = cache.update(index, english, QTimeZone::utc());
        benchmark::DoNotOptimize(folded);
    }
}
BENCHMARK(BM_LibrarySearchCacheRefresh)->Unit(benchmark::kMillisecond);

} // namespace
