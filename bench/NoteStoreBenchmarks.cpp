// The note store and the note sync.
//
// NoteSave: one editor save (note row, revision row and outbox row in one transaction)
//   on a store of 10,000 notes, paired with a bare prepared one-row INSERT transaction of
//   the note's encoded bytes on a connection with the same pragmas: the editor's change
//   is made and the bytes the save will write are encoded before the pair is timed, so
//   that the save pays its own encoding and the baseline none; the summary at the end
//   prints both and the ratio.
//   "Engine" runs both on the benchmark's thread; "Store" awaits both through the
//   writer thread, as the application does (BM_StoreRoundTrip is that round trip alone). Every note has a queued row here, so every save
//   folds its note's row: the row is removed from the front of the queue and the new
//   one appended, the outbox's heaviest pattern. FirstSinceSync and Typing: the same
//   save on a store whose notes are in sync.
// PullApply: 10,000 pulled notes applied in 100 pages, one transaction a page, without
//   the network; notes_per_second is the figure.
// SyncPassBlocked/N: one sync run against the in-process stand-in over an outbox of N
//   blocked rows (half of another account's notes, half of one note whose purge is in
//   progress on the server) and one pushable row. Its time grows with N, not with N^2;
//   /N/20 has twenty pushable rows behind the blocked ones.
// PendingCountByOwner/N: the signed-in account's queued changes, one query over N rows.
// NotePayload*, NoteToJsonOnly: a payload written member by member against Qt's JSON
//   tree, and the reading of one (parsing alone, and parsing with the record).
// StoreRoundTrip, StoreRoundTripInLoop: handing an empty operation to the writer thread
//   and back, the floor under every store operation awaited from another thread.
#include "PairedBenchmark.h"

#include "notestore/LocalNoteStore.h"
#include "notestore/NoteSyncCoordinator.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

namespace {

const QString kOwner = QStringLiteral("user-1");

// Temporary folders under VOXTIDE_BENCH_DIR when set (to compare disks, or a RAM disk
// that leaves only the CPU's share), else the system's temporary folder.
std::unique_ptr<QTemporaryDir> benchFolder()
{
    const QString root = qEnvironmentVariable("VOXTIDE_BENCH_DIR");
    if (root.isEmpty())
        return std::make_unique<QTemporaryDir>();
    return std::make_unique<QTemporaryDir>(root + QStringLiteral("/voxtide-bench-XXXXXX"));
}

RichTextDocument lectureDocument(int seed)
{
    std::vector<RichBlock> blocks;
    for (int i = 0; i < 4; ++i) {
        RichBlock paragraph;
        paragraph.id = QStringLiteral("p%1-%2").arg(seed).arg(i);
        paragraph.children = {RichInline::textRun(
            QStringLiteral("Paragraph %1 of note %2: the lecture covered eigenvalues, eigenvectors and the spectral theorem.")
                .arg(i)
                .arg(seed))};
        blocks.push_back(std::move(paragraph));
    }
    return RichTextDocument::withBlocks(std::move(blocks));
}

Note makeNote(const QString &id, const QString &owner, qint64 revision, int seed)
{
    const QDateTime at = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).addSecs(seed);
    return Note::make(id, owner, QStringLiteral("cs"), QStringLiteral("nb"), std::nullopt, std::nullopt,
                      QStringLiteral("Lecture %1").arg(seed), lectureDocument(seed), revision, at, at);
}

// `count` notes saved locally in one transaction: a note row, a revision row and an
// outbox row each.
std::vector<Note> seed(NoteStoreEngine &engine, int count, const QString &owner, const QString &prefix)
{
    std::vector<Note> notes;
    engine.openIfNeeded();
    engine.database().transaction([&] {
        for (int i = 0; i < count; ++i)
            notes.push_back(engine.saveNoteInTransaction(makeNote(prefix + QString::number(i), owner, 0, i),
                                                         std::nullopt, false));
    });
    return notes;
}

// Waits for `task` in a bare event loop on this thread, as the application's own loop
// runs while a store operation is on the writer thread; runCoro's watchdog would add
// its own cost to every figure.
QCoro::Task<void> finish(QCoro::Task<void> task, QEventLoop *loop)
{
    co_await task;
    loop->quit();
}

void waitFor(QCoro::Task<void> task)
{
    QEventLoop loop;
    QCoro::Task<void> waiting = finish(std::move(task), &loop);
    if (!waiting.isReady())
        loop.exec();
}

// A connection with the store's pragmas and one table of the notes table's shape.
class BareDatabase
{
public:
    explicit BareDatabase(const QString &path)
        : m_database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX, 5000)
    {
        for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON",
                                   "PRAGMA secure_delete=ON"})
            m_database.exec(pragma);
        m_database.exec("CREATE TABLE rows (id INTEGER PRIMARY KEY AUTOINCREMENT, note_id TEXT NOT NULL, "
                        "revision INTEGER NOT NULL, updated_at REAL NOT NULL, payload BLOB NOT NULL)");
        m_begin = std::make_unique<SQLite::Statement>(m_database, "BEGIN IMMEDIATE");
        m_insert = std::make_unique<SQLite::Statement>(
            m_database, "INSERT INTO rows(note_id, revision, updated_at, payload) VALUES(?, ?, ?, ?)");
        m_commit = std::make_unique<SQLite::Statement>(m_database, "COMMIT");
    }

    // The baseline's table holds as many rows as the store holds notes.
    BareDatabase(const QString &path, const std::vector<Note> &seedNotes)
        : BareDatabase(path)
    {
        for (const Note &note : seedNotes)
            insert("seed", NoteStoreEngine::encode(note));
    }

    void insert(const std::string &noteID, const QByteArray &payload)
    {
        m_begin->exec();
        m_begin->reset();
        m_insert->bind(1, noteID);
        m_insert->bind(2, int64_t(1));
        m_insert->bind(3, 1.0);
        m_insert->bind(4, payload.constData(), int(payload.size()));
        m_insert->exec();
        m_insert->reset();
        m_commit->exec();
        m_commit->reset();
    }

private:
    SQLite::Database m_database;
    std::unique_ptr<SQLite::Statement> m_begin;
    std::unique_ptr<SQLite::Statement> m_insert;
    std::unique_ptr<SQLite::Statement> m_commit;
};

constexpr int storeSize = 10'000;

// The editor's change to `note` before a save, and the bytes the save will write for it:
// both are made before the pair is timed, so that the bare insert writes the same bytes.
QByteArray editedPayload(Note &note)
{
    note.title += u'.';
    return NoteStoreEngine::encode(note);
}

void BM_NoteSaveEngine(benchmark::State &state)
{
    const auto folder = benchFolder();
    NoteStoreEngine engine(folder->filePath(QStringLiteral("store")));
    std::vector<Note> notes = seed(engine, storeSize, kOwner, QStringLiteral("n"));
    BareDatabase bare(folder->filePath(QStringLiteral("bare.sqlite")), notes);
    std::size_t next = 0;
    QByteArray payload;
    runPaired(
        state, 2.0, [&] { engine.save(notes[next++ % notes.size()], std::nullopt); },
        [&] { bare.insert("n", payload); }, [&] { payload = editedPayload(notes[next % notes.size()]); });
}
BENCHMARK(BM_NoteSaveEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_NoteSaveStore(benchmark::State &state)
{
    const auto folder = benchFolder();
    std::vector<Note> notes;
    {
        NoteStoreEngine engine(folder->filePath(QStringLiteral("store")));
        notes = seed(engine, storeSize, kOwner, QStringLiteral("n"));
    }
    LocalNoteStore store(folder->filePath(QStringLiteral("store")));
    BareDatabase bare(folder->filePath(QStringLiteral("bare.sqlite")), notes);
    std::size_t next = 0;
    QByteArray payload;
    runPaired(
        state, 2.0,
        [&] { waitFor(store.save(notes[next++ % notes.size()], std::nullopt)); },
        [&] {
            // The bare INSERT is awaited through the same writer thread, as the
            // application would await it: both sides pay the one round trip.
            waitFor(store.perform([&bare, &payload](NoteStoreEngine &) { bare.insert("n", payload); }));
        },
        [&] { payload = editedPayload(notes[next % notes.size()]); });
}
BENCHMARK(BM_NoteSaveStore)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same save on a store whose 10,000 notes are in sync (note and revision rows as a
// pull leaves them, nothing queued): "FirstSinceSync" saves each note once, so every
// save adds its note's only outbox row; "Typing" saves one note again and again, so
// every save folds into the row the previous one queued. Same baseline as above.
std::vector<Note> seedSynced(NoteStoreEngine &engine, int count)
{
    std::vector<Note> notes;
    engine.openIfNeeded();
    engine.database().transaction([&] {
        for (int i = 0; i < count; ++i) {
            notes.push_back(makeNote(QStringLiteral("s") + QString::number(i), kOwner, 1, i));
            engine.upsertNote(notes.back());
            engine.insertRevision(notes.back(), QStringLiteral("remote"), QStringLiteral("pulled-%1").arg(i));
        }
    });
    return notes;
}

void BM_NoteSaveFirstSinceSync(benchmark::State &state)
{
    const auto folder = benchFolder();
    NoteStoreEngine engine(folder->filePath(QStringLiteral("store")));
    std::vector<Note> notes = seedSynced(engine, storeSize);
    BareDatabase bare(folder->filePath(QStringLiteral("bare.sqlite")), notes);
    std::size_t next = 0;
    QByteArray payload;
    runPaired(
        state, 2.0,
        // Fewer iterations than notes: each is saved once.
        [&] { engine.save(notes[next++], std::nullopt); }, [&] { bare.insert("n", payload); },
        [&] { payload = editedPayload(notes[next]); });
}
BENCHMARK(BM_NoteSaveFirstSinceSync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(storeSize / 2);

void BM_NoteSaveTyping(benchmark::State &state)
{
    const auto folder = benchFolder();
    NoteStoreEngine engine(folder->filePath(QStringLiteral("store")));
    std::vector<Note> notes = seedSynced(engine, storeSize);
    BareDatabase bare(folder->filePath(QStringLiteral("bare.sqlite")), notes);
    Note &note = notes[storeSize / 2];
    const QString title = note.title;
    int keystroke = 0;
    QByteArray payload;
    runPaired(
        state, 2.0, [&] { engine.save(note, std::nullopt); }, [&] { bare.insert("n", payload); },
        [&] {
            // A changing title of a steady length, so the payloads do not grow run by run.
            note.title = title + QString::number(++keystroke % 10);
            payload = NoteStoreEngine::encode(note);
        });
}
BENCHMARK(BM_NoteSaveTyping)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// --- applying a pull -------------------------------------------------------------------

constexpr int pullSize = 10'000;
constexpr int pullPage = 100;

std::vector<std::vector<PulledNoteChange>> pullPages()
{
    std::vector<std::vector<PulledNoteChange>> pages(pullSize / pullPage);
    for (int i = 0; i < pullSize; ++i) {
        pages[std::size_t(i / pullPage)].push_back(PulledNoteChange{
            QString::number(i), QStringLiteral("op-%1").arg(i), makeNote(QStringLiteral("remote-%1").arg(i), kOwner, 1, i)});
    }
    return pages;
}

// Applies every pulled page to a fresh store that `open` makes (before the clock runs)
// with `apply(store, page, cursor)`, and reports the notes applied per second.
template <typename Open, typename Apply>
void measurePull(benchmark::State &state, Open open, Apply apply)
{
    const auto pages = pullPages();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = benchFolder();
        auto store = open(folder->path());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t page = 0; page < pages.size(); ++page)
            apply(*store, pages[page], QString::number((page + 1) * pullPage));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        store.reset();
        folder.reset();
        state.ResumeTiming();
    }
    state.counters["notes_per_second"] = double(pullSize) * double(state.iterations()) / seconds;
}

void BM_PullApply(benchmark::State &state)
{
    measurePull(
        state,
        [](const QString &path) {
            auto engine = std::make_unique<NoteStoreEngine>(path);
            engine->openIfNeeded();
            return engine;
        },
        [](NoteStoreEngine &engine, const std::vector<PulledNoteChange> &page, const QString &cursor) {
            engine.applyPulledChanges(page, cursor, QStringLiteral("user:user-1"));
        });
}
BENCHMARK(BM_PullApply)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PullApplyThroughStore(benchmark::State &state)
{
    measurePull(
        state,
        [](const QString &path) {
            auto store = std::make_unique<LocalNoteStore>(path);
            (void)runCoro(store->pendingMutationCount()); // opened before the clock starts
            return store;
        },
        [](LocalNoteStore &store, const std::vector<PulledNoteChange> &page, const QString &cursor) {
            runCoro(store.applyPulledChanges(page, cursor, QStringLiteral("user:user-1")));
        });
}
BENCHMARK(BM_PullApplyThroughStore)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- a sync pass over blocked rows ----------------------------------------------------------

QString accessToken(const QString &subject)
{
    const auto encode = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return encode(R"({"alg":"none"})") + u'.'
        + encode(QJsonDocument(QJsonObject{{QStringLiteral("sub"), subject}}).toJson(QJsonDocument::Compact))
        + QStringLiteral(".sig");
}

void BM_SyncPassBlocked(benchmark::State &state)
{
    const int blockedRows = int(state.range(0));
    const int pushable = int(state.range(1));
    StandInBackend backend;
    const QString token = accessToken(kOwner);
    backend.acceptToken(kOwner, token);
    const auto folder = benchFolder();
    QString purgingOperation;
    QString purgingNote;
    {
        NoteStoreEngine engine(folder->path());
        (void)seed(engine, blockedRows / 2, QStringLiteral("user-2"), QStringLiteral("theirs-"));
        const Note purging = seed(engine, 1, kOwner, QStringLiteral("purging-")).front();
        purgingNote = purging.id;
        purgingOperation = engine.pendingMutations(purging.id).front().id();
        engine.database().transaction([&] {
            for (int i = 1; i < blockedRows / 2; ++i)
                engine.insertOutboxMutation(NoteMutation::snapshot(QStringLiteral("purge-%1").arg(i), purging.id, 1, purging),
                                            engine.now());
        });
    }
    LocalNoteStore store(folder->path());
    NoteSyncCoordinator sync(store, SessionAPIClient{backend.apiBaseURL(), kOwner, token, HTTPSession()});
    const QByteArray purgeAnswer =
        QJsonDocument(QJsonObject{{QStringLiteral("applied"), QJsonArray{}},
                                  {QStringLiteral("conflicts"),
                                   QJsonArray{QJsonObject{{QStringLiteral("operationId"), purgingOperation},
                                                          {QStringLiteral("noteId"), purgingNote},
                                                          {QStringLiteral("reason"), QStringLiteral("conflict")},
                                                          {QStringLiteral("code"), QStringLiteral("purge_in_progress")}}}}})
            .toJson(QJsonDocument::Compact);
    backend.queueAnswer("POST", "/api/v1/sync/push", StandInAnswer::json(200, purgeAnswer));
    (void)runCoro(sync.sync()); // the cursor and connections settle before timing

    int created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < pushable; ++i)
            (void)runCoro(store.createNote(kOwner, QStringLiteral("cs"), QStringLiteral("nb"), std::nullopt, std::nullopt));
        created += pushable;
        backend.queueAnswer("POST", "/api/v1/sync/push", StandInAnswer::json(200, purgeAnswer));
        state.ResumeTiming();
        const NoteSyncResult result = runCoro(sync.sync());
        if (result.pushed != pushable)
            state.SkipWithError("the pushable rows were not pushed");
    }
    state.counters["blocked_rows"] = blockedRows;
    state.counters["pushed_per_pass"] = pushable;
}
BENCHMARK(BM_SyncPassBlocked)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({100, 20})
    ->Args({1000, 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

// --- counting ------------------------------------------------------------------------

void BM_PendingCountByOwner(benchmark::State &state)
{
    const auto folder = benchFolder();
    NoteStoreEngine engine(folder->path());
    const int rows = int(state.range(0));
    (void)seed(engine, rows / 2, kOwner, QStringLiteral("mine-"));
    (void)seed(engine, rows / 2, QStringLiteral("user-2"), QStringLiteral("theirs-"));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.pendingMutationCount(kOwner));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PendingCountByOwner)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The payload coding on its own: what every stored note costs before SQLite sees it.
void BM_NotePayloadEncode(benchmark::State &state)
{
    const Note note = makeNote(QStringLiteral("n"), kOwner, 3, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(NoteStoreEngine::encode(note));
    state.counters["bytes"] = double(NoteStoreEngine::encode(note).size());
}
BENCHMARK(BM_NotePayloadEncode)->Unit(benchmark::kMicrosecond);

void BM_NotePayloadDecode(benchmark::State &state)
{
    const QByteArray payload = NoteStoreEngine::encode(makeNote(QStringLiteral("n"), kOwner, 3, 7));
    for (auto _ : state)
        benchmark::DoNotOptimize(NoteStoreEngine::decodeNote(payload));
}
BENCHMARK(BM_NotePayloadDecode)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {
void BM_NotePayloadParse(benchmark::State &state)
{
    const QByteArray payload = NoteStoreEngine::encode(makeNote(QStringLiteral("n"), kOwner, 3, 7));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(payload));
}
BENCHMARK(BM_NotePayloadParse)->Unit(benchmark::kMicrosecond);
void BM_NoteToJsonOnly(benchmark::State &state)
{
    const Note note = makeNote(QStringLiteral("n"), kOwner, 3, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(note.toJson(DateCoding::referenceSeconds));
}
BENCHMARK(BM_NoteToJsonOnly)->Unit(benchmark::kMicrosecond);
}

namespace {

// The hand-over alone: an empty operation on the writer thread, awaited from here.
void BM_StoreRoundTrip(benchmark::State &state)
{
    const auto folder = benchFolder();
    LocalNoteStore store(folder->path());
    for (auto _ : state)
        waitFor(store.perform([](NoteStoreEngine &) {}));
}
BENCHMARK(BM_StoreRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

QCoro::Task<int> hundredRoundTrips(LocalNoteStore *store)
{
    int sum = 0;
    for (int i = 0; i < 100; ++i) {
        QCoro::Task<int> task = store->perform([](NoteStoreEngine &) { return 1; });
        sum += co_await task;
    }
    co_return sum;
}

// The same inside one running event loop, as the application awaits the store.
void BM_StoreRoundTripInLoop(benchmark::State &state)
{
    const auto folder = benchFolder();
    LocalNoteStore store(folder->path());
    for (auto _ : state)
        benchmark::DoNotOptimize(runCoro(hundredRoundTrips(&store)));
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_StoreRoundTripInLoop)->Unit(benchmark::kMicrosecond);

} // namespace
