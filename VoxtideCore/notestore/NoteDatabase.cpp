#include "notestore/NoteDatabase.h"

#include "foundation/PrivateFiles.h"
#include "notestore/NoteStoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long SQLite keeps retrying a lock held by another connection before the call fails as busy.
constexpr int kBusyTimeoutMs = 5000;
constexpr mode_t kFileMode = 0600;

// The schema version this build writes and reads. A database marked with a newer one
// belongs to a newer build and is never opened for writing.
constexpr qint64 kSchemaVersion = 3;

// The schema, statement by statement, in the order it is created. Every statement is
// IF NOT EXISTS: an existing database keeps what it has, and nothing migrates.
constexpr const char *kSchema[] = {
    "CREATE TABLE IF NOT EXISTS notes (\n"
    "    id TEXT PRIMARY KEY,\n"
    "    revision INTEGER NOT NULL,\n"
    "    updated_at REAL NOT NULL,\n"
    "    deleted_at REAL,\n"
    "    payload BLOB NOT NULL\n"
    ")",
    "CREATE TABLE IF NOT EXISTS note_outbox (\n"
    "    sequence INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    operation_id TEXT NOT NULL UNIQUE,\n"
    "    note_id TEXT NOT NULL,\n"
    "    base_revision INTEGER NOT NULL,\n"
    "    payload BLOB NOT NULL,\n"
    "    queued_at REAL NOT NULL\n"
    ")",
    "CREATE INDEX IF NOT EXISTS note_outbox_note_sequence ON note_outbox(note_id, sequence)",
    "CREATE TABLE IF NOT EXISTS sync_meta (\n"
    "    key TEXT PRIMARY KEY,\n"
    "    value TEXT NOT NULL\n"
    ")",
    "CREATE TABLE IF NOT EXISTS note_conflicts (\n"
    "    id TEXT PRIMARY KEY,\n"
    "    operation_id TEXT NOT NULL UNIQUE,\n"
    "    note_id TEXT NOT NULL,\n"
    "    reason TEXT NOT NULL,\n"
    "    detected_at REAL NOT NULL,\n"
    "    local_payload BLOB NOT NULL,\n"
    "    remote_payload BLOB\n"
    ")",
    "CREATE INDEX IF NOT EXISTS note_conflicts_note ON note_conflicts(note_id, detected_at)",
    "CREATE TABLE IF NOT EXISTS note_revisions (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    note_id TEXT NOT NULL,\n"
    "    revision INTEGER NOT NULL,\n"
    "    origin TEXT NOT NULL,\n"
    "    operation_id TEXT,\n"
    "    recorded_at REAL NOT NULL,\n"
    "    payload BLOB NOT NULL\n"
    ")",
    "CREATE INDEX IF NOT EXISTS note_revisions_note ON note_revisions(note_id, id DESC)",
    "CREATE TABLE IF NOT EXISTS audio_upload_outbox (\n"
    "    operation_id TEXT PRIMARY KEY,\n"
    "    recording_id TEXT NOT NULL,\n"
    "    owner_id TEXT NOT NULL,\n"
    "    file_name TEXT NOT NULL,\n"
    "    content_type TEXT NOT NULL,\n"
    "    queued_at REAL NOT NULL,\n"
    "    attempts INTEGER NOT NULL DEFAULT 0,\n"
    "    last_error TEXT\n"
    ")",
    "CREATE UNIQUE INDEX IF NOT EXISTS audio_upload_recording_owner ON audio_upload_outbox(recording_id, owner_id)",
};

// Apart from the WAL mode, which the file remembers, these settings belong to the connection and
// must be applied at each opening. They run outside a transaction, where SQLite would refuse to
// switch to WAL and would ignore foreign_keys. FULL syncs the log at every commit; secure_delete
// overwrites deleted content with zeros.
constexpr const char *kPragmas[] = {
    "PRAGMA journal_mode=WAL",
    "PRAGMA synchronous=FULL",
    "PRAGMA foreign_keys=ON",
    "PRAGMA secure_delete=ON",
};

// Takes the error number as an argument because errno may change while the message is being built.
[[noreturn]] void failFileSystem(const char *action, const QString &path, int error)
{
    throw NoteStoreError::invalidDatabase(QStringLiteral("%1 %2: %3")
                                              .arg(QLatin1StringView(action), path,
                                                   QString::fromLocal8Bit(std::strerror(error))));
}

// The folder holds only the database: it is made private even when it was there before.
void makeDatabaseFolder(const QString &folder)
{
    // Translates the exception so that callers of open() see a folder failure as the same error
    // type as a database failure.
    try {
        PrivateFiles::makePrivateFolder(folder);
    } catch (const std::system_error &error) {
        throw NoteStoreError::invalidDatabase(QString::fromStdString(error.what()));
    }
}

// Creates the database file with mode 0600 before SQLite sees it. SQLite then gives its
// "-wal" and "-shm" files the mode of the database file, whatever the umask.
void makePrivateFile(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // O_EXCL makes checking and creating one step, so a descriptor is returned only for a file
    // created by this very call.
    const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        // A file that is already there keeps its mode at this point; applyFilePermissions() is
        // what tightens it.
        if (errno == EEXIST)
            return;
        failFileSystem("Cannot create", path, errno);
    }
    // The umask can strip bits from the mode given to open: with 0277 the new file would get 0400.
    // Setting the mode on the descriptor brings back exactly 0600.
    const bool modeSet = ::fchmod(fd, kFileMode) == 0;
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!modeSet)
        failFileSystem("Cannot set the permissions of", path, error);
}

} // namespace

double unixSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime fromUnixSeconds(double seconds)
{
    // Rounding an infinity or NaN to an integer has no defined result, so such a value reads as
    // the epoch.
    if (!std::isfinite(seconds))
        return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // Rounds instead of truncating, because the product can land just below the whole millisecond:
    // 1000.9999 must give back 1001, not 1000.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

// The file names are built from m_path, since the parameter has been moved from by then. Their
// order is fixed: open() takes index 1 for the write-ahead log.
NoteDatabase::NoteDatabase(QString databasePath)
    : m_path(std::move(databasePath))
    , m_encodedFiles{QFile::encodeName(m_path), QFile::encodeName(m_path + QStringLiteral("-wal")),
                     QFile::encodeName(m_path + QStringLiteral("-shm"))}
{
}

NoteDatabase::~NoteDatabase()
{
    close();
}

QString NoteDatabase::databasePathFor(const QString &location)
{
    // "/data/a.sqlite" comes back unchanged, while "/data/a" becomes "/data/a/notes.sqlite".
    if (QFileInfo(location).suffix() == u"sqlite")
        return location;
    return QDir(location).filePath(QStringLiteral("notes.sqlite"));
}

QString NoteDatabase::defaultLocation()
{
    const QString applicationData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without a data folder (no HOME) the store would land in the working directory;
    // fail at the first operation instead.
    if (applicationData.isEmpty())
        return QString();
    return QDir(applicationData).filePath(QStringLiteral("Voxtide"));
}

qint64 NoteDatabase::cachedPageBytes() const
{
    if (!m_database)
        return 0;
    int current = 0;
    int highest = 0;
    if (sqlite3_db_status(m_database->getHandle(), SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0) != SQLITE_OK)
        return 0;
    return current;
}

void NoteDatabase::releaseCachedPages()
{
    if (m_database)
        (void)sqlite3_db_release_memory(m_database->getHandle());
}

QString NoteDatabase::folderPath() const
{
    return QFileInfo(m_path).absolutePath();
}

void NoteDatabase::open()
{
    if (m_database)
        return;
    // An empty location that went through databasePathFor() arrives as a relative path, not an
    // empty one, so the test for an absolute path is the one that catches it.
    if (m_path.isEmpty() || !QFileInfo(m_path).isAbsolute())
        throw NoteStoreError::invalidDatabase(QStringLiteral("No folder for the note database"));
    makeDatabaseFolder(folderPath());
    makePrivateFile(m_path);
    // Has to be asked before connecting, because SQLite may create the log itself as soon as it
    // reads the database.
    const bool hadWriteAheadLog = ::access(m_encodedFiles[1].constData(), F_OK) == 0;
    openConnection();
    // From here on a connection exists. If a failure left it in place, the next open() would
    // return early and operations would run on a half-prepared database.
    try {
        refuseNewerSchema(hadWriteAheadLog);
        for (const char *pragma : kPragmas)
            execute(pragma);
        for (const char *statement : kSchema)
            execute(statement);
        execute(QByteArray("PRAGMA user_version=" + QByteArray::number(kSchemaVersion)).constData());
    } catch (...) {
        close();
        throw;
    }
}

// Nothing is written before this check: an older build that took over a newer build's
// database would lose what the newer one keeps there. Reading writes nothing, but closing
// would checkpoint a write-ahead log into the database file and remove it, so a log that
// was there before is left as it is; one that SQLite made for this read is empty and goes
// with the connection.
void NoteDatabase::refuseNewerSchema(bool hadWriteAheadLog)
{
    qint64 version = 0;
    {
        Query read = query("PRAGMA user_version");
        if (read.step())
            version = read.int64(0);
    }
    if (version <= kSchemaVersion)
        return;
    if (hadWriteAheadLog)
        sqlite3_db_config(m_database->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    throw NoteStoreError::invalidDatabase(
        QStringLiteral("It was written by a newer version of Voxtide (schema %1; this version reads up to %2); "
                       "update Voxtide to open it")
            .arg(version)
            .arg(kSchemaVersion));
}

void NoteDatabase::openConnection()
{
    try {
        m_database = std::make_unique<SQLite::Database>(
            QFile::encodeName(m_path).toStdString(),
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, kBusyTimeoutMs);
    } catch (const SQLite::Exception &error) {
        m_database.reset();
        // The message comes from the exception, as there is no connection left for fail() to ask.
        throw NoteStoreError::invalidDatabase(QString::fromUtf8(error.what()));
    }
}

void NoteDatabase::close()
{
    // Statements go first because SQLite does not fully close a connection that still has some. No
    // Query may be alive here: it refers to a statement owned by this map.
    m_statements.clear();
    m_database.reset();
    // SQLite may remove the companion files on closing, and the next connection's new ones need
    // their own check.
    m_filesPrivate = {};
}

sqlite3 *NoteDatabase::handle() const
{
    return m_database ? m_database->getHandle() : nullptr;
}

QString NoteDatabase::lastErrorMessage() const
{
    if (!m_database)
        return QStringLiteral("SQLite is not open");
    return QString::fromUtf8(sqlite3_errmsg(m_database->getHandle()));
}

// Call it straight after the failing SQLite call: a later call on the same connection can replace
// the message.
void NoteDatabase::fail() const
{
    throw NoteStoreError::invalidDatabase(lastErrorMessage());
}

void NoteDatabase::execute(const char *sql)
{
    if (!m_database)
        fail();
    if (sqlite3_exec(m_database->getHandle(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
}

NoteDatabase::Query NoteDatabase::query(std::string_view sql)
{
    if (!m_database)
        fail();
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        std::unique_ptr<SQLite::Statement> statement;
        try {
            statement = std::make_unique<SQLite::Statement>(*m_database, std::string(sql));
        } catch (const SQLite::Exception &) {
            // Nothing has been cached yet, so the next use of this SQL tries to prepare it again.
            fail();
        }
        found = m_statements.emplace(sql, std::move(statement)).first;
    }
    // Two live Query objects with the same SQL would share one statement, and the end of either
    // would reset the other. Finish one use before starting the next.
    return Query(*this, *found->second);
}

// SQLite rolls back by itself after some errors, such as a full disk, and ROLLBACK then fails for
// want of a transaction. Swallowing that lets transaction() rethrow the first error.
void NoteDatabase::rollbackQuietly() noexcept
{
    try {
        query("ROLLBACK").run();
    } catch (...) {
    }
}

void NoteDatabase::setMeta(const QString &key, const QString &value)
{
    query("INSERT INTO sync_meta(key, value) VALUES(?, ?)\n"
          "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .bind(1, key)
        .bind(2, value)
        .run();
}

std::optional<QString> NoteDatabase::meta(const QString &key)
{
    Query select = query("SELECT value FROM sync_meta WHERE key = ?");
    select.bind(1, key);
    if (!select.step())
        return std::nullopt;
    return select.text(0);
}

void NoteDatabase::applyFilePermissions()
{
    for (std::size_t index = 0; index < m_encodedFiles.size(); ++index) {
        if (m_filesPrivate[index])
            continue;
        const QByteArray &encoded = m_encodedFiles[index];
        struct stat status{};
        if (::lstat(encoded.constData(), &status) != 0) {
            const int error = errno;
            // A companion that does not exist yet is no error. Its flag stays false, so the next
            // call looks again.
            if (error == ENOENT)
                continue;
            failFileSystem("Cannot read the permissions of", QFile::decodeName(encoded), error);
        }
        // The mask drops the file type: 0100644 becomes 0644 and is changed, 0100600 becomes 0600
        // and needs no chmod.
        if ((status.st_mode & 07777) != kFileMode && ::chmod(encoded.constData(), kFileMode) != 0) {
            const int error = errno;
            failFileSystem("Cannot set the permissions of", QFile::decodeName(encoded), error);
        }
        m_filesPrivate[index] = true;
    }
}

// --- Query ----------------------------------------------------------------------

NoteDatabase::Query::Query(NoteDatabase &database, SQLite::Statement &statement)
    : m_database(database)
    , m_statement(statement)
{
}

NoteDatabase::Query::~Query()
{
    // Resetting also ends the statement's read of the database, so no snapshot stays open.
    m_statement.tryReset();
    // Cleared so that a parameter the next use forgets to bind is NULL and not the previous value.
    // An exception escaping a destructor would end the program, hence the empty handler.
    try {
        m_statement.clearBindings();
    } catch (const SQLite::Exception &) {
    }
}

namespace {

template <typename Bind>
void guarded(NoteDatabase &database, Bind bind)
{
    try {
        bind();
    } catch (const SQLite::Exception &) {
        database.fail();
    }
}

} // namespace

NoteDatabase::Query &NoteDatabase::Query::bind(int index, const QString &text)
{
    guarded(m_database, [&] { m_statement.bind(index, text.toStdString()); });
    return *this;
}

NoteDatabase::Query &NoteDatabase::Query::bind(int index, const std::optional<QString> &text)
{
    // The dereferenced value is a plain QString, so this picks the text overload and does not call
    // itself.
    return text ? bind(index, *text) : bindNull(index);
}

NoteDatabase::Query &NoteDatabase::Query::bind(int index, qint64 value)
{
    // qint64 is long long, while int64_t is long on common 64-bit Linux; the cast selects the
    // library's 64-bit overload without ambiguity.
    guarded(m_database, [&] { m_statement.bind(index, int64_t(value)); });
    return *this;
}

NoteDatabase::Query &NoteDatabase::Query::bind(int index, int value)
{
    guarded(m_database, [&] { m_statement.bind(index, int32_t(value)); });
    return *this;
}

NoteDatabase::Query &NoteDatabase::Query::bind(int index, double value)
{
    guarded(m_database, [&] { m_statement.bind(index, value); });
    return *this;
}

NoteDatabase::Query &NoteDatabase::Query::bindDate(int index, const QDateTime &date)
{
    return bind(index, unixSeconds(date));
}

NoteDatabase::Query &NoteDatabase::Query::bindBlob(int index, const QByteArray &bytes)
{
    // The length is passed on as an int. Unchecked, 4294967297 bytes would be narrowed to 1 and a
    // truncated payload stored.
    if (bytes.size() > std::numeric_limits<int>::max())
        throw NoteStoreError::invalidDatabase(QStringLiteral("A payload is too large to store"));
    // constData() is never null, so an empty buffer binds a zero-length BLOB, not NULL.
    guarded(m_database, [&] { m_statement.bind(index, static_cast<const void *>(bytes.constData()), int(bytes.size())); });
    return *this;
}

NoteDatabase::Query &NoteDatabase::Query::bindNull(int index)
{
    guarded(m_database, [&] { m_statement.bind(index); });
    return *this;
}

bool NoteDatabase::Query::step()
{
    const int result = m_statement.tryExecuteStep();
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    m_database.fail();
}

void NoteDatabase::Query::run()
{
    // A returned row counts as a failure too, so use this only for statements that yield none.
    if (m_statement.tryExecuteStep() != SQLITE_DONE)
        m_database.fail();
}

bool NoteDatabase::Query::isNull(int column) const
{
    return m_statement.getColumn(column).isNull();
}

qint64 NoteDatabase::Query::int64(int column) const
{
    return m_statement.getColumn(column).getInt64();
}

double NoteDatabase::Query::real(int column) const
{
    return m_statement.getColumn(column).getDouble();
}

QDateTime NoteDatabase::Query::date(int column) const
{
    // A NULL column reads as 0.0 and would turn into 1970, so check isNull() first on nullable
    // columns such as deleted_at.
    return fromUnixSeconds(real(column));
}

std::optional<QString> NoteDatabase::Query::text(int column) const
{
    const SQLite::Column value = m_statement.getColumn(column);
    if (value.isNull())
        return std::nullopt;
    // The text is fetched before its length, because fetching may convert the value to UTF-8 and
    // the length must count the converted bytes. The nullptr default keeps a failed read
    // distinguishable from empty text.
    const char *bytes = value.getText(nullptr);
    const int length = value.getBytes();
    if (!bytes)
        return length == 0 ? std::optional<QString>(QString()) : std::nullopt;
    // Copies the bytes, which SQLite keeps only until the next step or reset. The explicit length
    // preserves embedded zero characters.
    return QString::fromUtf8(bytes, length);
}

std::optional<QByteArray> NoteDatabase::Query::blob(int column) const
{
    const SQLite::Column value = m_statement.getColumn(column);
    if (value.isNull())
        return std::nullopt;
    const void *bytes = value.getBlob();
    const int length = value.getBytes();
    // SQLite returns a null pointer for a zero-length BLOB as well, so the length has to be tested
    // before the pointer.
    if (length <= 0)
        return QByteArray();
    // No pointer for a non-empty value: SQLite ran out of memory reading it.
    if (!bytes)
        return std::nullopt;
    return QByteArray(static_cast<const char *>(bytes), length);
}
