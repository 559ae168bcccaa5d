// The library list of a large library: 5,000 recordings and 5,000 notes under their two
// headers, with their places named, in a window of 800 × 700, offscreen and in process.
//
//   LibraryListScroll/frame: one frame of scrolling, the list moved down by one viewport
//     (wrapping at the end) and rendered into a pixmap; the rows that come into view are
//     painted and their texts made the first time round. Goal: at most 8 ms per frame.
//     "rows_painted" is the rows the delegate painted per frame: those in view, not the list.
//   LibraryListSetContent/oneRowChanged: a new content of the same 10,000 rows in which one
//     recording's title changed, handed over as a builder's result, to the list repainted:
//     each row is compared with the one it replaces, and only the changed one is told and
//     repainted. Most of the cost is that comparison and freeing the previous content.
//   LibraryListSetContent/first: the 10,000 rows given to an empty list, to the list drawn.
#include "LibraryListFrame.h"
#include "kit/ViewEnvironment.h"
#include "library/LibraryListModel.h"
#include "library/LibraryListView.h"
#include "style/FixedDesktopAppearance.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int recordingCount = 5'000;
constexpr int noteCount = 5'000;

QDateTime benchDate(int i)
{
    return QDateTime(QDate(2025, 1, 1), QTime(9, 0), QTimeZone::utc()).addSecs(qint64(i) * 3'600);
}

Recording benchRecording(int i)
{
    Recording r;
    r.id = QStringLiteral("r%1").arg(i);
    r.createdAt = benchDate(i);
    r.durationMs = 3'000'000 + i;
    r.targetLanguages = {LanguageCode::mandarin};
    r.courseSpaceId = QStringLiteral("c%1").arg(i % 8);
    r.notebookId = QStringLiteral("n%1").arg(i % 8);
    if (i % 4 != 0) {
        r.title = QStringLiteral("Lecture %1: entropy, heat engines and the second law").arg(i);
        r.category = QStringLiteral("Lecture");
        r.keywords = {QStringLiteral("entropy"), QStringLiteral("Carnot")};
    } else {
        r.titleStatus = RecordingTitleStatus::pending;
    }
    return r;
}

Note benchNote(int i)
{
    Note n;
    n.id = QStringLiteral("n%1").arg(i);
    n.title = QStringLiteral("Reading notes %1").arg(i);
    n.courseSpaceId = QStringLiteral("c%1").arg(i % 8);
    n.notebookId = QStringLiteral("n%1").arg(i % 8);
    n.createdAt = benchDate(i);
    n.updatedAt = benchDate(i);
    if (i % 3 == 0) {
        NoteAnchor anchor;
        anchor.recordingId = QStringLiteral("r%1").arg(i);
        anchor.recordingOffsetMs = 250'000;
        n.anchor = anchor;
    }
    return n;
}

LibraryScreenContent largeLibrary()
{
    LibrarySection recordings;
    recordings.kind = LibrarySection::Kind::recordings;
    recordings.title = QStringLiteral("Recordings");
    for (int i = 0; i < recordingCount; ++i)
        recordings.rows.push_back(LibraryRow::recording(benchRecording(i)));
    LibrarySection notes;
    notes.kind = LibrarySection::Kind::notes;
    notes.title = QStringLiteral("Notes");
    for (int i = 0; i < noteCount; ++i)
        notes.rows.push_back(LibraryRow::note(benchNote(i)));
    LibraryScreenContent content;
    content.sections = {recordings, notes};
    content.showsContainer = true;
    return content;
}

struct LibraryListWindow : LibraryListFrame
{
    LibraryListWindow()
    {
        for (int i = 0; i < 8; ++i) {
            RemoteCourseSpace course;
            course.id = QStringLiteral("c%1").arg(i);
            course.name = QStringLiteral("Course %1").arg(i);
            courses.push_back(course);
            RemoteNotebook notebook;
            notebook.id = QStringLiteral("n%1").arg(i);
            notebook.courseSpaceId = course.id;
            notebook.name = QStringLiteral("Week %1").arg(i + 1);
            notebooks.insert(course.id, {notebook});
        }
        settle();
    }

    void setContent(LibraryScreenContent content) { list->setContent(std::move(content), courses, notebooks); }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    std::vector<RemoteCourseSpace> courses;
    QHash<QString, std::vector<RemoteNotebook>> notebooks;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void LibraryListScroll_frame(benchmark::State &state)
{
    LibraryListWindow scene;
    scene.setContent(largeLibrary());
    LibraryListWindow::settle();
    QAbstractItemView &rows = *scene.list->rows();
    QScrollBar &bar = *rows.verticalScrollBar();
    QPixmap frame(scene.list->size());
    qint64 frames = 0;
    qint64 painted = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int next = bar.value() + rows.viewport()->height();
        bar.setValue(next > bar.maximum() ? 0 : next);
        scene.list->render(&frame);
        state.SetIterationTime(secondsSince(start));
        // The rows the frame showed: those the viewport holds.
        const QModelIndex first = rows.indexAt(QPoint(1, 0));
        const QModelIndex last = rows.indexAt(QPoint(1, rows.viewport()->height() - 1));
        painted += (last.isValid() ? last.row() : scene.list->model().rowCount() - 1) - first.row() + 1;
        ++frames;
    }
    state.counters["rows_painted"] = frames > 0 ? double(painted) / double(frames) : 0;
}

void LibraryListSetContent_oneRowChanged(benchmark::State &state)
{
    LibraryListWindow scene;
    LibraryScreenContent content = largeLibrary();
    scene.setContent(content);
    LibraryListWindow::settle();
    // The changed row is in view, so that its repaint is part of the cost.
    constexpr size_t changed = 3;
    const Recording original = *content.sections[0].rows[changed].recordingPayload();
    bool renamed = false;
    for (auto _ : state) {
        Recording next = original;
        renamed = !renamed;
        if (renamed)
            next.title = QStringLiteral("Renamed lecture");
        content.sections[0].rows[changed] = LibraryRow::recording(next);
        // A page hands over the content its builder made.
        LibraryScreenContent handed = content;
        const auto start = std::chrono::steady_clock::now();
        scene.setContent(std::move(handed));
        QCoreApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
    }
}

void LibraryListSetContent_first(benchmark::State &state)
{
    const LibraryScreenContent content = largeLibrary();
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<LibraryListWindow>();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        scene->setContent(content);
        QCoreApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(LibraryListScroll_frame)->Name("LibraryListScroll/frame")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryListSetContent_oneRowChanged)
    ->Name("LibraryListSetContent/oneRowChanged")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryListSetContent_first)
    ->Name("LibraryListSetContent/first")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
