// The detail lines of a library page: 5,000 notes and 5,000 recordings, each with its place
// and its date, as a search keystroke rebuilds them. The dates reuse the locale's formatters.
#include "library/LibraryRowTexts.h"
#include "recordings/RecordingTitles.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int libraryRowCount = 5000;

struct BenchLibrary
{
    std::vector<RemoteCourseSpace> courses;
    QHash<QString, std::vector<RemoteNotebook>> notebooks;
    std::vector<Recording> recordings;
    std::vector<Note> notes;
};

BenchLibrary benchLibrary()
{
    BenchLibrary library;
    for (int c = 0; c < 20; ++c) {
        RemoteCourseSpace course;
        course.id = QStringLiteral("course-%1").arg(c);
        course.name = QStringLiteral("Course %1").arg(c);
        library.courses.push_back(course);
        for (int n = 0; n < 10; ++n) {
            RemoteNotebook notebook;
            notebook.id = QStringLiteral("notebook-%1-%2").arg(c).arg(n);
            notebook.courseSpaceId = course.id;
            notebook.name = QStringLiteral("Notebook %1").arg(n);
            library.notebooks[course.id].push_back(notebook);
        }
    }
    const QDateTime start(QDate(2025, 1, 6), QTime(9, 0));
    for (int i = 0; i < libraryRowCount; ++i) {
        const QString course = QStringLiteral("course-%1").arg(i % 20);
        // Since 10 divides 20, a course's rows all land in one of its ten notebooks: row 37 goes
        // to course-17 and notebook-17-7. So 20 of the 200 notebooks hold rows, and the others
        // only fill out the map handed to the row functions.
        const QString notebook = QStringLiteral("notebook-%1-%2").arg(i % 20).arg(i % 10);
        Recording recording;
        recording.id = QStringLiteral("r%1").arg(i);
        // One recording an hour: 5,000 of them span about 208 days, from 6 January to early
        // August, all before the benchmark's fixed present.
        recording.createdAt = start.addSecs(qint64(i) * 3600);
        recording.durationMs = 3'000'000 + i;
        recording.targetLanguages = {LanguageCode::mandarin, LanguageCode::spanish};
        recording.courseSpaceId = course;
        recording.notebookId = notebook;
        library.recordings.push_back(recording);
        Note note;
        note.id = QStringLiteral("n%1").arg(i);
        note.courseSpaceId = course;
        note.notebookId = notebook;
        note.updatedAt = start.addSecs(qint64(i) * 1800);
        library.notes.push_back(note);
    }
    return library;
}

void BM_LibraryRowDetails(benchmark::State &state)
{
    // Built before the loop, so the timing covers only the making of the texts.
    const BenchLibrary library = benchLibrary();
    // A fixed present keeps the titles' input the same whatever day the benchmark runs.
    const QDateTime now(QDate(2025, 9, 1), QTime(12, 0));
    for (auto _ : state) {
        // Summing the sizes uses each text, and handing the sum to DoNotOptimize after both loops
        // keeps the compiler from dropping the work.
        qsizetype length = 0;
        for (const Recording &recording : library.recordings) {
            length += recordingRowDetail(recording, true, library.courses, library.notebooks).size();
            length += recordingDisplayTitle(recording, now).size();
        }
        for (const Note &note : library.notes)
            length += noteRowDetail(note, true, library.courses, library.notebooks).size();
        benchmark::DoNotOptimize(length);
    }
    // A row counts once, though a recording makes two texts: 2 × 5,000 gives 10,000 items an
    // iteration.
    state.SetItemsProcessed(state.iterations() * 2 * libraryRowCount);
}
BENCHMARK(BM_LibraryRowDetails)->Unit(benchmark::kMillisecond);

} // namespace
