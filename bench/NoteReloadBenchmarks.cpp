// The notes reload that follows every note sync, on a store of 500 or 5,000 notes of a
// few kilobytes each: the main thread's processor time per reload (goal: 16 ms; the
// loading and decoding run on the store's thread). Two cases: the sync changed nothing,
// and the sync brought ten changed notes (written into the store before each reload, as
// a pull would).
#include "notestore/LocalNoteStore.h"
#include "notestore/NoteStoreEngine.h"
#include "settings/UserDefaults.h"
#include "support/RunCoro.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/FakeWorkbenchPlatform.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

constexpr double reloadGoalMs = 16;
const QString reloadOwner = QStringLiteral("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000001");

double reloadThreadCpuMs()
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
                            QStringLiteral("5C1D0E7A-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')), reloadOwner,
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

void NoteReload_AfterSync(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int changedPerSync = int(state.range(1));
    NoteLibrary library(count);
    FakeWorkbenchPlatform platform;
    WorkbenchModel model(QUrl(QStringLiteral("http://127.0.0.1:9/api")), std::nullopt, std::nullopt, HTTPSession(),
                         *library.store, reloadOwner, nullptr, *library.defaults, platform);
    runCoro(model.notes().reloadNotes(), std::chrono::minutes(2));
    if (model.notes().state().notes.get().size() != std::size_t(count)) {
        state.SkipWithError("the notes did not load in full");
        return;
    }
    double mainTotalMs = 0;
    double mainMaxMs = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (changedPerSync > 0) {
            ++round;
            runCoro(library.store->perform([changedPerSync, round, count](NoteStoreEngine &engine) {
                for (int i = 0; i < changedPerSync; ++i) {
                    const int index = (round * 37 + i * 101) % count;
                    std::optional<Note> note
                        = engine.note(QStringLiteral("5C1D0E7A-0000-4000-8000-%1").arg(index, 12, 10, QLatin1Char('0')));
                    if (!note)
                        continue;
                    note->title = QStringLiteral("Lecture %1, revised %2").arg(index).arg(round);
                    (void)engine.saveInTransaction(*note, std::nullopt, false);
                }
                return 0;
            }));
        }
        state.ResumeTiming();
        const double before = reloadThreadCpuMs();
        runCoro(model.notes().reloadNotes(), std::chrono::minutes(2));
        const double mainMs = reloadThreadCpuMs() - before;
        mainTotalMs += mainMs;
        mainMaxMs = std::max(mainMaxMs, mainMs);
    }
    state.counters["notes"] = count;
    state.counters["changed"] = changedPerSync;
    state.counters["main_thread_ms"] = mainTotalMs / double(state.iterations());
    state.counters["main_thread_max_ms"] = mainMaxMs;
    state.counters["main_thread_goal_ms"] = reloadGoalMs;
}

BENCHMARK(NoteReload_AfterSync)
    ->ArgNames({"notes", "changed"})
    ->Args({500, 0})
    ->Args({500, 10})
    ->Args({5000, 0})
    ->Args({5000, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace
