/*
 * Drives LocalNoteStore, which runs note engine operations on a worker thread and hands their
 * results back to the calling thread as coroutine tasks. runCoro waits for a task and returns its
 * result or lets its error through. Each test declares its temporary folder before the store, so
 * the store is destroyed, and its work finished, before the folder is removed.
 */
#include "NoteStoreTestSupport.h"

#include "notestore/LocalNoteStore.h"
#include "notestore/NoteStoreError.h"
#include "support/RunCoro.h"

#include <QThread>

using namespace NoteStoreTest;

namespace {

// The text is taken by value so that the coroutine keeps its own copy while it is suspended. The
// store is only pointed to and must outlive the task.
QCoro::Task<Note> createAndEdit(LocalNoteStore *store, QString text)
{
    Note note = co_await store->createNote(QStringLiteral("u1"), QStringLiteral("cs"), QStringLiteral("nb"),
                                           std::nullopt, std::nullopt);
    co_return co_await store->saveInTransaction(withText(note, text), std::nullopt, false);
}

TEST(LocalNoteStore, WorkRunsOnTheWriterThreadAndResumesOnTheCaller)
{
    QTemporaryDir folder;
    LocalNoteStore store(folder.path());
    EXPECT_EQ(store.databasePath(), folder.filePath(QStringLiteral("notes.sqlite")));
    // The path is known at once, but constructing the store does not create the file.
    EXPECT_FALSE(QFile::exists(store.databasePath()));

    QThread *const caller = QThread::currentThread();
    const QThread *worker = runCoro(store.perform([](NoteStoreEngine &) { return QThread::currentThread(); }));
    EXPECT_NE(worker, caller);

    const Note note = runCoro(createAndEdit(&store, QStringLiteral("hello")));
    EXPECT_EQ(note.plainText, QStringLiteral("hello"));
    EXPECT_EQ(runCoro(store.note(note.id)), note);
    // The creation and the edit that followed it count as one pending mutation.
    EXPECT_EQ(runCoro(store.pendingMutationCount(QStringLiteral("u1"))), 1);
}

// Failures reach the caller as the store's own error, payload included.
TEST(LocalNoteStore, ErrorsCrossTheThreadUnchanged)
{
    QTemporaryDir folder;
    LocalNoteStore store(folder.path());
    const Note note = runCoro(createAndEdit(&store, QStringLiteral("v2")));
    try {
        // createAndEdit has already moved the note past revision 1, so a save that expects 1 is
        // refused, and the error carries the note as stored.
        runCoro(store.save(withText(note, QStringLiteral("stale")), 1));
        ADD_FAILURE() << "no error";
    } catch (const NoteStoreError &error) {
        EXPECT_EQ(error, NoteStoreError::conflict(note));
    }
    EXPECT_THROW(runCoro(store.resolveConflict(QStringLiteral("x"), QStringLiteral("sideways"))), NoteStoreError);
}

// Operations run one at a time in the order they were called, even when the caller
// starts them all before awaiting any.
TEST(LocalNoteStore, OperationsRunInCallOrder)
{
    QTemporaryDir folder;
    LocalNoteStore store(folder.path());
    const Note note = runCoro(createAndEdit(&store, QStringLiteral("start")));

    std::vector<QCoro::Task<void>> saves;
    // All 50 saves start from the same copy of the note. They give no expected revision, so the
    // later ones are not refused as outdated.
    for (int i = 0; i < 50; ++i)
        saves.push_back(store.save(withText(note, QStringLiteral("edit %1").arg(i)), std::nullopt));
    // Asked for before a single save has been awaited, so it finds "edit 49" only if it runs after
    // all of them.
    QCoro::Task<std::optional<Note>> last = store.note(note.id);
    for (QCoro::Task<void> &save : saves)
        runCoro(std::move(save));
    EXPECT_EQ(runCoro(std::move(last))->plainText, QStringLiteral("edit 49"));
    EXPECT_EQ(runCoro(store.pendingMutations(note.id)).size(), 1u);
    // The creation, the edit in createAndEdit and the 50 saves make 52 revisions, although only
    // one mutation is left in the queue.
    EXPECT_EQ(runCoro(store.revisions(note.id, std::nullopt)).size(), 52u);
}

// The note views' narrow view of the store: listing, saving and trashing reach the
// database through it.
TEST(LocalNoteStore, ServesTheNoteViewsAsARepository)
{
    QTemporaryDir folder;
    LocalNoteStore store(folder.path());
    NoteRepository &repository = store;
    const Note note = runCoro(createAndEdit(&store, QStringLiteral("draft")));

    runCoro(repository.save(withText(note, QStringLiteral("final")), note.revision));
    const std::vector<Note> live = runCoro(repository.notes());
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live.front().plainText, QStringLiteral("final"));
    EXPECT_EQ(live.front().revision, note.revision + 1);

    runCoro(repository.trashNote(note.id));
    EXPECT_TRUE(runCoro(repository.notes()).empty());
    EXPECT_EQ(runCoro(store.trashedNotes(std::nullopt)).size(), 1u);
}

// Destroying the store lets work already handed over finish: nothing is lost and no
// caller waits forever.
TEST(LocalNoteStore, DestroyingTheStoreFinishesQueuedWork)
{
    QTemporaryDir folder;
    // Held outside the block so that the task outlives the store and is awaited only after the
    // store is gone.
    std::optional<QCoro::Task<Note>> pending;
    {
        LocalNoteStore store(folder.path());
        pending = store.createNote(QStringLiteral("u1"), QStringLiteral("cs"), QStringLiteral("nb"), std::nullopt,
                                   std::nullopt);
    }
    const Note created = runCoro(std::move(*pending));
    // A separate engine on the same folder shows that the note reached the database file.
    NoteStoreEngine reopened(folder.path());
    EXPECT_EQ(reopened.note(created.id), created);
}

// A listing fills the connection's page cache with the pages it read; the store hands them
// back once no operation is left to run, and not while others wait behind the listing.
TEST(LocalNoteStore, AStoreAtRestKeepsNoPagesItRead)
{
    QTemporaryDir folder;
    constexpr int noteCount = 300;
    constexpr qint64 fullCache = 1024 * 1024;
    {
        NoteStoreEngine engine(folder.path());
        engine.openIfNeeded();
        // 14 characters repeated 600 times make 8400 for a note, so 300 notes hold about 2.5
        // million, well over the 1 MiB in fullCache.
        const QString text = QStringLiteral("lecture notes ").repeated(600);
        engine.database().transaction([&] {
            for (int i = 0; i < noteCount; ++i)
                engine.upsertNote(withText(serverNote(QStringLiteral("n%1").arg(i), 1), text));
        });
        ASSERT_EQ(engine.notes().size(), std::size_t(noteCount));
        // Guards the premise: if the listing did not fill the cache, the low figure at the end
        // would prove nothing.
        ASSERT_GT(engine.database().cachedPageBytes(), fullCache) << "the listing no longer fills the cache";
    }
    const auto cachedBytes = [](NoteStoreEngine &engine) { return engine.database().cachedPageBytes(); };
    LocalNoteStore store(folder.path());

    QCoro::Task<std::vector<Note>> listing = store.notes();
    // Queued before the listing is awaited, so work is still waiting when the listing ends and the
    // pages must still be there.
    QCoro::Task<qint64> queuedBehind = store.perform(cachedBytes);
    EXPECT_EQ(runCoro(std::move(listing)).size(), std::size_t(noteCount));
    EXPECT_GT(runCoro(std::move(queuedBehind)), fullCache);

    EXPECT_EQ(runCoro(store.notes()).size(), std::size_t(noteCount));
    // This time the listing was awaited with nothing behind it, so the cache has to be below 64
    // KiB, a sixteenth of fullCache.
    EXPECT_LT(runCoro(store.perform(cachedBytes)), fullCache / 16);
}

TEST(LocalNoteStore, ReportsAnUnreadableLegacyOutbox)
{
    QTemporaryDir folder;
    QFile legacy(folder.filePath(QStringLiteral("note-outbox.json")));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    // Broken JSON, so reading the old file fails. The problem comes back as a text and not as an
    // exception.
    legacy.write("[{]");
    legacy.close();
    LocalNoteStore store(folder.path());
    const std::optional<QString> problem = runCoro(store.legacyOutboxProblem());
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->startsWith(u"The queued note changes of an earlier version could not be read"));
}

} // namespace
