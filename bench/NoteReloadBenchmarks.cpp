// Writes of the notes list on a store of 500 to 20,000 notes of a few kilobytes each: the
// main thread's processor time per write (the loading, decoding and writing run on the
// store's thread). The reload that follows every note sync (goal: 16 ms), in two cases: the
// sync changed nothing, and the sync brought ten changed notes (written into the store
// before each reload, as a pull would). A rename of the selected note and a deletion of one
// note, each a library change (goal: 8 ms, flat as the list grows).
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteStoreEngine.h"
#include "settings/UserDefaults.h"
#include "support/RunCoro.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/FakeWorkbenchPlatform.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

constexpr double reloadGoalMs = 16;
constexpr double libraryChangeGoalMs = 8;
const QString reloadOwner = QStringLiteral("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001");

double mainThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

RichBlock lectureBlock(RichBlock::BlockType type, const QString &text, int index)
{
    RichBlock block;
    block.id = QStringLiteral("blk-%1").arg(index);
    block.type = type;
    block.children = {RichInline::textRun(text)};
    if (type == RichBlock::BlockType::heading)
        block.level = 2;
    return block;
}

// About 3 KB: a heading, six paragraphs and a checklist item.
RichTextDocument lectureNoteDocument(int note)
{
    std::vector<RichBlock> blocks;
    blocks.push_back(lectureBlock(RichBlock::BlockType::heading, QStringLiteral("Lecture %1: cell division").arg(note), 0));
    for (int p = 1; p <= 6; ++p)
        blocks.push_back(lectureBlock(
            RichBlock::BlockType::paragraph,
            QStringLiteral("Paragraph %1 of note %2. Mitosis proceeds through prophase, metaphase, anaphase and "
                           "telophase; the spindle attaches at the kinetochores, and cohesin is cleaved by separase "
                           "once every chromosome is attached. Cytokinesis follows, and the two daughter cells "
                           "enter G1 with a full set of chromosomes each. Remember the checkpoint questions.")
                .arg(p)
                .arg(note),
            p));
    RichBlock check = lectureBlock(RichBlock::BlockType::checklist, QStringLiteral("Review chapter 12"), 7);
    check.checked = note % 2 == 0;
    blocks.push_back(check);
    return RichTextDocument::withBlocks(std::move(blocks));
}

// Random-looking like the app's own (a shared prefix would make every lookup by id compare
// the whole of each id), and the same on every run.
QString libraryNoteID(int index)
{
    static const QUuid space(QStringLiteral("5c1d0e7a-0000-4000-8000-000000000000"));
    return QUuid::createUuidV5(space, QString::number(index)).toString(QUuid::WithoutBraces).toUpper();
}

class NoteLibrary final
{
public:
    explicit NoteLibrary(int count)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
        defaults = std::make_unique<UserDefaults>(m_home.filePath(QStringLiteral("Voxtide/Voxtide.json")));
        store = std::make_unique<LocalNoteStore>(m_home.filePath(QStringLiteral("notes")));
        runCoro(store->perform([count](NoteStoreEngine &engine) {
                    const QDateTime start(QDate(2026, 9, 1), QTime(8, 0), QTimeZone::utc());
                    for (int i = 0; i < count; ++i) {
                        const Note note = Note::make(
                            libraryNoteID(i), reloadOwner,
                            QStringLiteral("my-courses"), QStringLiteral("lecture-notes"), std::nullopt, std::nullopt,
                            QStringLiteral("Lecture %1").arg(i), lectureNoteDocument(i), 0, start.addSecs(i),
                            start.addSecs(i));
                        (void)engine.saveInTransaction(note, std::nullopt, false);
                    }
                    return 0;
                }),
                std::chrono::minutes(10));
    }

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalNoteStore> store;

private:
    QTemporaryDir m_home;
};

// The model of a guest with the library's notes loaded.
class LoadedNotes final
{
public:
    explicit LoadedNotes(int count)
        : library(count)
        , model(QUrl(QStringLiteral("http://127.0.0.1:9/api")), std::nullopt, std::nullopt, HTTPSession(),
                *library.store, reloadOwner, nullptr, *library.defaults, platform)
    {
        runCoro(model.notes().reloadNotes(), std::chrono::minutes(2));
        loaded = model.notes().state().notes.get().size() == std::size_t(count);
    }

    NoteLibrary library;
    FakeWorkbenchPlatform platform;
    WorkbenchModel model;
    bool loaded = false;
};

// Lets the timers a write started (the debounced save, the sync after a deletion) run out
// before the next write is timed.
void settle(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// The main thread's processor time of each timed write, and the counters that report it.
class MainThreadTimes final
{
public:
    template <typename Write>
    void time(Write &&write)
    {
        const double before = mainThreadCpuMs();
        write();
        const double ms = mainThreadCpuMs() - before;
        m_totalMs += ms;
        m_maxMs = std::max(m_maxMs, ms);
    }

    void report(benchmark::State &state, double goalMs) const
    {
        state.counters["notes"] = double(state.range(0));
        state.counters["main_thread_ms"] = m_totalMs / double(state.iterations());
        state.counters["main_thread_max_ms"] = m_maxMs;
        state.counters["main_thread_goal_ms"] = goalMs;
    }

private:
    double m_totalMs = 0;
    double m_maxMs = 0;
};

void NoteReload_AfterSync(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int changedPerSync = int(state.range(1));
    LoadedNotes notes(count);
    if (!notes.loaded) {
        state.SkipWithError("the notes did not load in full");
        return;
    }
    NoteLibrary &library = notes.library;
    WorkbenchModel &model = notes.model;
    MainThreadTimes times;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (changedPerSync > 0) {
            ++round;
            runCoro(library.store->perform([changedPerSync, round, count](NoteStoreEngine &engine) {
                for (int i = 0; i < changedPerSync; ++i) {
                    const int index = (round * 37 + i * 101) % count;
                    std::optional<Note> note = engine.note(libraryNoteID(index));
                    if (!note)
                        continue;
                    note->title = QStringLiteral("Lecture %1, revised %2").arg(index).arg(round);
                    (void)engine.saveInTransaction(*note, std::nullopt, false);
                }
                return 0;
            }));
        }
        state.ResumeTiming();
        times.time([&] { runCoro(model.notes().reloadNotes(), std::chrono::minutes(2)); });
    }
    times.report(state, reloadGoalMs);
    state.counters["changed"] = changedPerSync;
}

BENCHMARK(NoteReload_AfterSync)
    ->ArgNames({"notes", "changed"})
    ->Args({500, 0})
    ->Args({500, 10})
    ->Args({2000, 10})
    ->Args({5000, 0})
    ->Args({5000, 10})
    ->Args({20000, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The selected note, in the middle of the list, renamed: the title as typed into the list.
void NoteWrite_RenameSelected(benchmark::State &state)
{
    const int count = int(state.range(0));
    LoadedNotes notes(count);
    if (!notes.loaded) {
        state.SkipWithError("the notes did not load in full");
        return;
    }
    NotesModel &model = notes.model.notes();
    const std::vector<Note> &listed = model.state().notes.get();
    model.selectNote(listed[listed.size() / 2]);
    MainThreadTimes times;
    int round = 0;
    for (auto _ : state) {
        const QString title = QStringLiteral("Lecture notes, take %1").arg(++round);
        times.time([&] { model.renameSelectedNote(title); });
    }
    runCoro(model.flushNoteSaves(), std::chrono::minutes(1));
    times.report(state, libraryChangeGoalMs);
}

BENCHMARK(NoteWrite_RenameSelected)
    ->ArgNames({"notes"})
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// A note from the middle of the list moved to "Recently Deleted" through the model's own
// call, to its end: the store's writes run on its thread, outside the time.
void NoteWrite_Delete(benchmark::State &state)
{
    const int count = int(state.range(0));
    LoadedNotes notes(count);
    if (!notes.loaded) {
        state.SkipWithError("the notes did not load in full");
        return;
    }
    NotesModel &model = notes.model.notes();
    MainThreadTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Note> &listed = model.state().notes.get();
        Note note = listed[listed.size() / 2];
        state.ResumeTiming();
        times.time([&] { runCoro(model.deleteNote(std::move(note)), std::chrono::minutes(1)); });
        state.PauseTiming();
        settle(WorkbenchNotesState::noteSyncDelay * 2);
        state.ResumeTiming();
    }
    if (model.state().notes.get().size() != std::size_t(count) - std::size_t(state.iterations()))
        state.SkipWithError("a deletion did not take its note from the list");
    times.report(state, libraryChangeGoalMs);
}

BENCHMARK(NoteWrite_Delete)
    ->ArgNames({"notes"})
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace
