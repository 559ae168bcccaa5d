// Playback requests of the main window: playing a recording (downloading its audio first
// when it is missing), toggling, and the playability of a recording's audio format.
#include "recordingsmodel/RecordingsModel.h"

#include "foundation/RunOnPool.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "recordingsmodel/RecordingsHost.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchLog.h"

#include <QFileInfo>
#include <QFuture>
#include <QJsonObject>
#include <QPromise>
#include <QScopeGuard>

#include <QCoroFuture>

#include <algorithm>
#include <cmath>
#include <exception>

// One download of a recording's audio, shared by every play request of the recording made
// while it runs; `done` finishes once the outcome is set, however the download ended.
struct RecordingAudioDownloadJob
{
    enum class Outcome {
        stored,  // the audio is in `file`, and the recording names it
        dropped, // nothing was written: the recording left the library, or the model went
        failed,  // the request or the write failed with `failure`
    };
    Outcome outcome = Outcome::dropped;
    QUrl file;
    std::exception_ptr failure;
    QPromise<void> done;
};

namespace {

const QString unplayableAudioText = QStringLiteral("This recording can't be played on this device yet");
const QString playbackStartFailedText = QStringLiteral("Unable to start playback of this recording");

// The formats this computer's player does not open, by file extension in any case.
bool isUnplayableAudioExtension(const QString &extension)
{
    const QString lower = extension.toLower();
    return lower == u"webm" || lower == u"ogg" || lower == u"opus";
}

// How far a download has come, in whole hundredths so that a large file announces at most
// a hundred changes; none while its length is unknown.
std::optional<double> audioDownloadFraction(qint64 received, qint64 total)
{
    if (total <= 0 || received < 0)
        return std::nullopt;
    const double fraction = std::clamp(double(received) / double(total), 0.0, 1.0);
    return std::floor(fraction * 100.0) / 100.0;
}

bool isRegularFile(const QUrl &file)
{
    return QFileInfo(file.toLocalFile()).isFile();
}

// The length an answer announces for its body; none when it does not say.
std::optional<qint64> announcedLength(const HTTPResponse &head)
{
    const std::optional<QByteArray> header = head.header("Content-Length");
    if (!header)
        return std::nullopt;
    bool ok = false;
    const qint64 length = header->trimmed().toLongLong(&ok);
    return ok && length >= 0 ? std::optional<qint64>(length) : std::nullopt;
}

} // namespace

void RecordingsModel::setPendingPlayback(std::optional<QString> recordingID)
{
    m_state.pendingPlaybackDownloadProgress.set(std::nullopt);
    m_state.pendingPlaybackRecordingID.set(std::move(recordingID));
}

void RecordingsModel::playRecording(const Recording &recording, std::optional<qint64> fromMs)
{
    if (isRecordingDismissed(recording.id))
        return;
    // Any request still waiting for its audio is overtaken by this one.
    cancelPendingPlayback();
    const qint64 generation = m_books.playbackRequestGeneration;

    const QUrl file = LocalRecordingStore::audioFileURL(recording);
    if (isRegularFile(file)) {
        startLocalPlayback(recording, file, fromMs);
        return;
    }
    setPendingPlayback(recording.id);
    (void)downloadRecordingAudioThenPlay(recording, generation, fromMs);
}

void RecordingsModel::togglePlayback()
{
    if (m_playback.isPlaying()) {
        m_playback.pause();
        return;
    }
    // Playback is off while a live recording runs, stops or wraps up.
    if (m_host.isLiveRecordingBusy())
        return;
    if (!m_playback.play())
        m_workspace.bannerSink().report(playbackStartFailedText);
}

void RecordingsModel::cancelPendingPlayback()
{
    ++m_books.playbackRequestGeneration;
    setPendingPlayback(std::nullopt);
}

QCoro::Task<void> RecordingsModel::fetchRecordingAudio(Recording requested)
{
    if (m_workspace.isAnonymousWorkspace() || !m_workspace.apiClient().hasCredentials())
        co_return;
    // Audio written on this computer, a format already known, or a file already here.
    if (requested.localFileName || m_state.remoteAudioFileExtensions.get().contains(requested.id)
        || isRegularFile(LocalRecordingStore::audioFileURL(requested))) {
        co_return;
    }
    const ResumeGuard guard = m_workspace.guard(this);
    const QString id = requested.id;
    std::optional<QString> extension;
    try {
        const SessionAPIClient client = m_workspace.apiClient();
        QCoro::Task<std::optional<QString>> probe = client.probeRecordingAudioExtension(id);
        extension = co_await std::move(probe);
    } catch (const std::exception &error) {
        qCDebug(workbenchLog, "a recording's audio format could not be learnt: %s", error.what());
        co_return;
    }
    // Another account's answer never lands in this one's workspace.
    if (!guard.current() || !extension || extension->isEmpty())
        co_return;
    m_state.remoteAudioFileExtensions.modify([&](QHash<QString, QString> &extensions) {
        if (extensions.value(id) == *extension)
            return false;
        extensions.insert(id, *extension);
        return true;
    });
}

bool RecordingsModel::canPlayAudioFormat(const Recording &recording) const
{
    QString extension;
    const QHash<QString, QString> &remote = m_state.remoteAudioFileExtensions.get();
    if (const auto known = remote.constFind(recording.id); !recording.localFileName && known != remote.constEnd())
        extension = QFileInfo(recording.id + u'.' + *known).suffix();
    else
        extension = QFileInfo(LocalRecordingStore::audioFileURL(recording).toLocalFile()).suffix();
    return !isUnplayableAudioExtension(extension);
}

QCoro::Task<void> RecordingsModel::downloadRecordingAudioThenPlay(Recording requested, qint64 generation,
                                                                 std::optional<qint64> fromMs)
{
    const ResumeGuard guard = m_workspace.guard(this);
    const QString id = requested.id;
    std::shared_ptr<RecordingAudioDownloadJob> job = m_books.audioDownloads.value(id);
    if (!job) {
        job = std::make_shared<RecordingAudioDownloadJob>();
        job->done.start();
        m_books.audioDownloads.insert(id, job);
        (void)runRecordingAudioDownload(id, job);
    }
    QFuture<void> done = job->done.future();
    co_await done;
    // A newer request owns the pending marker; the file, when it came, is stored all the
    // same, and nothing is shown for this one.
    if (!guard.alive() || m_books.playbackRequestGeneration != generation)
        co_return;
    setPendingPlayback(std::nullopt);
    switch (job->outcome) {
    case RecordingAudioDownloadJob::Outcome::failed:
        m_workspace.bannerSink().reportFailure(job->failure, QStringLiteral("Unable to download recording: "));
        break;
    case RecordingAudioDownloadJob::Outcome::dropped:
        break;
    case RecordingAudioDownloadJob::Outcome::stored: {
        const Recording *current = recording(id);
        Recording played = current ? *current : requested;
        played.localFileName = job->file.fileName();
        startLocalPlayback(played, job->file, fromMs);
        break;
    }
    }
}

QCoro::Task<void> RecordingsModel::runRecordingAudioDownload(QString recordingID,
                                                            std::shared_ptr<RecordingAudioDownloadJob> job)
{
    const ResumeGuard guard = m_workspace.guard(this);
    // Whatever happens below, the requests waiting for this download go on.
    const auto ended = qScopeGuard([&] {
        if (guard.alive() && m_books.audioDownloads.value(recordingID) == job)
            m_books.audioDownloads.remove(recordingID);
        job->done.finish();
    });

    // The progress shown is that of the recording whose request waits.
    HTTPSession::DownloadProgress progress = [this, guard, recordingID](qint64 received, qint64 total) {
        if (guard.alive() && m_state.pendingPlaybackRecordingID.get() == recordingID)
            m_state.pendingPlaybackDownloadProgress.set(audioDownloadFraction(received, total));
    };
    // The audio goes to a hidden file of the recordings folder as it comes, never whole
    // into memory (a long recording is gigabytes), and takes its name once it has all come.
    std::shared_ptr<LocalRecordingStore::IncomingAudio> incoming;
    std::optional<QString> contentType;
    try {
        incoming = std::make_shared<LocalRecordingStore::IncomingAudio>();
        HTTPSession::BodySink sink{
            [incoming](const HTTPResponse &head) {
                if (const std::optional<qint64> length = announcedLength(head))
                    incoming->expect(*length);
            },
            [incoming](QByteArrayView bytes) { incoming->append(bytes); },
        };
        const SessionAPIClient client = m_workspace.apiClient();
        QCoro::Task<std::optional<QString>> request =
            client.downloadRecordingAudio(recordingID, std::move(sink), std::move(progress));
        contentType = co_await std::move(request);
    } catch (...) {
        job->outcome = RecordingAudioDownloadJob::Outcome::failed;
        job->failure = std::current_exception();
        co_return;
    }
    if (!guard.alive())
        co_return;
    // A recording that left the library, another account's, or the live session's own
    // (whose file the session writes) gets nothing.
    const std::vector<Recording> &listed = m_state.recordings.get();
    const bool stillListed = std::ranges::any_of(listed, [&](const Recording &r) { return r.id == recordingID; });
    if (!guard.current() || isRecordingDismissed(recordingID) || !stillListed
        || m_host.activeRecordingID() == recordingID) {
        co_return;
    }

    const QUrl file = LocalRecordingStore::audioFileURL(recordingID, contentType);
    try {
        // Flushing a long file to the disk takes a while: done on the pool.
        auto place = [incoming, file] { incoming->place(file); };
        QCoro::Task<void> placing = runOnPool(std::move(place));
        co_await std::move(placing);
    } catch (...) {
        job->outcome = RecordingAudioDownloadJob::Outcome::failed;
        job->failure = std::current_exception();
        co_return;
    }
    if (!guard.alive())
        co_return;
    job->outcome = RecordingAudioDownloadJob::Outcome::stored;
    job->file = file;

    // Only the file name is the download's to change: every other field of the copies the
    // model holds now (a rename, a move, a title made meanwhile) stays as it is.
    const QString fileName = file.fileName();
    stampRecordingChange(recordingID);
    m_state.recordings.modify([&](std::vector<Recording> &recordings) {
        const auto found = std::ranges::find_if(recordings, [&](const Recording &r) { return r.id == recordingID; });
        if (found == recordings.end() || found->localFileName == fileName)
            return false;
        found->localFileName = fileName;
        return true;
    });
    m_state.detailRecordings.modifyInPlace([&](QHash<QString, Recording> &detail) {
        const auto found = detail.find(recordingID);
        if (found == detail.end() || found->localFileName == fileName)
            return false;
        found->localFileName = fileName;
        return true;
    });
    QCoro::Task<void> saving =
        writeRecordingFields(recordingID, QJsonObject{{QStringLiteral("localFileName"), fileName}});
    co_await std::move(saving);
}

std::optional<Recording> RecordingsModel::recordingCopyToSave(const QString &recordingID) const
{
    const Recording *known = recording(recordingID);
    if (!known)
        return std::nullopt;
    Recording copy = recordingKeepingKnownOutline(*known);
    // A listed copy comes without its transcript; the detail page's may have one.
    if (copy.transcriptSegments.isEmpty()) {
        const QHash<QString, Recording> &detail = m_state.detailRecordings.get();
        if (const auto opened = detail.constFind(recordingID); opened != detail.constEnd())
            copy.transcriptSegments = opened->transcriptSegments;
    }
    return copy;
}

QCoro::Task<void> RecordingsModel::writeRecordingFields(QString recordingID, QJsonObject fields)
{
    // The running session writes its own recording's file.
    if (m_host.activeRecordingID() == recordingID)
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    try {
        // Patched rather than written whole from a copy here: the file keeps its transcript,
        // which the listed copies do not carry, and whatever else it holds.
        QCoro::Task<bool> patching = LocalRecordingStore::patchMetadataInBackground(
            recordingID, [fields](QJsonObject &metadata) {
                for (auto field = fields.begin(); field != fields.end(); ++field)
                    metadata.insert(field.key(), field.value());
            });
        if (co_await std::move(patching) || !guard.alive())
            co_return;
        // No file yet (a recording known from the listing only): the model's copy is written.
        if (std::optional<Recording> copy = recordingCopyToSave(recordingID)) {
            QCoro::Task<void> saving = LocalRecordingStore::saveInBackground(std::move(*copy));
            co_await std::move(saving);
        }
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "a recording's metadata file could not be written: %s", error.what());
    }
}

void RecordingsModel::startLocalPlayback(const Recording &played, const QUrl &file, std::optional<qint64> fromMs)
{
    if (m_host.isLiveRecordingBusy())
        return;
    if (isUnplayableAudioExtension(QFileInfo(file.toLocalFile()).suffix())) {
        m_workspace.bannerSink().report(unplayableAudioText);
        return;
    }
    try {
        m_playback.load(played.id, file);
    } catch (...) {
        m_workspace.bannerSink().reportFailure(std::current_exception(), QStringLiteral("Unable to play local recording: "));
        return;
    }
    if (m_playback.play(fromMs))
        m_state.selectedRecordingID.set(played.id);
    else
        m_workspace.bannerSink().report(playbackStartFailedText);
}

void RecordingsModel::stopPlayback()
{
    m_playback.stop();
}

void RecordingsModel::subscribeToPlayback()
{
    connect(&m_playback, &PlaybackController::changed, this, &RecordingsModel::mirrorPlayback);
    mirrorPlayback();
}

void RecordingsModel::mirrorPlayback()
{
    // The player announces every position step while it plays; only a change of the
    // playing flag or the recording is one here.
    const bool isPlaying = m_playback.isPlaying();
    const std::optional<QString> playingID = isPlaying ? m_playback.recordingID() : std::nullopt;
    if (m_state.isPlayingRecording.get() != isPlaying)
        m_state.isPlayingRecording.set(isPlaying);
    if (m_state.playingRecordingID.get() != playingID)
        m_state.playingRecordingID.set(playingID);
}
