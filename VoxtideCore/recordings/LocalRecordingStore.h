#pragma once

#include "model/Recording.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Where recordings live on this computer, and how they are written, read, listed and
// deleted: the audio files in "Voxtide/recordings" of the user's data folder, and one
// JSON metadata file per recording in its "metadata" folder. Every call goes to the
// file system (or, for the locations, not at all); the listing alone remembers what it
// decoded, and reads again only the files that changed (see ListingCache).
//
// The synchronous operations run on the caller's thread and block it for their file
// work; they may be called from any thread. File system failures throw
// std::system_error, metadata that does not decode throws DecodingError. Folders are
// created 0700 and files written 0600, and a metadata file is replaced in one step.
class LocalRecordingStore final
{
public:
    LocalRecordingStore() = delete;

    // "Voxtide/recordings" in the user's data folder ($XDG_DATA_HOME, by default
    // ~/.local/share), and its "metadata" folder. Not created here.
    [[nodiscard]] static QString recordingsDirectory();
    [[nodiscard]] static QString metadataDirectory();

    // Where earlier versions kept the recordings: "Voxtide/recordings" inside the
    // application's own data folder, which already ends in "Voxtide/Voxtide".
    [[nodiscard]] static QString earlierRecordingsDirectory();

    // What a merge of folders did: entries moved, and files left where they were.
    struct FolderMerge
    {
        qsizetype moved = 0;
        qsizetype left = 0;
    };

    // Moves the earlier recordings folder to recordingsDirectory(), once, at start-up,
    // before anything lists or writes recordings. Without a folder there yet it moves in
    // one step; otherwise the two are merged: every file goes over unless a file of the
    // same name is already there, in which case both stay where they are (and the log
    // says so). Nothing is replaced or deleted; only folders left empty are removed.
    static FolderMerge moveEarlierRecordings();
    // The merge itself, of any two folders.
    static FolderMerge mergeFolder(const QString &from, const QString &to);

    // The largest metadata file that is read: 64 MiB. A three-hour lecture with long
    // captions in two languages (24,000 segments) takes about 6 MB, so this leaves ten
    // times that; a larger file is damaged or not ours, and decoding it would hold
    // gigabytes. Such a file is left on disk untouched: the listing leaves it out with a
    // log line, load() throws. Nor is one ever written: a save, creation or patch whose
    // file would be larger throws std::system_error (EFBIG) and leaves the file that is
    // there as it was, so that a recording never vanishes from the list for its own save.
    static constexpr qint64 maximumMetadataBytes = qint64(64) * 1024 * 1024;

    // The name both files of a recording start with. An id made only of A-Z, a-z, 0-9,
    // "_" and "-" is its own stem ("recording" for the empty id). Any other id gets one
    // "_" per user-perceived character outside that set, then "." and the id's UTF-8
    // bytes in hex: the dot tells such a stem from every plain id, and the hex keeps
    // "a/b" and "a.b" (both "a_b" before it) apart.
    [[nodiscard]] static QString fileStem(const QString &recordingID);

    // The recordings folder plus the stem, "." and the extension (unchanged).
    [[nodiscard]] static QUrl audioFileURLWithExtension(const QString &recordingID, const QString &fileExtension);
    // The same with "m4a", the format of live recordings.
    [[nodiscard]] static QUrl audioFileURL(const QString &recordingID);
    // The file a recording's audio goes to when it arrives with the given MIME type.
    // Creates and touches nothing.
    [[nodiscard]] static QUrl audioFileURL(const QString &recordingID, const std::optional<QString> &contentType);
    // Where a recording's audio is: its sanitised `localFileName` in the recordings
    // folder, whether that exists or not; without one, the id's ".caf" file when it
    // exists, else its ".m4a" file.
    [[nodiscard]] static QUrl audioFileURL(const Recording &recording);

    // The last path component of `localFileName` with everything outside A-Z, a-z,
    // 0-9, ".", "_" and "-" replaced by "_"; nullopt when that leaves nothing or names a
    // folder (".", "..", the metadata folder), so that the id-based name is used instead.
    [[nodiscard]] static std::optional<QString> sanitisedFileName(const QString &localFileName);

    // "audio/x-caf" for a ".caf" file (any case), else "audio/mp4".
    [[nodiscard]] static QString contentType(const QUrl &audioFile);

    // The metadata folder plus the stem and ".json".
    [[nodiscard]] static QUrl metadataURL(const QString &recordingID);

    // Creates the folders when missing and replaces the recording's metadata file; on
    // failure the previous file stays as it was. Metadata above maximumMetadataBytes is
    // refused (EFBIG).
    //
    // Saves of one recording land in the order they were called, from whatever thread and
    // through save() or saveInBackground() alike: a save that finds the file already
    // written by one called after it writes nothing, so an older copy of a recording never
    // replaces a newer one. (A save that failed wrote nothing, and does not hold back an
    // older one still under way.)
    static void save(const Recording &recording);

    // Writes the metadata file of a new recording, which must not exist yet: throws
    // std::system_error (EEXIST) and leaves the file that is there as it was. Creates
    // the folders when missing. Ordered with the saves.
    static void create(const Recording &recording);

    // A new recording is about to take an id under which files are already on this
    // computer (ids come back after a server restore, from another back end, or for
    // another account): moves that recording's metadata and audio files under the first
    // free local id "<id>-kept-<n>" and returns it, so that it still lists and plays and
    // the new recording's files can be created afresh. Nothing is overwritten or
    // deleted; nullopt when the id has no files. Throws std::system_error when a file
    // cannot be moved (what moved before stays moved, and lists).
    [[nodiscard]] static std::optional<QString> setAsideExisting(const QString &recordingID);

    // Changes only some members of a recording's metadata file, keeping the rest of the
    // file as it is on disk, members this version cannot decode included (an outline of a
    // newer format, damaged segments). `patch` receives the file's JSON object and changes
    // it in place. The file is read and replaced under the recording's save order: a save
    // called before this one is written first, and the patch applies to what it wrote; the
    // patch itself is never dropped for being older. Returns false, and writes nothing,
    // when the recording has no metadata file. Throws std::system_error when the file
    // cannot be read or written, DecodingError when it is not a JSON object (the file then
    // stays as it was).
    static bool patchMetadata(const QString &recordingID, const std::function<void(QJsonObject &)> &patch);

    // patchMetadata() on a thread of its own; `patch` runs there.
    [[nodiscard]] static QCoro::Task<bool> patchMetadataInBackground(QString recordingID,
                                                                    std::function<void(QJsonObject &)> patch);

    // save() on a thread of its own: encoding and writing a three-hour transcript takes
    // tens of milliseconds, which the main thread of a live session must not spend. The
    // recording is copied at the call (the copy shares its segments), and the save's place
    // in the order above is taken at the call too. The awaiting coroutine resumes on its
    // own thread (which must run an event loop) once the file is written, or with save()'s
    // error. The save goes on when the task is dropped.
    [[nodiscard]] static QCoro::Task<void> saveInBackground(Recording recording);

    // Resumes, on the awaiting thread (which must run an event loop), once every
    // background save called before this call has ended, written or failed; without one
    // under way it does not suspend. For what must come after the files are written: the
    // quit, the upload of a stopped recording, a test's look at the file.
    [[nodiscard]] static QCoro::Task<void> waitForBackgroundSaves();

    // The recording of the id, transcript included; nullopt when it has no metadata
    // file. A transcript segment that does not decode is left out (see
    // originalMetadataURL below). A file above maximumMetadataBytes throws
    // std::system_error (EFBIG).
    [[nodiscard]] static std::optional<Recording> load(const QString &recordingID);

    // load() on a thread of its own, for opening a recording from the listing.
    [[nodiscard]] static QCoro::Task<std::optional<Recording>> loadInBackground(QString recordingID);

    // Every recording whose metadata file reads and decodes, without its transcript
    // segments (load() reads them when the recording is opened), newest `createdAt` first;
    // equal dates keep the folder's listing order. A file that does not is left out
    // without a word, so one damaged file never hides the others. No metadata folder:
    // an empty list. Throws only when the folder cannot be listed. Lists through one
    // process-wide ListingCache, so a repeated listing reads only what changed.
    [[nodiscard]] static std::vector<Recording> loadAll();

    // loadAll() on a thread of its own; the awaiting coroutine resumes on its own
    // thread (which must run an event loop) with the result or loadAll()'s error. The
    // first listing of a large library takes seconds and must not stall the main thread.
    [[nodiscard]] static QCoro::Task<std::vector<Recording>> loadAllInBackground();

    // The listing's memory of the metadata files it decoded. The workbench lists the
    // recordings every ten seconds, and reading and decoding a large library takes
    // seconds of processor time, so each decoded recording is kept with its file's stamp
    // (device, inode, size, and the modification and status-change times to the
    // nanosecond) and taken again while the file's stamp is unchanged. A file that no
    // longer decodes is remembered as such; a file that cannot be read, or whose read
    // left transcript segments out (its original copy must be kept), is read every time.
    //
    // File times come from a clock that ticks more coarsely than edits can follow each
    // other, so a file changed moments before it was read may change again without a new
    // stamp: a file whose times are less than two seconds older than the read is not
    // remembered. Once a file is older, any change to it sets its status-change time to
    // a later one. So a listing equals, value for value and in the same order, what
    // reading every file afresh would give.
    //
    // Only what the listing needs is kept: the recordings without their transcript
    // segments. A file above maximumMetadataBytes is remembered as one that does not
    // decode, and logged once per version. The listings handed out share every text with
    // the kept recordings, so dropping a listing frees no text.
    //
    // Thread-safe: listings may run on any number of threads at once. The lock guards
    // the table only; files are read and decoded outside it, and a recording two
    // listings both decoded is merely decoded twice.
    class ListingCache final
    {
    public:
        using Clock = std::function<std::chrono::system_clock::time_point()>;

        // `now` is the time the file times are compared with; tests move it forward to
        // let files written moments ago count as settled.
        explicit ListingCache(Clock now = &std::chrono::system_clock::now);
        ListingCache(const ListingCache &) = delete;
        ListingCache &operator=(const ListingCache &) = delete;

        // How a listing came by its recordings: files read (and decoded, when they
        // could be read), and files whose remembered outcome was taken.
        struct Counts
        {
            qsizetype read = 0;
            qsizetype reused = 0;
        };

        // loadAll() of the given metadata folder. Entries of files no longer listed
        // there (or in another folder) are forgotten.
        [[nodiscard]] std::vector<Recording> loadAll(const QString &metadataFolder, Counts *counts = nullptr);

        // The same on a thread of its own, as loadAllInBackground(). The cache must
        // outlive the task.
        [[nodiscard]] QCoro::Task<std::vector<Recording>> loadAllInBackground(QString metadataFolder);

        // A file as its stamp tells it apart from every other version of it.
        struct FileStamp
        {
            quint64 device = 0;
            quint64 inode = 0;
            qint64 size = 0;
            qint64 modifiedNs = 0;
            qint64 changedNs = 0;
            friend bool operator==(const FileStamp &, const FileStamp &) = default;
        };

    private:
        struct Entry
        {
            FileStamp stamp;
            std::shared_ptr<const Recording> recording; // null: the file does not decode
        };

        // The file's recording (null when it does not decode); nullopt when it is gone
        // or cannot be read.
        std::optional<std::shared_ptr<const Recording>> recordingOf(const QString &path, Counts &counts);
        void forgetAllBut(const QSet<QString> &paths);

        const Clock m_now;
        std::mutex m_mutex;
        QHash<QString, Entry> m_entries; // by the metadata file's path
    };

    // Removes the metadata file, then every file in the recordings folder named by the
    // id's stem alone or the stem and one extension. A folder that cannot be listed
    // counts as empty; the first removal that fails throws, leaving the later files.
    // Ordered with the saves: a save called before it and still under way writes nothing.
    static void deleteRecording(const QString &recordingID);

    // Makes an existing file 0600; a missing file is no error.
    static void protectFile(const QUrl &file);

    // Audio that comes from elsewhere (a download of the cloud's copy), written as it
    // arrives into a hidden file of the recordings folder that is 0600 from its first byte,
    // and put in place whole once it has all come: neither a reader, nor a crash, nor a
    // transfer that breaks off ever meets part of it under an audio file's name, and the
    // file it replaces stays as it was until then. No more of the audio is held in memory
    // than each piece handed in. The hidden file goes with the object unless it was put in
    // place. One thread at a time; failures throw std::system_error.
    class IncomingAudio final
    {
    public:
        // Creates the folders when missing, and the hidden file.
        IncomingAudio();
        ~IncomingAudio();
        IncomingAudio(const IncomingAudio &) = delete;
        IncomingAudio &operator=(const IncomingAudio &) = delete;

        // Refuses, before a byte is written, audio announced at more bytes than the disk of
        // the recordings folder has free (ENOSPC, both sizes in the message).
        void expect(qint64 announcedBytes) const;
        void append(QByteArrayView bytes);
        // The hidden file while the audio comes; for tests.
        [[nodiscard]] QString pendingPath() const;

        // Flushes the audio to the disk and moves it to `file`, which must lie directly in
        // the recordings folder (EINVAL, and nothing moves, for a file elsewhere), replacing
        // what is there in one step. Waits for the disk: call it off the main thread.
        void place(const QUrl &file);

    private:
        std::unique_ptr<QTemporaryFile> m_file;
    };

    // Takes the local copy of a recording out of the trash (clears its trash time,
    // group, purge date, group state and purge flag). Reports nothing: a missing or
    // unreadable file, or a failed save, leaves the file as it was.
    static void clearTrashState(const QString &recordingID);

    // When a metadata file holds transcript segments this version cannot read, reading
    // it leaves them out, and the next save would write the recording back without
    // them. So a read that leaves segments out first keeps the file's bytes as they were
    // in this file beside it (the metadata file's name plus ".original"), which no
    // listing reads and deleteRecording removes.
    [[nodiscard]] static QUrl originalMetadataURL(const QString &recordingID);
};
