#pragma once

// What the tests of moves and deletions share: the signed-in model against the stand-in,
// cloud recordings seeded there and listed by one listing cycle, their files on this
// computer, and a queued audio upload.

#include "library/LibraryModelTestSupport.h"

#include "notestore/LocalNoteStore.h"
#include "notestore/PendingAudioUpload.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/RecordingStoreTestSupport.h"

#include <QDir>
#include <QFile>

namespace LibraryDeletionTest {

using namespace LibraryModelTest;

inline const QDateTime lectureStart(QDate(2026, 9, 14), QTime(8, 0), QTimeZone::utc());

// An answer the stand-in holds back long enough for a second call to come in meanwhile.
inline StandInAnswer held(StandInAnswer answer)
{
    answer.delay = 400ms;
    return answer;
}

class DeletionTest : public LibraryModelTest
{
protected:
    // A finished cloud recording of user-1, filed where given.
    void seed(const QString &id, std::optional<QString> course = std::nullopt,
              std::optional<QString> notebook = std::nullopt)
    {
        RemoteRecording remote;
        remote.id = id;
        remote.createdAt = lectureStart.addSecs(60 * qint64(seeded++));
        remote.durationMs = 60000;
        remote.status = s("ended");
        remote.courseSpaceId = std::move(course);
        remote.notebookId = std::move(notebook);
        backend.onServerThread(
            [&](StandInServer &, StandInState &state) { state.recordings.seed(s("user-1"), remote); });
    }

    // The recording's metadata and audio files on this computer.
    static Recording onDisk(const QString &id)
    {
        Recording r = RecordingStoreTest::recording(id, lectureStart);
        r.ownerId = s("user-1");
        LocalRecordingStore::save(r);
        RecordingStoreTest::writeFile(audioPath(id), "audio of " + id.toUtf8());
        return r;
    }
    static QString audioPath(const QString &id)
    {
        return QDir(LocalRecordingStore::recordingsDirectory()).filePath(id + s(".m4a"));
    }
    static bool hasFiles(const QString &id)
    {
        return QFile::exists(audioPath(id)) || QFile::exists(LocalRecordingStore::metadataURL(id).toLocalFile());
    }

    void queueUpload(const QString &id)
    {
        (void)runCoro(noteStore->enqueueAudioUpload(id, s("user-1"), id + s(".m4a"), s("audio/mp4"), s("op-") + id));
    }
    [[nodiscard]] bool uploadQueued(const QString &id) const
    {
        return std::ranges::any_of(runCoro(noteStore->audioUploads(s("user-1"), 100)),
                                   [&](const PendingAudioUpload &row) { return row.recordingId == id; });
    }

    static void cycle(WorkbenchModel &m) { runCoro(m.recordings().reloadRecordings(false), 30s); }

    [[nodiscard]] const Recording *listed(const QString &id) const
    {
        for (const Recording &r : model->recordings().state().recordings.get())
            if (r.id == id)
                return &r;
        return nullptr;
    }
    [[nodiscard]] bool inTrash(const QString &id) const
    {
        return std::ranges::any_of(model->library().state().trashedRecordings.get(),
                                   [&](const Recording &r) { return r.id == id; });
    }
    [[nodiscard]] std::optional<RecordingDismissal::Reason> dismissal(const QString &id) const
    {
        const QHash<QString, RecordingDismissal> &all = model->recordings().state().recordingDismissals.get();
        return all.contains(id) ? std::optional(all.value(id).reason) : std::nullopt;
    }
    [[nodiscard]] std::optional<QString> banner() const { return model->account().banner().bannerError.get(); }

    int seeded = 0;
};

} // namespace LibraryDeletionTest
