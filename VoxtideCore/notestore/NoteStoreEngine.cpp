/*
 * Opens the note database on first use, brings in an older JSON outbox, and supplies the time,
 * ids, payload coding and cursor keys used by the engine. Opening runs in a fixed order: database,
 * legacy import, file permissions. A legacy file that cannot be read or decoded is only noted in
 * `m_legacyOutboxProblem` and the store still opens, while an exception closes the database again
 * and reaches the caller.
 */
#include "notestore/NoteStoreEngine.h"

#include "foundation/JsonCoding.h"
#include "notestore/NotePayload.h"
#include "notestore/NoteStoreError.h"
#include "notestore/NoteStoreLog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace {

const QString kLegacyOutboxFileName = QStringLiteral("note-outbox.json");
const QString kLegacyOutboxImportedKey = QStringLiteral("legacy_outbox_imported");

QJsonValue parsePayload(const QByteArray &payload, const char *what)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    // A well-formed array parses without an error, so the object check is needed as well: `[]` is
    // refused just as broken text is.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw DecodingError(std::string("a stored ") + what + " is not a JSON object");
    return document.object();
}

} // namespace

NoteStoreEngine::NoteStoreEngine(const QString &location, Clock clock)
    : m_database(location.isEmpty() ? QString() : NoteDatabase::databasePathFor(location))
    , m_clock(std::move(clock))
{
}

NoteStoreEngine::~NoteStoreEngine() = default;

QDateTime NoteStoreEngine::now() const
{
    return m_clock ? m_clock().toUTC() : QDateTime::currentDateTimeUtc();
}

QString NoteStoreEngine::newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray NoteStoreEngine::encode(const Note &note)
{
    return NotePayload::encode(note);
}

QByteArray NoteStoreEngine::encode(const NoteMutation &mutation)
{
    return NotePayload::encode(mutation);
}

Note NoteStoreEngine::decodeNote(const QByteArray &payload)
{
    // Stored payloads hold their dates as reference seconds, unlike the legacy outbox file, which
    // is read as ISO 8601.
    return Note::fromJson(parsePayload(payload, "note"), DateCoding::referenceSeconds);
}

NoteMutation NoteStoreEngine::decodeMutation(const QByteArray &payload)
{
    return NoteMutation::fromJson(parsePayload(payload, "note mutation"), DateCoding::referenceSeconds);
}

// --- opening ---------------------------------------------------------------------

void NoteStoreEngine::openIfNeeded()
{
    if (m_database.isOpen())
        return;
    m_database.open();
    try {
        importLegacyOutbox();
        m_database.applyFilePermissions();
    } catch (...) {
        // Left open, the database would make the next call return at the check above and skip the
        // import and the permissions.
        m_database.close();
        throw;
    }
}

void NoteStoreEngine::importLegacyOutbox()
{
    const QString path = QDir(m_database.folderPath()).filePath(kLegacyOutboxFileName);
    if (!QFile::exists(path))
        return;
    if (m_database.meta(kLegacyOutboxImportedKey))
        return;

    // The file is never changed or deleted, and it is marked as imported only once its
    // mutations are in the outbox: a file that cannot be read now is tried again at the
    // next opening, and one that does not decode stays for someone to recover.
    QFile file(path);
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly))
        contents = file.readAll();
    // A read that fails midway still hands back the bytes it got, so the error state is checked
    // before anything is parsed.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        m_legacyOutboxProblem = QStringLiteral("The queued note changes of an earlier version could not be read: ")
            + file.errorString();
        qCWarning(noteStoreLog) << "legacy note outbox not readable; will retry at the next opening";
        return;
    }

    std::vector<NoteMutation> mutations;
    try {
        // The whole array is decoded before the first insert, so one bad entry means that none are
        // imported.
        const QJsonValue root = Json::parse(contents);
        mutations = Json::elements(Json::requireArray(root, "legacy note outbox"), [](const QJsonValue &value) {
            return NoteMutation::fromJson(value, DateCoding::iso8601);
        });
    } catch (const DecodingError &error) {
        m_legacyOutboxProblem = QStringLiteral("The queued note changes of an earlier version could not be read: ")
            + QString::fromUtf8(error.what());
        qCWarning(noteStoreLog) << "legacy note outbox does not decode; kept in place and not imported";
        return;
    }

    // Rows and marker share one transaction, so a failure cannot leave mutations queued without
    // the marker, which would import them again. Entries are queued in file order with the current
    // time; an empty array still sets the marker.
    m_database.transaction([&] {
        for (const NoteMutation &mutation : mutations)
            insertOutboxMutation(mutation, now());
        m_database.setMeta(kLegacyOutboxImportedKey, QStringLiteral("1"));
    });
    m_legacyOutboxProblem.reset();
}

QString NoteStoreEngine::pullCursorKey(const std::optional<QString> &scope)
{
    if (!scope || scope->isEmpty())
        return QStringLiteral("note_pull_cursor");
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.:-]"));
    QString safe = *scope;
    // Each character outside the set becomes one underscore: "team/7 a" gives
    // "note_pull_cursor:team_7_a".
    safe.replace(unsafe, QStringLiteral("_"));
    return QStringLiteral("note_pull_cursor:") + safe;
}

std::optional<QString> NoteStoreEngine::storedPullCursor(const std::optional<QString> &scope)
{
    // Reads without opening the database, so the caller must have done that already.
    return m_database.meta(pullCursorKey(scope));
}
