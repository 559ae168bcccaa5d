#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>

struct sqlite3;

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

// The connection to the note database file and the statement helpers every store
// operation goes through.
//
// Not thread-safe: it lives on the note store's writer thread and is touched only there.
// Statements are prepared once per connection and kept; each use binds, steps and resets.
// Every SQLite failure leaves here as NoteStoreError::invalidDatabase with SQLite's own
// message of the connection.
class NoteDatabase final
{
public:
    // `databasePath` is the file itself; its folder is created on opening.
    explicit NoteDatabase(QString databasePath);
    ~NoteDatabase();
    NoteDatabase(const NoteDatabase &) = delete;
    NoteDatabase &operator=(const NoteDatabase &) = delete;

    // A location ending in ".sqlite" (case-sensitive) is the database file; anything
    // else is a folder that holds "notes.sqlite".
    [[nodiscard]] static QString databasePathFor(const QString &location);
    // The product folder in the user's application data folder.
    [[nodiscard]] static QString defaultLocation();

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QString folderPath() const;
    [[nodiscard]] bool isOpen() const { return m_database != nullptr; }
    // The raw connection, for diagnostics and tests; null while closed.
    [[nodiscard]] sqlite3 *handle() const;

    // Creates the folder (0700) and the file (0600) when missing, opens the connection,
    // sets the busy timeout and the pragmas and creates the schema. A database of a newer
    // schema than this build's is refused, its files left as they were. On failure
    // nothing stays open. A no-op when already open.
    void open();
    // Finalises every statement and closes the connection.
    void close();

    // One use of a prepared statement: bind (parameters from 1), step, read columns
    // (from 0). The statement is reset and its bindings cleared when the use ends.
    class Query final
    {
    public:
        Query(NoteDatabase &database, SQLite::Statement &statement);
        ~Query();
        Query(const Query &) = delete;
        Query &operator=(const Query &) = delete;

        Query &bind(int index, const QString &text);
        Query &bind(int index, const std::optional<QString> &text); // NULL when absent
        Query &bind(int index, qint64 value);
        Query &bind(int index, int value);
        Query &bind(int index, double value);
        Query &bindDate(int index, const QDateTime &date); // seconds since 1970
        Query &bindBlob(int index, const QByteArray &bytes); // empty bytes bind an empty BLOB, not NULL
        Query &bindNull(int index);

        // true: a row is ready; false: the rows are done. Any other result is an error,
        // never taken for the end of the rows.
        [[nodiscard]] bool step();
        // One step that must finish the statement.
        void run();

        [[nodiscard]] bool isNull(int column) const;
        [[nodiscard]] qint64 int64(int column) const;
        [[nodiscard]] double real(int column) const;
        [[nodiscard]] QDateTime date(int column) const;
        // NULL gives nullopt; ill-formed UTF-8 is replaced, not refused.
        [[nodiscard]] std::optional<QString> text(int column) const;
        // NULL gives nullopt; a zero-length value gives empty bytes.
        [[nodiscard]] std::optional<QByteArray> blob(int column) const;

    private:
        NoteDatabase &m_database;
        SQLite::Statement &m_statement;
    };

    // `sql` must be a literal or otherwise outlive the connection: it keys the cache.
    [[nodiscard]] Query query(std::string_view sql);

    // Runs SQL text without results (pragmas, schema).
    void execute(const char *sql);

    // BEGIN IMMEDIATE, the body, COMMIT; on any failure ROLLBACK (whose own failure is
    // ignored) and the first error rethrown. A result of the body is returned only after
    // the commit succeeded.
    template <typename Body>
    auto transaction(Body &&body) -> std::invoke_result_t<Body &>
    {
        query("BEGIN IMMEDIATE").run();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body &>>) {
                body();
                query("COMMIT").run();
            } else {
                auto result = body();
                query("COMMIT").run();
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

    void setMeta(const QString &key, const QString &value);
    [[nodiscard]] std::optional<QString> meta(const QString &key);

    // 0600 for the database file and its "-wal" and "-shm" companions when they exist.
    // SQLite makes the companions with the database file's mode and keeps them while the
    // connection is open, so a file found private stays private until the connection
    // closes: each is checked once per connection, not with three path look-ups on every
    // write.
    void applyFilePermissions();

    // The bytes the connection's page cache holds; 0 while closed.
    [[nodiscard]] qint64 cachedPageBytes() const;
    // Frees the cached pages no statement holds; the next read takes them from the file
    // again (from the system's file cache, as a rule). Between operations, none is held.
    void releaseCachedPages();

    // The connection's current message, or "SQLite is not open".
    [[nodiscard]] QString lastErrorMessage() const;
    [[noreturn]] void fail() const;

private:
    void rollbackQuietly() noexcept;
    void openConnection();
    void refuseNewerSchema(bool hadWriteAheadLog);

    QString m_path;
    // The database file and its "-wal" and "-shm" companions, encoded for the file
    // system once.
    std::array<QByteArray, 3> m_encodedFiles;
    // Which of them this connection has found or made private.
    std::array<bool, 3> m_filesPrivate{};
    std::unique_ptr<SQLite::Database> m_database;
    // Declared after the connection so that they are finalised before it closes.
    std::unordered_map<std::string_view, std::unique_ptr<SQLite::Statement>> m_statements;
};

// Date columns hold seconds since 1970-01-01 UTC.
[[nodiscard]] double unixSeconds(const QDateTime &date);
[[nodiscard]] QDateTime fromUnixSeconds(double seconds);
