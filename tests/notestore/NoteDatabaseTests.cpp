#include "NoteStoreTestSupport.h"
#include "support/FileModes.h"

#include "notestore/NoteStoreError.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace NoteStoreTest;

namespace {

// Replaces any earlier contents, which the legacy outbox tests rely on when they write the same
// path twice. The file is flushed and closed when `file` goes out of scope, so an engine opened
// afterwards reads all of it. A failed ASSERT_TRUE leaves only this helper, not the test that
// called it.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// Builds an outbox file with one complete snapshot per operation. The note ID is derived from the
// operation ID and the base revision is fixed at 2, so "op-a" becomes a change of note "n-op-a" on
// base 2. Tests use that 2 to tell an imported row from one queued directly.
QByteArray legacyMutations(const QStringList &operationIDs)
{
    QJsonArray array;
    for (const QString &operationID : operationIDs)
        array.append(NoteMutation::snapshot(operationID, QStringLiteral("n-") + operationID, 2,
                                            serverNote(QStringLiteral("n-") + operationID, 2))
                         .toJson(DateCoding::iso8601));
    return QJsonDocument(array).toJson();
}

using NoteDatabaseTest = EngineTest;

// The decision rests on the text of the location alone. Only an ending of exactly ".sqlite" names
// the file itself; "/tmp/a/db.sqlite3" does not end that way, so it counts as a folder and gets
// "/notes.sqlite" appended.
TEST(NoteDatabasePaths, LocationNamesTheFileOrItsFolder)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/tmp/a/notes.sqlite", "/tmp/a/notes.sqlite"},
        {"/tmp/a/other.sqlite", "/tmp/a/other.sqlite"},
        {"/tmp/a", "/tmp/a/notes.sqlite"},
        {"/tmp/a/db.SQLITE", "/tmp/a/db.SQLITE/notes.sqlite"}, // the extension test is case-sensitive
        {"/tmp/a/db.sqlite3", "/tmp/a/db.sqlite3/notes.sqlite"},
    };
    for (const auto &[location, path] : cases)
        EXPECT_EQ(NoteDatabase::databasePathFor(QString::fromUtf8(location)), QString::fromUtf8(path)) << location;
    // Only the ending is compared, since the leading folders depend on the platform and the user.
    EXPECT_TRUE(NoteDatabase::databasePathFor(NoteDatabase::defaultLocation()).endsWith(u"/Voxtide/notes.sqlite"));
}

TEST(NoteDatabasePaths, PullCursorKeys)
{
    // A missing scope and an empty one share the key without a suffix. In other scopes letters,
    // digits and the characters ":", "-", "_" and "." stay, and each other character becomes one
    // underscore: "a b/c" turns into "a_b_c". The accented letter gives a single underscore
    // although it takes two bytes in UTF-8, so the replacement works on characters, not bytes.
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {std::nullopt, "note_pull_cursor"},
        {QString(), "note_pull_cursor"},
        {QStringLiteral("guest"), "note_pull_cursor:guest"},
        {QStringLiteral("user:abc+x"), "note_pull_cursor:user:abc_x"},
        {QStringLiteral("user:a b/c"), "note_pull_cursor:user:a_b_c"},
        {QStringLiteral("user:A-z_0.9"), "note_pull_cursor:user:A-z_0.9"},
        {QStringLiteral("user:\u00e9"), "note_pull_cursor:user:_"},
    };
    for (const auto &[scope, key] : cases)
        EXPECT_EQ(NoteStoreEngine::pullCursorKey(scope), QString::fromUtf8(key));
}

TEST_F(NoteDatabaseTest, BuildingTouchesNoFileAndOpeningCreatesTheSchema)
{
    const QString nested = folder.filePath(QStringLiteral("a/b"));
    NoteStoreEngine fresh(nested);
    // Neither level of "a/b" exists yet. Looking for the outer folder proves that the constructor
    // did not even prepare the path.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("a"))));
    fresh.openIfNeeded();

    std::vector<std::pair<QString, QString>> schema;
    // The name filter drops SQLite's own entries, such as sqlite_sequence, which AUTOINCREMENT
    // brings along, and the automatic indexes behind UNIQUE and text primary keys. Ordering by
    // rowid returns the objects in the order they were created, so the expected list fixes that
    // order too.
    NoteDatabase::Query select = fresh.database().query(
        "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid");
    while (select.step())
        schema.emplace_back(*select.text(0), select.text(1).value_or(QString()));
    // SQLite stores the text of a CREATE statement with its line breaks and indentation, so even a
    // pure reformatting of the schema makes this comparison fail. A deliberate change of a table
    // has to be repeated here.
    const std::vector<std::pair<QString, QString>> expected = {
        {"notes", "CREATE TABLE notes (\n    id TEXT PRIMARY KEY,\n    revision INTEGER NOT NULL,\n    updated_at REAL NOT NULL,\n    deleted_at REAL,\n    payload BLOB NOT NULL\n)"},
        {"note_outbox", "CREATE TABLE note_outbox (\n    sequence INTEGER PRIMARY KEY AUTOINCREMENT,\n    operation_id TEXT NOT NULL UNIQUE,\n    note_id TEXT NOT NULL,\n    base_revision INTEGER NOT NULL,\n    payload BLOB NOT NULL,\n    queued_at REAL NOT NULL\n)"},
        {"note_outbox_note_sequence", "CREATE INDEX note_outbox_note_sequence ON note_outbox(note_id, sequence)"},
        {"sync_meta", "CREATE TABLE sync_meta (\n    key TEXT PRIMARY KEY,\n    value TEXT NOT NULL\n)"},
        {"note_conflicts", "CREATE TABLE note_conflicts (\n    id TEXT PRIMARY KEY,\n    operation_id TEXT NOT NULL UNIQUE,\n    note_id TEXT NOT NULL,\n    reason TEXT NOT NULL,\n    detected_at REAL NOT NULL,\n    local_payload BLOB NOT NULL,\n    remote_payload BLOB\n)"},
        {"note_conflicts_note", "CREATE INDEX note_conflicts_note ON note_conflicts(note_id, detected_at)"},
        {"note_revisions", "CREATE TABLE note_revisions (\n    id INTEGER PRIMARY KEY AUTOINCREMENT,\n    note_id TEXT NOT NULL,\n    revision INTEGER NOT NULL,\n    origin TEXT NOT NULL,\n    operation_id TEXT,\n    recorded_at REAL NOT NULL,\n    payload BLOB NOT NULL\n)"},
        {"note_revisions_note", "CREATE INDEX note_revisions_note ON note_revisions(note_id, id DESC)"},
        {"audio_upload_outbox", "CREATE TABLE audio_upload_outbox (\n    operation_id TEXT PRIMARY KEY,\n    recording_id TEXT NOT NULL,\n    owner_id TEXT NOT NULL,\n    file_name TEXT NOT NULL,\n    content_type TEXT NOT NULL,\n    queued_at REAL NOT NULL,\n    attempts INTEGER NOT NULL DEFAULT 0,\n    last_error TEXT\n)"},
        {"audio_upload_recording_owner", "CREATE UNIQUE INDEX audio_upload_recording_owner ON audio_upload_outbox(recording_id, owner_id)"},
    };
    // Must stop the test on a mismatch, because the loop below indexes `schema` by the size of
    // `expected`.
    ASSERT_EQ(schema.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(schema[i].first, expected[i].first);
        EXPECT_EQ(schema[i].second, expected[i].second) << expected[i].first.toStdString();
    }

    // Version 3 is the pivot of the version tests further down: a database marked 4 is refused,
    // one marked 2 is opened and raised to 3.
    NoteDatabase::Query version = fresh.database().query("PRAGMA user_version");
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.int64(0), 3);
    NoteDatabase::Query journal = fresh.database().query("PRAGMA journal_mode");
    ASSERT_TRUE(journal.step());
    EXPECT_EQ(journal.text(0), QStringLiteral("wal"));
}

TEST_F(NoteDatabaseTest, ReopeningKeepsTheDataAndTheVersion)
{
    const Note note = create();
    // The first engine is destroyed before the second reads, so the note has to come from the
    // file. The call to note() also opens the second database, which the version query below then
    // uses.
    engine.reset();
    NoteStoreEngine again(folder.path());
    EXPECT_EQ(again.note(note.id), note);
    NoteDatabase::Query version = again.database().query("PRAGMA user_version");
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.int64(0), 3);
}

// The files are private from the first byte whatever the umask, the companions of the
// write-ahead log included.
TEST(NoteDatabasePermissions, FolderAndFilesArePrivateUnderAnyUmask)
{
    // The masks err in both directions. With 0 nothing is stripped from a mode requested at
    // creation, while 0277 also takes the owner's write bit: 0600 would shrink to 0400 and a
    // folder's 0700 to 0500. Creating with the right mode is therefore not enough for the last
    // case; the modes must be set explicitly as well.
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077), mode_t(0277)}) {
        QTemporaryDir root;
        const QString location = root.filePath(QStringLiteral("Voxtide/notes"));
        {
            // Declared before the engine, the guard is destroyed after it, so the mask covers the
            // whole life of the connection. The temporary root is created outside its reach.
            ScopedUmask guard(mask);
            NoteStoreEngine engine(location);
            (void)engine.createNote(QStringLiteral("u1"), QStringLiteral("cs"), QStringLiteral("nb"), std::nullopt,
                                    std::nullopt);
            const QString database = engine.databasePath();
            EXPECT_EQ(modeOf(root.filePath(QStringLiteral("Voxtide"))), 0700u) << mask;
            EXPECT_EQ(modeOf(location), 0700u) << mask;
            // SQLite normally deletes the -wal and -shm files when the last connection closes, so
            // they have to be examined while the engine is alive and after it has written
            // something.
            for (const QString &path : {database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm")}) {
                ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
                EXPECT_EQ(modeOf(path), 0600u) << path.toStdString() << " umask " << mask;
            }
        }
    }
}

TEST(NoteDatabasePermissions, WiderModesAreNarrowedAgainAtOpening)
{
    QTemporaryDir root;
    NoteStoreEngine first(root.path());
    first.openIfNeeded();
    const QString database = first.databasePath();
    ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    // `first` still holds the database open here, so the narrowing has to work on files that
    // another connection is using.
    NoteStoreEngine second(root.path());
    second.openIfNeeded();
    EXPECT_EQ(modeOf(database), 0600u);
    EXPECT_EQ(modeOf(root.path()), 0700u);
}

TEST(NoteDatabaseOpening, AFolderThatCannotBeCreatedFailsEveryOperationUntilItCan)
{
    QTemporaryDir root;
    const QString blocker = root.filePath(QStringLiteral("blocker"));
    // A regular file where a parent folder is needed makes the creation fail whatever rights the
    // user running the tests has, which a folder without write permission would not guarantee.
    writeFile(blocker, "not a folder");
    NoteStoreEngine engine(blocker + QStringLiteral("/notes"));
    // The second round shows that a failed opening is not remembered as done: the engine tries
    // again, reports the same kind of error and still has no open connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const NoteStoreError error = storeError([&] { (void)engine.notes(); });
        EXPECT_EQ(error.kind(), NoteStoreError::Kind::invalidDatabase);
        EXPECT_TRUE(error.text().contains(blocker)) << error.text().toStdString();
        EXPECT_FALSE(engine.database().isOpen());
    }
    // Once the obstacle is gone the same engine object recovers on its next call; it need not be
    // rebuilt.
    ASSERT_TRUE(QFile::remove(blocker));
    EXPECT_TRUE(engine.notes().empty());
}

TEST(NoteDatabaseOpening, NoDataFolderIsAClearError)
{
    // The braces matter: with parentheses around QString() this line would declare a function
    // instead of an engine.
    NoteStoreEngine engine{QString()};
    EXPECT_EQ(storeError([&] { (void)engine.notes(); }).text(), QStringLiteral("No folder for the note database"));
}

// --- the schema version --------------------------------------------------------------

// A database at `path` as another build leaves it: schema `version`, a table of its
// own, and (when asked) changes still in the write-ahead log, as after that build crashed.
void writeDatabase(const QString &path, int version, bool writeAheadLog, bool keepLog)
{
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
    if (writeAheadLog) {
        // Has to come before the tables are written, so that those changes go through the log. The
        // mode is stored in the database file and is still in force when the engine opens it.
        ASSERT_EQ(sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const QByteArray sql = "CREATE TABLE future_notes(id TEXT); INSERT INTO future_notes VALUES('n1');"
                           "PRAGMA user_version="
        + QByteArray::number(version);
    ASSERT_EQ(sqlite3_exec(handle, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    if (keepLog) {
        // Closing the last connection normally copies the log into the database file and deletes
        // it. This switch suppresses that, so the -wal file stays behind with its changes, as
        // after a crash.
        ASSERT_EQ(sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_close(handle), SQLITE_OK);
}

// The bytes of the database file and of its log, absent for a missing file.
std::vector<std::optional<QByteArray>> databaseFiles(const QString &path)
{
    std::vector<std::optional<QByteArray>> contents;
    // Callers rely on the order: index 0 is the database, index 1 its log.
    for (const QString &file : {path, path + QStringLiteral("-wal")}) {
        QFile reader(file);
        // A missing file gives nullopt and an empty one an empty array, so a log that appears or
        // vanishes counts as a change even when it holds no bytes.
        contents.push_back(reader.open(QIODevice::ReadOnly) ? std::optional(reader.readAll()) : std::nullopt);
    }
    return contents;
}

// An older build must not take over what a newer one wrote: the newer database is
// refused with a clear error, at every attempt, and not a byte of it or its log changes.
TEST(NoteDatabaseOpening, ANewerDatabaseIsRefusedAndLeftAsItIs)
{
    struct Case
    {
        const char *name;
        bool writeAheadLog;
        // Has an effect only together with writeAheadLog, since a rollback journal leaves no -wal
        // file to keep.
        bool keepLog;
    };
    // In the first case the version number 4 itself is still in the log, so looking at the main
    // file alone would miss it. In the second it has been copied into the main file and the log is
    // gone; the third never had a log.
    const Case cases[] = {
        {"changes still in the log", true, true},
        {"log checkpointed", true, false},
        {"rollback journal", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString database = root.filePath(QStringLiteral("notes.sqlite"));
        writeDatabase(database, 4, c.writeAheadLog, c.keepLog);
        const std::vector<std::optional<QByteArray>> before = databaseFiles(database);
        // Confirms the setup: the log must hold bytes exactly when the case asks for it, otherwise
        // the first case would silently repeat the second.
        ASSERT_EQ(before[1].has_value() && !before[1]->isEmpty(), c.keepLog);

        {
            NoteStoreEngine engine(root.path());
            for (int attempt = 0; attempt < 2; ++attempt) {
                const NoteStoreError error = storeError([&] { (void)engine.notes(); });
                EXPECT_EQ(error.kind(), NoteStoreError::Kind::invalidDatabase);
                // The full sentence is compared, including the prefix that errorDescription() puts
                // before the error's own text and both numbers: the 4 found in the file and the 3
                // this build supports.
                EXPECT_EQ(error.errorDescription().toStdString(),
                          "The local note database failed: It was written by a newer version of Voxtide "
                          "(schema 4; this version reads up to 3); update Voxtide to open it");
                EXPECT_FALSE(engine.database().isOpen());
            }
        }
        // Compared only after the engine is destroyed, because closing a connection is a moment at
        // which SQLite may fold the log into the database file or delete it.
        EXPECT_TRUE(databaseFiles(database) == before);
    }
}

TEST(NoteDatabaseOpening, AnOlderDatabaseIsOpenedAndMarkedCurrent)
{
    QTemporaryDir root;
    writeDatabase(root.filePath(QStringLiteral("notes.sqlite")), 2, true, false);
    NoteStoreEngine engine(root.path());
    // The file holds nothing but the table future_notes, so an empty result instead of an error
    // shows that opening created the missing tables and tolerated the unknown one.
    EXPECT_TRUE(engine.notes().empty());
    NoteDatabase::Query version = engine.database().query("PRAGMA user_version");
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.int64(0), 3);
}

// --- the legacy outbox file --------------------------------------------------------

TEST_F(NoteDatabaseTest, LegacyOutboxIsImportedOnceAndKept)
{
    engine->openIfNeeded();
    // Queues "op-a" on base 9 while the legacy file will carry the same operation on base 2, so
    // the import meets a duplicate. The opening just before found no legacy file and therefore
    // left no marker, which keeps the import due for the next engine.
    engine->insertOutboxMutation(NoteMutation::snapshot(QStringLiteral("op-a"), QStringLiteral("n-op-a"), 9,
                                                        serverNote(QStringLiteral("n-op-a"), 9)),
                                 at(8));
    engine.reset();
    const QString file = folder.filePath(QStringLiteral("note-outbox.json"));
    const QByteArray contents = legacyMutations({QStringLiteral("op-a"), QStringLiteral("op-b")});
    writeFile(file, contents);

    engine = std::make_unique<NoteStoreEngine>(folder.path(), clock);
    const std::vector<PendingNoteMutation> rows = engine->pendingMutations(10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mutation.baseRevision, 9); // the queued row stays as it was
    EXPECT_EQ(rows[1].id(), QStringLiteral("op-b"));
    EXPECT_EQ(rows[1].mutation.baseRevision, 2);
    EXPECT_TRUE(rows[1].mutation.encodesCompleteSnapshot);
    // This marker, not the absence of the file, is what stops a second import; the file itself
    // stays in the folder.
    EXPECT_EQ(engine->database().meta(QStringLiteral("legacy_outbox_imported")), QStringLiteral("1"));
    EXPECT_FALSE(engine->legacyOutboxProblem());

    // Imported once: a later file with other mutations is not read again.
    engine.reset();
    writeFile(file, legacyMutations({QStringLiteral("op-c")}));
    engine = std::make_unique<NoteStoreEngine>(folder.path(), clock);
    // Still "op-a" and "op-b": had the file been read again, "op-c" would make it 3.
    EXPECT_EQ(engine->pendingMutationCount(), 2);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(NoteDatabaseTest, WithoutALegacyFileNoMarkerIsWritten)
{
    engine->openIfNeeded();
    // Leaving the marker out means that a legacy file which turns up later is still imported at
    // the next opening.
    EXPECT_FALSE(engine->database().meta(QStringLiteral("legacy_outbox_imported")));
}

// A legacy file that does not decode is kept, reported and not marked as imported, so
// its edits can still be recovered; once it reads, it is imported.
TEST_F(NoteDatabaseTest, UndecodableLegacyFileIsReportedAndTriedAgain)
{
    const QString file = folder.filePath(QStringLiteral("note-outbox.json"));
    // Three different ways to fail: valid JSON that is not an array, an array whose entry has a
    // number as its operation ID, and text that is not JSON at all.
    for (const QByteArray &bad : {QByteArray("{\"not\":\"an array\"}"), QByteArray("[{\"operationId\":1}]"),
                                  QByteArray("not json")}) {
        writeFile(file, bad);
        // A new engine each round, because the file is examined when the database opens. Building
        // it touches no file, and the assignment destroys the previous engine before the first
        // call below opens the new one.
        engine = std::make_unique<NoteStoreEngine>(folder.path(), clock);
        // A bad legacy file does not block the database: the outbox can be used and is simply
        // empty.
        EXPECT_EQ(engine->pendingMutationCount(), 0);
        EXPECT_FALSE(engine->database().meta(QStringLiteral("legacy_outbox_imported")));
        ASSERT_TRUE(engine->legacyOutboxProblem());
        EXPECT_TRUE(engine->legacyOutboxProblem()->startsWith(u"The queued note changes of an earlier version"));
        EXPECT_TRUE(QFile::exists(file));
    }
    writeFile(file, legacyMutations({QStringLiteral("op-x")}));
    engine = std::make_unique<NoteStoreEngine>(folder.path(), clock);
    EXPECT_EQ(engine->pendingMutationCount(), 1);
    EXPECT_EQ(engine->database().meta(QStringLiteral("legacy_outbox_imported")), QStringLiteral("1"));
    EXPECT_FALSE(engine->legacyOutboxProblem());
}

// A read error leaves the import for the next opening instead of marking it done and
// losing the queued edits.
TEST_F(NoteDatabaseTest, UnreadableLegacyFileIsTriedAgainNextOpening)
{
    const QString file = folder.filePath(QStringLiteral("note-outbox.json"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("note-outbox.json"))); // exists, but cannot be read as a file
    // The first call opens the database and so runs into the directory that stands in place of the
    // file.
    EXPECT_EQ(engine->pendingMutationCount(), 0);
    EXPECT_TRUE(engine->legacyOutboxProblem());
    EXPECT_FALSE(engine->database().meta(QStringLiteral("legacy_outbox_imported")));

    engine.reset();
    ASSERT_TRUE(QDir(folder.path()).rmdir(QStringLiteral("note-outbox.json")));
    writeFile(file, legacyMutations({QStringLiteral("op-1"), QStringLiteral("op-2")}));
    engine = std::make_unique<NoteStoreEngine>(folder.path(), clock);
    EXPECT_EQ(engine->pendingMutationCount(), 2);
}

// --- statements and transactions ---------------------------------------------------

TEST_F(NoteDatabaseTest, AFailedWriteLeavesTheDatabaseAsItWas)
{
    const Note first = create();
    // RAISE(ABORT) undoes only the statement that fired the trigger; earlier statements of the
    // same transaction would survive. The unchanged notes and outbox below therefore depend on the
    // engine rolling back the whole write.
    engine->database().execute("CREATE TRIGGER refuse BEFORE INSERT ON note_revisions "
                               "BEGIN SELECT RAISE(ABORT, 'revision refused'); END");
    const qint64 outboxBefore = engine->pendingMutationCount();

    const NoteStoreError created = storeError([&] { (void)create(); });
    // The trigger's message arrives unaltered as the error text, and the save below fails with an
    // equal error.
    EXPECT_EQ(created, NoteStoreError::invalidDatabase(QStringLiteral("revision refused")));
    EXPECT_EQ(storeError([&] { engine->save(withText(first, QStringLiteral("edited")), std::nullopt); }), created);

    // Compares the whole note, so it rules out both a second note and a half-saved "edited" text.
    EXPECT_EQ(engine->notes(), std::vector<Note>{first});
    EXPECT_EQ(engine->pendingMutationCount(), outboxBefore);
    // The connection stays open and usable after a failed statement.
    engine->database().execute("DROP TRIGGER refuse");
    (void)create();
    EXPECT_EQ(engine->notes().size(), 2u);
}

// A step that fails in the middle of reading rows is an error, never the end of the rows.
TEST_F(NoteDatabaseTest, AFailingStepIsNotTheEndOfTheRows)
{
    // Gives the reads below rows to work on. The loop index in the recording ID is needed because
    // a recording and owner pair is unique in the upload table.
    for (int i = 0; i < 3; ++i) {
        const Note note = create();
        engine->preserveConflict(engine->pendingMutations(note.id).front().id(), note.id, std::nullopt,
                                 NoteConflictReason::notFound);
        (void)engine->enqueueAudioUpload(QStringLiteral("r%1").arg(i), QStringLiteral("u1"), QStringLiteral("f"),
                                         QStringLiteral("audio/mp4"), QStringLiteral("a%1").arg(i));
    }
    engine->setPullCursor(QStringLiteral("5"), QStringLiteral("guest"));
    const QString someNote = engine->notes().front().id;

    // Each entry is a separate reading path that has to tell a failed step from the last row by
    // itself. A new read method belongs in this list.
    const std::vector<std::pair<const char *, std::function<void()>>> reads = {
        {"notes", [&] { (void)engine->notes(); }},
        {"trashed notes", [&] { (void)engine->trashedNotes(std::nullopt); }},
        {"outbox", [&] { (void)engine->pendingMutations(100); }},
        {"outbox of a note", [&] { (void)engine->pendingMutations(someNote); }},
        {"conflicts", [&] { (void)engine->conflicts(std::nullopt); }},
        {"revisions", [&] { (void)engine->revisions(someNote, std::nullopt); }},
        {"audio uploads", [&] { (void)engine->audioUploads(QStringLiteral("u1"), 100); }},
        {"pull cursor", [&] { (void)engine->pullCursor(QStringLiteral("guest")); }},
        {"count by owner", [&] { (void)engine->pendingMutationCount(QStringLiteral("u1")); }},
    };
    sqlite3 *handle = engine->database().handle();
    for (const auto &[name, read] : reads) {
        // Interrupt the statement at its very first opportunity.
        sqlite3_progress_handler(handle, 1, [](void *) { return 1; }, nullptr);
        const NoteStoreError error = storeError(read);
        EXPECT_EQ(error, NoteStoreError::invalidDatabase(QStringLiteral("interrupted"))) << name;
        // The handler belongs to the connection and would interrupt every later statement, so it
        // is removed before the same read is repeated. That repetition succeeding shows that the
        // interruption was the cause and that the connection survived it.
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        EXPECT_NO_THROW(read()) << name;
    }
}

} // namespace
