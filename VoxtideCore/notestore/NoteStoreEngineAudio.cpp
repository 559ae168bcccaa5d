// The queue of recording audio files waiting for their cloud upload.
#include "notestore/NoteStoreEngine.h"

#include "notestore/NoteStoreError.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Both reads list the same columns in the order readRow() takes them.
//
// Uploads that failed less often come first, oldest first among equals: a recording
// whose upload keeps failing sinks below the ones queued after it instead of holding the
// head of every read (the drain reads a page at a time).
constexpr std::string_view kSelectUploadsOfOwner =
    "SELECT operation_id, recording_id, owner_id, file_name, content_type,\n"
    "       queued_at, attempts, last_error\n"
    "FROM audio_upload_outbox\n"
    "WHERE owner_id = ?\n"
    "ORDER BY attempts ASC, queued_at ASC, rowid ASC\n"
    "LIMIT ?";
constexpr std::string_view kSelectUploadOfRecording =
    "SELECT operation_id, recording_id, owner_id, file_name, content_type,\n"
    "       queued_at, attempts, last_error\n"
    "FROM audio_upload_outbox\n"
    "WHERE recording_id = ? AND owner_id = ?";

// The first `limit` user-perceived characters of `text`.
QString firstCharacters(const QString &text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (count < limit && finder.toNextBoundary() != -1)
        ++count;
    if (count < limit || finder.position() < 0)
        return text;
    return text.left(finder.position());
}

PendingAudioUpload readRow(NoteDatabase::Query &query)
{
    std::optional<QString> texts[5];
    for (int column = 0; column < 5; ++column) {
        texts[column] = query.text(column);
        if (!texts[column])
            throw NoteStoreError::invalidDatabase(QStringLiteral("An audio upload row is corrupt"));
    }
    return PendingAudioUpload{*texts[0], *texts[1], *texts[2], *texts[3], *texts[4],
                              query.date(5), query.int64(6), query.text(7)};
}

} // namespace

std::vector<PendingAudioUpload> NoteStoreEngine::loadAudioUploads(const QString &ownerID, int limit)
{
    NoteDatabase::Query select = m_database.query(kSelectUploadsOfOwner);
    select.bind(1, ownerID).bind(2, std::clamp(limit, 1, maximumAudioUploadPage));
    std::vector<PendingAudioUpload> uploads;
    // A failing step throws; only the end of the rows ends the read.
    while (select.step())
        uploads.push_back(readRow(select));
    return uploads;
}

std::vector<PendingAudioUpload> NoteStoreEngine::audioUploads(const QString &ownerID, int limit)
{
    openIfNeeded();
    return loadAudioUploads(ownerID, limit);
}

std::optional<PendingAudioUpload> NoteStoreEngine::readAudioUpload(const QString &recordingID, const QString &ownerID)
{
    NoteDatabase::Query select = m_database.query(kSelectUploadOfRecording);
    select.bind(1, recordingID).bind(2, ownerID);
    if (!select.step())
        return std::nullopt;
    return readRow(select);
}

PendingAudioUpload NoteStoreEngine::enqueueAudioUpload(const QString &recordingID, const QString &ownerID,
                                                       const QString &fileName, const QString &contentType,
                                                       const QString &operationID)
{
    openIfNeeded();
    m_database
        .query("INSERT INTO audio_upload_outbox(\n"
               "    operation_id, recording_id, owner_id, file_name, content_type,\n"
               "    queued_at, attempts, last_error\n"
               ") VALUES(?, ?, ?, ?, ?, ?, 0, NULL)\n"
               "ON CONFLICT(recording_id, owner_id) DO UPDATE SET\n"
               "    file_name = excluded.file_name,\n"
               "    content_type = excluded.content_type")
        .bind(1, operationID)
        .bind(2, recordingID)
        .bind(3, ownerID)
        .bind(4, fileName)
        .bind(5, contentType)
        .bindDate(6, now())
        .run();
    m_database.applyFilePermissions();
    // Read back by the pair itself, so an owner with many queued uploads still finds it.
    std::optional<PendingAudioUpload> row = readAudioUpload(recordingID, ownerID);
    if (!row)
        throw NoteStoreError::invalidDatabase(QStringLiteral("The audio upload could not be queued"));
    return std::move(*row);
}

void NoteStoreEngine::deleteAudioUpload(const QString &operationID)
{
    openIfNeeded();
    m_database.query("DELETE FROM audio_upload_outbox WHERE operation_id = ?").bind(1, operationID).run();
    m_database.applyFilePermissions();
}

void NoteStoreEngine::deleteAudioUploads(const QString &recordingID, const QString &ownerID)
{
    openIfNeeded();
    m_database.query("DELETE FROM audio_upload_outbox WHERE recording_id = ? AND owner_id = ?")
        .bind(1, recordingID)
        .bind(2, ownerID)
        .run();
    m_database.applyFilePermissions();
}

void NoteStoreEngine::recordAudioUploadFailure(const QString &operationID, const QString &error)
{
    openIfNeeded();
    m_database.query("UPDATE audio_upload_outbox SET attempts = attempts + 1, last_error = ? WHERE operation_id = ?")
        .bind(1, firstCharacters(error, maximumAudioUploadErrorLength))
        .bind(2, operationID)
        .run();
    m_database.applyFilePermissions();
}
