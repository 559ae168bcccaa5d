#include "recordings/LocalRecordingStore.h"

#include "foundation/JsonCoding.h"
#include "foundation/PrivateFiles.h"
#include "foundation/ThreadHop.h"
#include "model/AudioFileExtension.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTextBoundaryFinder>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <type_traits>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(recordingStoreLog, "com.voxtide.recordings")

const QLatin1StringView kMetadataFolderName("metadata");
const QLatin1StringView kOriginalSuffix(".original");

bool isStemCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'
        || c == u'-';
}

bool isFileNameCharacter(QChar c)
{
    return isStemCharacter(c) || c == u'.';
}

// Every user-perceived character outside the allowed set becomes a single "_", also
// one made of several code units (an accented letter written as two, an emoji).
QString replaceDisallowed(const QString &text, bool (*allowed)(QChar), bool *replacedAny)
{
    QString out;
    out.reserve(text.size());
    bool replaced = false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        if (end - start == 1 && allowed(text[start])) {
            out.append(text[start]);
        } else {
            out.append(u'_');
            replaced = true;
        }
        start = end;
    }
    if (replacedAny)
        *replacedAny = replaced;
    return out;
}

// The stem without the fallback for the empty id: the deletion matches files by it, and
// no file of the empty id has the stem "" anyway.
QString stemOrEmpty(const QString &recordingID)
{
    bool replaced = false;
    const QString safe = replaceDisallowed(recordingID, isStemCharacter, &replaced);
    if (!replaced)
        return safe;
    return safe + u'.' + QString::fromLatin1(recordingID.toUtf8().toHex());
}

QString metadataPath(const QString &recordingID)
{
    return QDir(LocalRecordingStore::metadataDirectory())
        .filePath(LocalRecordingStore::fileStem(recordingID) + QStringLiteral(".json"));
}

[[noreturn]] void fail(int error, const char *action, const QString &path)
{
    throw std::system_error(error, std::generic_category(),
                            QStringLiteral("%1 %2").arg(QLatin1StringView(action), path).toStdString());
}

// The status of a file when it was opened and after it was read to its end.
struct ReadStatus
{
    struct stat opened {};
    struct stat read {};
};

// A metadata file larger than LocalRecordingStore::maximumMetadataBytes: not read at all.
class MetadataTooLarge final : public std::system_error
{
public:
    MetadataTooLarge(const QString &path, qint64 size)
        : std::system_error(EFBIG, std::generic_category(),
                            QStringLiteral("Not reading the metadata file %1 of %2 bytes (the limit is %3 bytes)")
                                .arg(path)
                                .arg(size)
                                .arg(LocalRecordingStore::maximumMetadataBytes)
                                .toStdString())
    {
    }
};

// Metadata the store would refuse to read back is never written: a recording whose file
// grew past the limit would vanish from the listing. Throws std::system_error (EFBIG); the
// file that is there stays as it was.
void requireReadableSize(const QByteArray &bytes, const QString &path)
{
    if (bytes.size() <= LocalRecordingStore::maximumMetadataBytes)
        return;
    throw std::system_error(EFBIG, std::generic_category(),
                            QStringLiteral("Not writing the metadata file %1 of %2 bytes (the limit is %3 bytes)")
                                .arg(path)
                                .arg(bytes.size())
                                .arg(LocalRecordingStore::maximumMetadataBytes)
                                .toStdString());
}

// The whole file; nullopt when there is none. Only a regular file is read: a pipe
// named like a metadata file would hold the listing forever. A file above the size
// limit, or one that grows past it while it is read, throws MetadataTooLarge and is
// left as it is.
std::optional<QByteArray> readFileIfPresent(const QString &path, ReadStatus *status = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        fail(errno, "Cannot open", path);
    }
    const struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fail(errno, "Cannot read", path);
    if (!S_ISREG(info.st_mode))
        fail(EINVAL, "Not a file:", path);
    if (qint64(info.st_size) > LocalRecordingStore::maximumMetadataBytes) {
        if (status)
            status->opened = status->read = info;
        throw MetadataTooLarge(path, qint64(info.st_size));
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            fail(errno, "Cannot read", path);
        if (count == 0) {
            if (status) {
                status->opened = info;
                if (::fstat(fd, &status->read) != 0)
                    fail(errno, "Cannot read", path);
            }
            return bytes;
        }
        if (bytes.size() + count > LocalRecordingStore::maximumMetadataBytes) {
            if (status && ::fstat(fd, &status->read) == 0)
                status->opened = status->read;
            throw MetadataTooLarge(path, bytes.size() + count);
        }
        bytes.append(buffer, count);
    }
}

// A file's name and whether it is a folder, as the folder listing gives them.
struct FolderEntry
{
    QString name;
    bool isFolder = false;
};

// The entries of a folder in the file system's order, hidden ones included; nullopt
// when the folder does not exist. Other failures throw.
std::optional<std::vector<FolderEntry>> listFolder(const QString &folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir) {
        if (errno == ENOENT)
            return std::nullopt;
        fail(errno, "Cannot list", folder);
    }
    const std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, ::closedir);
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                fail(errno, "Cannot list", folder);
            return entries;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({QFile::decodeName(name), isFolder});
    }
}

// The extension as the listing judges it: after the last ".", which must not be the
// name's first character (".json" alone is a hidden file without an extension).
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.sliced(dot + 1) : QString();
}

void keepOriginal(const QString &path, const QByteArray &bytes)
{
    const QString originalPath = path + kOriginalSuffix;
    if (QFileInfo::exists(originalPath))
        return; // a copy made earlier is never replaced: it may hold more
    try {
        PrivateFiles::writeAtomically(originalPath, bytes);
    } catch (const std::system_error &error) {
        qCWarning(recordingStoreLog) << "Could not keep the original of a metadata file with unreadable segments:"
                                     << error.what();
    }
}

Recording decode(const QString &path, const QByteArray &bytes, qsizetype *skippedSegments = nullptr)
{
    qsizetype skipped = 0;
    Recording recording = Recording::fromMetadata(bytes, &skipped);
    if (skipped > 0)
        keepOriginal(path, bytes);
    if (skippedSegments)
        *skippedSegments = skipped;
    return recording;
}

qint64 nanosecondsOf(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

LocalRecordingStore::ListingCache::FileStamp stampOf(const struct stat &info)
{
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), nanosecondsOf(info.st_mtim),
            nanosecondsOf(info.st_ctim)};
}

// How much older than the read a file's times must be before the read is remembered.
// File times come from the kernel's coarse clock, and some file systems keep whole or
// even two seconds only: two versions written within that span may share every time.
constexpr qint64 kSettledNs = 2'000'000'000;

// The one listing cache of the process. Never destroyed: a listing may still run on
// its own thread when the process exits, and freeing a large library at exit is time
// lost.
LocalRecordingStore::ListingCache &processListingCache()
{
    static auto *cache = new LocalRecordingStore::ListingCache;
    return *cache;
}

// Renames `from` to `to` unless something is already at `to`; the errno of the failure,
// or 0. EEXIST (or ENOTEMPTY for a folder) means that `to` was there and nothing moved.
int moveWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the exclusive rename: a new link fails as well when the name
    // is taken. Folders cannot be linked and are merged entry by entry instead.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    if (::unlink(source.constData()) != 0)
        return errno;
    return 0;
}

void removeIfPresent(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        fail(errno, "Cannot remove", path);
}

// Runs work on a thread of its own and resumes the awaiting coroutine on the thread it
// awaited on, with the result or the exception the work threw.
template <typename R>
class OnOwnThread final
{
public:
    explicit OnOwnThread(std::function<R()> work)
        : m_work(std::move(work))
        , m_outcome(std::make_shared<ThreadHop::Outcome<R>>())
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        ThreadHop::Resumer resumer = ThreadHop::resumerForCurrentThread();
        QThread *thread = QThread::create([work = std::move(m_work), outcome = m_outcome, resumer, awaiting]() mutable {
            ThreadHop::runInto(*outcome, work);
            ThreadHop::resumeOn(resumer, awaiting);
        });
        thread->setObjectName(QStringLiteral("recordings"));
        // Waiting here for the thread's own end could hold the awaiting thread until the
        // scheduler next runs the worker; it goes away by itself instead.
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }

    R await_resume() { return ThreadHop::take(*m_outcome); }

private:
    std::function<R()> m_work;
    std::shared_ptr<ThreadHop::Outcome<R>> m_outcome;
};

// The order of the saves of each metadata file. Every save takes a number when it is
// called; a file remembers the number of the save that last wrote it, and a save with a
// lower one writes nothing. Background saves are also kept until they end, for the
// callers waiting for them.
class SaveOrder final
{
public:
    // The saves of one metadata file under way.
    struct File
    {
        std::mutex writing; // held while the file is replaced
        quint64 writtenBy = 0;
        int saves = 0; // under the order's lock
    };

    // A save's place, taken when it is called.
    struct Place
    {
        QString path;
        quint64 number = 0;
        std::shared_ptr<File> file;
        bool background = false;
    };

    Place enter(const QString &path, bool background)
    {
        const std::lock_guard lock(m_mutex);
        std::shared_ptr<File> &file = m_files[path];
        if (!file)
            file = std::make_shared<File>();
        ++file->saves;
        const quint64 number = ++m_lastNumber;
        if (background)
            m_unfinished.insert(number);
        return Place{path, number, file, background};
    }

    // Runs `change` on the file unless a save called later has already changed it.
    template <typename Change>
    void inTurn(const Place &place, Change &&change)
    {
        const std::lock_guard lock(place.file->writing);
        if (place.file->writtenBy > place.number)
            return;
        change();
        place.file->writtenBy = place.number;
    }

    // Runs `change` on the file in any case, and counts it as written by this save when
    // it is newer than the last writer.
    template <typename Change>
    void patchInTurn(const Place &place, Change &&change)
    {
        const std::lock_guard lock(place.file->writing);
        change();
        place.file->writtenBy = std::max(place.file->writtenBy, place.number);
    }

    void leave(const Place &place)
    {
        std::vector<Waiter> ready;
        {
            const std::lock_guard lock(m_mutex);
            if (--place.file->saves == 0)
                m_files.remove(place.path);
            if (place.background) {
                m_unfinished.erase(place.number);
                const auto waitsStill = [this](const Waiter &waiter) { return waitsOnUnfinished(waiter.upTo); };
                const auto done = std::stable_partition(m_waiters.begin(), m_waiters.end(), waitsStill);
                ready.assign(done, m_waiters.end());
                m_waiters.erase(done, m_waiters.end());
            }
        }
        for (const Waiter &waiter : ready)
            ThreadHop::resumeOn(waiter.resumer, waiter.awaiting);
    }

    [[nodiscard]] quint64 lastNumber()
    {
        const std::lock_guard lock(m_mutex);
        return m_lastNumber;
    }

    // Whether the caller must wait for the background saves numbered up to `upTo`; when
    // it must, it is resumed on its thread once they have ended.
    bool waitFor(quint64 upTo, std::coroutine_handle<> awaiting)
    {
        const std::lock_guard lock(m_mutex);
        if (!waitsOnUnfinished(upTo))
            return false;
        m_waiters.push_back(Waiter{upTo, ThreadHop::resumerForCurrentThread(), awaiting});
        return true;
    }

private:
    struct Waiter
    {
        quint64 upTo = 0;
        ThreadHop::Resumer resumer;
        std::coroutine_handle<> awaiting;
    };

    bool waitsOnUnfinished(quint64 upTo) const { return !m_unfinished.empty() && *m_unfinished.begin() <= upTo; }

    std::mutex m_mutex;
    quint64 m_lastNumber = 0;
    QHash<QString, std::shared_ptr<File>> m_files; // by path, while saves of it are under way
    std::set<quint64> m_unfinished;                 // background saves
    std::vector<Waiter> m_waiters;
};

// Never destroyed, as the listing cache: a background save may still run at exit.
SaveOrder &saveOrder()
{
    static auto *order = new SaveOrder;
    return *order;
}

// One save in its place in the order, which it leaves however it ends. Where it writes is
// taken at the call too: a background save goes to the folder of the moment it was asked for.
class OrderedSave final
{
public:
    OrderedSave(const QString &recordingID, bool background)
        : m_recordings(LocalRecordingStore::recordingsDirectory())
        , m_place(saveOrder().enter(metadataPath(recordingID), background))
    {
    }
    OrderedSave(const OrderedSave &) = delete;
    OrderedSave &operator=(const OrderedSave &) = delete;
    ~OrderedSave() { saveOrder().leave(m_place); }

    [[nodiscard]] const SaveOrder::Place &place() const { return m_place; }

    void write(const Recording &recording) const
    {
        if (QDir::isRelativePath(m_recordings))
            fail(ENOENT, "There is no application data folder for", m_recordings);
        PrivateFiles::makeFolders(m_recordings);
        PrivateFiles::makeFolders(QDir(m_recordings).filePath(kMetadataFolderName));
        const QByteArray bytes = recording.toMetadata();
        requireReadableSize(bytes, m_place.path);
        saveOrder().inTurn(m_place, [&] { PrivateFiles::writeAtomically(m_place.path, bytes); });
    }

    // Reads the file and replaces it with what `patch` made of its JSON object, in turn
    // with the other saves of the file. A patch works on the file's current bytes, so
    // unlike a whole save it is applied even after a later save has written. False when
    // there is no file.
    bool patch(const std::function<void(QJsonObject &)> &patch) const
    {
        bool written = false;
        saveOrder().patchInTurn(m_place, [&] {
            const std::optional<QByteArray> bytes = readFileIfPresent(m_place.path);
            if (!bytes)
                return;
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
            if (error.error != QJsonParseError::NoError || !document.isObject())
                throw DecodingError("the recording's metadata is not a JSON object");
            QJsonObject object = document.object();
            patch(object);
            const QByteArray patched = QJsonDocument(object).toJson(QJsonDocument::Compact);
            requireReadableSize(patched, m_place.path);
            PrivateFiles::writeAtomically(m_place.path, patched);
            written = true;
        });
        return written;
    }

    // A deletion is ordered as a save: one called before it never brings the file back.
    void removeMetadata() const
    {
        saveOrder().inTurn(m_place, [&] { removeIfPresent(m_place.path); });
    }

private:
    const QString m_recordings;
    const SaveOrder::Place m_place;
};

// A background save: the recording as it was at the call, and its place.
class BackgroundSave final
{
public:
    explicit BackgroundSave(Recording recording)
        : m_recording(std::move(recording))
        , m_save(std::make_unique<OrderedSave>(m_recording.id, true))
    {
    }

    // On the worker. Both are let go here rather than where the thread object is deleted:
    // the copy may hold the last reference to a long transcript, which must not be freed
    // on the main thread, and the waiters may go once the file is written.
    void run()
    {
        const std::unique_ptr<OrderedSave> save = std::move(m_save);
        const Recording recording = std::move(m_recording);
        save->write(recording);
    }

private:
    Recording m_recording;
    std::unique_ptr<OrderedSave> m_save;
};

// The awaiter of waitForBackgroundSaves(): the saves to wait for are those called before it.
class BackgroundSavesEnded final
{
public:
    BackgroundSavesEnded()
        : m_upTo(saveOrder().lastNumber())
    {
    }
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> awaiting) const { return saveOrder().waitFor(m_upTo, awaiting); }
    void await_resume() const noexcept {}

private:
    quint64 m_upTo;
};

QCoro::Task<void> saveOnOwnThread(std::shared_ptr<BackgroundSave> save)
{
    // A named awaiter, as g++ 12 needs.
    OnOwnThread<void> writing([save] { save->run(); });
    co_await writing;
}

} // namespace

QString LocalRecordingStore::recordingsDirectory()
{
    // The user's own data folder: the application's folder already ends in the
    // organisation and application names.
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(userData).filePath(QStringLiteral("Voxtide/recordings"));
}

QString LocalRecordingStore::earlierRecordingsDirectory()
{
    const QString applicationData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(applicationData).filePath(QStringLiteral("Voxtide/recordings"));
}

LocalRecordingStore::FolderMerge LocalRecordingStore::moveEarlierRecordings()
{
    const QString from = earlierRecordingsDirectory();
    const QString to = recordingsDirectory();
    if (QDir::isRelativePath(from) || QDir::isRelativePath(to) || QDir::cleanPath(from) == QDir::cleanPath(to))
        return {};
    const FolderMerge merge = mergeFolder(from, to);
    if (merge.moved > 0 || merge.left > 0)
        qCInfo(recordingStoreLog).noquote() << QStringLiteral("Moved %1 entries of the recordings folder from %2 to %3; "
                                                             "%4 files left where they were")
                                                   .arg(merge.moved)
                                                   .arg(from, to)
                                                   .arg(merge.left);
    // The folders that held only the recordings go once they are empty; rmdir never
    // takes a folder that still holds anything.
    if (merge.left == 0)
        ::rmdir(QFile::encodeName(QFileInfo(from).path()).constData());
    return merge;
}

LocalRecordingStore::FolderMerge LocalRecordingStore::mergeFolder(const QString &from, const QString &to)
{
    FolderMerge merge;
    std::optional<std::vector<FolderEntry>> entries;
    try {
        entries = listFolder(from);
    } catch (const std::system_error &error) {
        qCWarning(recordingStoreLog) << "Recordings not moved:" << error.what();
        merge.left = 1;
        return merge;
    }
    if (!entries)
        return merge;

    try {
        PrivateFiles::makeFolders(QFileInfo(to).path());
    } catch (const std::system_error &error) {
        qCWarning(recordingStoreLog) << "Recordings not moved:" << error.what();
        merge.left = qsizetype(entries->size());
        return merge;
    }
    // Nothing there yet: the whole folder moves in one step.
    if (moveWithoutReplacing(from, to) == 0) {
        merge.moved = qsizetype(entries->size());
        return merge;
    }

    try {
        PrivateFiles::makeFolders(to);
    } catch (const std::system_error &error) {
        qCWarning(recordingStoreLog) << "Recordings not moved:" << error.what();
        merge.left = qsizetype(entries->size());
        return merge;
    }
    const QDir source(from);
    const QDir target(to);
    for (const FolderEntry &entry : *entries) {
        const QString sourcePath = source.filePath(entry.name);
        const QString targetPath = target.filePath(entry.name);
        if (entry.isFolder) {
            const FolderMerge inner = mergeFolder(sourcePath, targetPath);
            merge.moved += inner.moved;
            merge.left += inner.left;
            continue;
        }
        if (const int error = moveWithoutReplacing(sourcePath, targetPath); error != 0) {
            // A file of the same name is already there: both stay, neither is replaced.
            qCWarning(recordingStoreLog).noquote()
                << "Left" << sourcePath << "where it was:" << QString::fromLocal8Bit(std::strerror(error));
            ++merge.left;
            continue;
        }
        ++merge.moved;
    }
    if (merge.left == 0)
        ::rmdir(QFile::encodeName(from).constData());
    return merge;
}

QString LocalRecordingStore::metadataDirectory()
{
    return QDir(recordingsDirectory()).filePath(kMetadataFolderName);
}

QString LocalRecordingStore::fileStem(const QString &recordingID)
{
    const QString stem = stemOrEmpty(recordingID);
    return stem.isEmpty() ? QStringLiteral("recording") : stem;
}

QUrl LocalRecordingStore::audioFileURLWithExtension(const QString &recordingID, const QString &fileExtension)
{
    const QString name = fileStem(recordingID) + u'.' + fileExtension;
    return QUrl::fromLocalFile(QDir(recordingsDirectory()).filePath(name));
}

QUrl LocalRecordingStore::audioFileURL(const QString &recordingID)
{
    return audioFileURLWithExtension(recordingID, QStringLiteral("m4a"));
}

QUrl LocalRecordingStore::audioFileURL(const QString &recordingID, const std::optional<QString> &contentType)
{
    return audioFileURLWithExtension(recordingID, audioFileExtension(contentType));
}

QUrl LocalRecordingStore::audioFileURL(const Recording &recording)
{
    if (recording.localFileName) {
        if (const std::optional<QString> name = sanitisedFileName(*recording.localFileName))
            return QUrl::fromLocalFile(QDir(recordingsDirectory()).filePath(*name));
        return audioFileURL(recording.id);
    }
    const QUrl caf = audioFileURLWithExtension(recording.id, QStringLiteral("caf"));
    if (QFileInfo::exists(caf.toLocalFile()))
        return caf;
    return audioFileURL(recording.id);
}

std::optional<QString> LocalRecordingStore::sanitisedFileName(const QString &localFileName)
{
    const QStringList components = localFileName.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return std::nullopt;
    const QString name = replaceDisallowed(components.last(), isFileNameCharacter, nullptr);
    // "." and ".." would name the recordings folder or its parent, and "metadata" the
    // folder of the metadata files: never an audio file to play, upload or overwrite.
    if (name == u"." || name == u".." || name == kMetadataFolderName)
        return std::nullopt;
    return name;
}

QString LocalRecordingStore::contentType(const QUrl &audioFile)
{
    if (extensionOf(audioFile.fileName()).toLower() == u"caf")
        return QStringLiteral("audio/x-caf");
    return QStringLiteral("audio/mp4");
}

QUrl LocalRecordingStore::metadataURL(const QString &recordingID)
{
    return QUrl::fromLocalFile(metadataPath(recordingID));
}

QUrl LocalRecordingStore::originalMetadataURL(const QString &recordingID)
{
    return QUrl::fromLocalFile(metadataPath(recordingID) + kOriginalSuffix);
}

void LocalRecordingStore::save(const Recording &recording)
{
    OrderedSave(recording.id, false).write(recording);
}

QCoro::Task<void> LocalRecordingStore::saveInBackground(Recording recording)
{
    // Not a coroutine itself, so that the place in the order is taken here, at the call.
    return saveOnOwnThread(std::make_shared<BackgroundSave>(std::move(recording)));
}

bool LocalRecordingStore::patchMetadata(const QString &recordingID, const std::function<void(QJsonObject &)> &patch)
{
    return OrderedSave(recordingID, false).patch(patch);
}

QCoro::Task<bool> LocalRecordingStore::patchMetadataInBackground(QString recordingID,
                                                                std::function<void(QJsonObject &)> patch)
{
    OnOwnThread<bool> patching([recordingID, patch = std::move(patch)] { return patchMetadata(recordingID, patch); });
    co_return co_await patching;
}

QCoro::Task<void> LocalRecordingStore::waitForBackgroundSaves()
{
    BackgroundSavesEnded ended;
    co_await ended;
}

std::optional<Recording> LocalRecordingStore::load(const QString &recordingID)
{
    const QString path = metadataPath(recordingID);
    const std::optional<QByteArray> bytes = readFileIfPresent(path);
    if (!bytes)
        return std::nullopt;
    return decode(path, *bytes);
}

QCoro::Task<std::optional<Recording>> LocalRecordingStore::loadInBackground(QString recordingID)
{
    OnOwnThread<std::optional<Recording>> loading([recordingID] { return load(recordingID); });
    co_return co_await loading;
}

std::vector<Recording> LocalRecordingStore::loadAll()
{
    return processListingCache().loadAll(metadataDirectory());
}

QCoro::Task<std::vector<Recording>> LocalRecordingStore::loadAllInBackground()
{
    co_return co_await OnOwnThread<std::vector<Recording>>(&LocalRecordingStore::loadAll);
}

LocalRecordingStore::ListingCache::ListingCache(Clock now)
    : m_now(std::move(now))
{
}

std::vector<Recording> LocalRecordingStore::ListingCache::loadAll(const QString &metadataFolder, Counts *counts)
{
    if (counts)
        *counts = {};
    const std::optional<std::vector<FolderEntry>> entries = listFolder(metadataFolder);
    if (!entries) {
        forgetAllBut({});
        return {};
    }

    Counts tally;
    QSet<QString> listed;
    listed.reserve(qsizetype(entries->size()));
    std::vector<std::shared_ptr<const Recording>> found;
    found.reserve(entries->size());
    const QDir folder(metadataFolder);
    for (const FolderEntry &entry : *entries) {
        if (extensionOf(entry.name).toLower() != u"json")
            continue;
        const QString path = folder.filePath(entry.name);
        listed.insert(path);
        if (std::optional<std::shared_ptr<const Recording>> recording = recordingOf(path, tally); recording && *recording)
            found.push_back(std::move(*recording));
    }
    forgetAllBut(listed);

    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a->createdAt > b->createdAt; });
    // The copies share every text with the kept recordings; only the lists are new.
    std::vector<Recording> recordings;
    recordings.reserve(found.size());
    for (const std::shared_ptr<const Recording> &recording : found)
        recordings.push_back(*recording);
    if (counts)
        *counts = tally;
    return recordings;
}

QCoro::Task<std::vector<Recording>> LocalRecordingStore::ListingCache::loadAllInBackground(QString metadataFolder)
{
    // A named awaiter: g++ 12 destroyed a capturing lambda made inside the co_await
    // expression twice, and the folder's text it held was freed while still in use.
    OnOwnThread<std::vector<Recording>> listing([this, metadataFolder] { return loadAll(metadataFolder); });
    co_return co_await listing;
}

std::optional<std::shared_ptr<const Recording>> LocalRecordingStore::ListingCache::recordingOf(const QString &path,
                                                                                                Counts &counts)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (::stat(encoded.constData(), &info) == 0) {
        const std::lock_guard lock(m_mutex);
        const auto known = m_entries.constFind(path);
        if (known != m_entries.cend() && known->stamp == stampOf(info)) {
            ++counts.reused;
            return known->recording;
        }
    }

    ++counts.read;
    ReadStatus status;
    std::optional<std::shared_ptr<const Recording>> recording;
    qsizetype skipped = 0;
    try {
        if (const std::optional<QByteArray> bytes = readFileIfPresent(path, &status)) {
            Recording listed = decode(path, *bytes, &skipped);
            // The transcript is read again when the recording is opened; a library of
            // long lectures would otherwise stay in memory whole.
            listed.transcriptSegments = {};
            recording = std::make_shared<const Recording>(std::move(listed));
        }
    } catch (const MetadataTooLarge &error) {
        // Remembered as a file that does not decode, so that it is logged once per version.
        qCWarning(recordingStoreLog) << "A recording is not listed:" << error.what();
        recording = std::shared_ptr<const Recording>();
    } catch (const std::system_error &) {
    } catch (const DecodingError &) {
        recording = std::shared_ptr<const Recording>();
    }

    const FileStamp stamp = stampOf(status.read);
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(m_now().time_since_epoch()).count();
    const bool remembered = recording && skipped == 0 && stampOf(status.opened) == stamp
        && std::max(stamp.modifiedNs, stamp.changedNs) <= now - kSettledNs;
    std::shared_ptr<const Recording> replaced; // released after the lock
    {
        const std::lock_guard lock(m_mutex);
        if (remembered) {
            Entry &entry = m_entries[path];
            replaced = std::exchange(entry.recording, *recording);
            entry.stamp = stamp;
        } else if (const auto known = m_entries.find(path); known != m_entries.end()) {
            replaced = std::move(known->recording);
            m_entries.erase(known);
        }
    }
    return recording;
}

void LocalRecordingStore::ListingCache::forgetAllBut(const QSet<QString> &paths)
{
    std::vector<std::shared_ptr<const Recording>> forgotten; // released after the lock
    const std::lock_guard lock(m_mutex);
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (paths.contains(entry.key())) {
            ++entry;
            continue;
        }
        forgotten.push_back(std::move(entry->recording));
        entry = m_entries.erase(entry);
    }
}

void LocalRecordingStore::deleteRecording(const QString &recordingID)
{
    const QString metadata = metadataPath(recordingID);
    OrderedSave(recordingID, false).removeMetadata();
    QStringList removals{metadata + kOriginalSuffix};

    const QString stem = stemOrEmpty(recordingID);
    const QString folder = recordingsDirectory();
    std::optional<std::vector<FolderEntry>> entries;
    try {
        entries = listFolder(folder);
    } catch (const std::system_error &) {
        // Then only the metadata files go.
    }
    if (entries && !stem.isEmpty()) {
        const QString stemDot = stem + u'.';
        for (const FolderEntry &entry : *entries) {
            // Only the stem and one extension: "<stem>.m4a.part" belongs to someone else.
            const bool named = entry.name == stem
                || (entry.name.startsWith(stemDot) && !entry.name.sliced(stemDot.size()).contains(u'.'));
            if (named && !entry.isFolder)
                removals.append(QDir(folder).filePath(entry.name));
        }
    }
    for (const QString &path : std::as_const(removals))
        removeIfPresent(path);
}

namespace {

// The audio files of a stem in the recordings folder: the stem alone, or the stem and one
// extension, as the deletion matches them.
QStringList audioFileNamesOf(const QString &stem, const std::optional<std::vector<FolderEntry>> &entries)
{
    QStringList names;
    if (!entries || stem.isEmpty())
        return names;
    const QString stemDot = stem + u'.';
    for (const FolderEntry &entry : *entries) {
        const bool named = entry.name == stem
            || (entry.name.startsWith(stemDot) && !entry.name.sliced(stemDot.size()).contains(u'.'));
        if (named && !entry.isFolder)
            names.append(entry.name);
    }
    return names;
}

bool hasFilesOf(const QString &recordingID, const std::optional<std::vector<FolderEntry>> &entries)
{
    const QString metadata = metadataPath(recordingID);
    return QFileInfo::exists(metadata) || QFileInfo::exists(metadata + kOriginalSuffix)
        || !audioFileNamesOf(stemOrEmpty(recordingID), entries).isEmpty();
}

} // namespace

void LocalRecordingStore::create(const Recording &recording)
{
    const QString folder = recordingsDirectory();
    if (QDir::isRelativePath(folder))
        fail(ENOENT, "There is no application data folder for", folder);
    PrivateFiles::makeFolders(folder);
    PrivateFiles::makeFolders(QDir(folder).filePath(kMetadataFolderName));
    const QString path = metadataPath(recording.id);
    const QByteArray bytes = recording.toMetadata();
    requireReadableSize(bytes, path);
    OrderedSave save(recording.id, false);
    saveOrder().inTurn(save.place(), [&] {
        // Written whole under a hidden name first, then given its own name only if that
        // is still free: a reader never sees a part, and nothing there is replaced.
        const QFileInfo target(path);
        const QString staging = QDir(target.path()).filePath(QStringLiteral(".%1.new").arg(target.fileName()));
        PrivateFiles::writeAtomically(staging, bytes);
        if (const int error = moveWithoutReplacing(staging, path); error != 0) {
            ::unlink(QFile::encodeName(staging).constData());
            fail(error, "Cannot create", path);
        }
    });
}

std::optional<QString> LocalRecordingStore::setAsideExisting(const QString &recordingID)
{
    const QString folder = recordingsDirectory();
    const std::optional<std::vector<FolderEntry>> entries = listFolder(folder);
    if (!hasFilesOf(recordingID, entries))
        return std::nullopt;

    // The first free id of the form "<id>-kept-<n>": no file of any kind carries its stem.
    QString keptID;
    for (int n = 1;; ++n) {
        keptID = QStringLiteral("%1-kept-%2").arg(recordingID).arg(n);
        if (!hasFilesOf(keptID, entries))
            break;
    }
    const QString oldStem = stemOrEmpty(recordingID);
    const QString keptStem = fileStem(keptID);
    const QStringList audioNames = audioFileNamesOf(oldStem, entries);
    const auto keptName = [&](const QString &name) { return keptStem + name.sliced(oldStem.size()); };

    // The metadata under the new id first, naming the audio files by their new names; a
    // file that does not decode goes over byte for byte.
    const QString oldMetadata = metadataPath(recordingID);
    const QString keptMetadata = metadataPath(keptID);
    std::optional<QByteArray> bytes;
    try {
        bytes = readFileIfPresent(oldMetadata);
    } catch (const MetadataTooLarge &) {
        bytes.reset(); // moved as it is below
    }
    bool metadataWritten = false;
    if (bytes) {
        try {
            Recording kept = Recording::fromMetadata(*bytes);
            kept.id = keptID;
            if (kept.localFileName) {
                const std::optional<QString> name = sanitisedFileName(*kept.localFileName);
                if (name && audioNames.contains(*name))
                    kept.localFileName = keptName(*name);
            } else if (!audioNames.isEmpty()) {
                kept.localFileName = keptName(audioNames.contains(oldStem + QStringLiteral(".caf"))
                                                  ? oldStem + QStringLiteral(".caf")
                                                  : audioNames.first());
            }
            create(kept);
            metadataWritten = true;
        } catch (const DecodingError &) {
        }
    }

    const QDir audioFolder(folder);
    for (const QString &name : audioNames) {
        if (const int error = moveWithoutReplacing(audioFolder.filePath(name), audioFolder.filePath(keptName(name)));
            error != 0)
            fail(error, "Cannot move aside", audioFolder.filePath(name));
    }
    if (QFileInfo::exists(oldMetadata + kOriginalSuffix)) {
        if (const int error = moveWithoutReplacing(oldMetadata + kOriginalSuffix, keptMetadata + kOriginalSuffix);
            error != 0)
            fail(error, "Cannot move aside", oldMetadata + kOriginalSuffix);
    }
    if (metadataWritten) {
        OrderedSave(recordingID, false).removeMetadata();
    } else if (QFileInfo::exists(oldMetadata)) {
        if (const int error = moveWithoutReplacing(oldMetadata, keptMetadata); error != 0)
            fail(error, "Cannot move aside", oldMetadata);
    }
    qCInfo(recordingStoreLog).noquote() << "An earlier recording of the id" << recordingID << "is kept as" << keptID;
    return keptID;
}

void LocalRecordingStore::protectFile(const QUrl &file)
{
    const QString path = file.toLocalFile();
    if (::chmod(QFile::encodeName(path).constData(), 0600) != 0 && errno != ENOENT)
        fail(errno, "Cannot set the permissions of", path);
}

LocalRecordingStore::IncomingAudio::IncomingAudio()
{
    const QString folder = recordingsDirectory();
    if (QDir::isRelativePath(folder))
        fail(ENOENT, "There is no application data folder for", folder);
    PrivateFiles::makeFolders(folder);
    // Hidden, and named after no recording: no listing, upload or deletion takes it.
    m_file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral(".incoming-audio-XXXXXX")));
    if (!m_file->open())
        fail(errno != 0 ? errno : EIO, "Cannot create a file for the incoming audio in", folder);
    // Created 0600; a umask such as 0277 must not leave a file its owner cannot finish.
    if (::fchmod(m_file->handle(), 0600) != 0)
        fail(errno, "Cannot set the permissions of", m_file->fileName());
}

LocalRecordingStore::IncomingAudio::~IncomingAudio() = default;

void LocalRecordingStore::IncomingAudio::expect(qint64 announcedBytes) const
{
    const QStorageInfo disk(QFileInfo(m_file->fileName()).path());
    const qint64 free = disk.bytesAvailable();
    if (!disk.isValid() || free < 0 || announcedBytes <= free)
        return;
    const QLocale locale;
    throw std::system_error(ENOSPC, std::generic_category(),
                            QStringLiteral("The audio takes %1, and the disk has %2 free")
                                .arg(locale.formattedDataSize(announcedBytes, 1, QLocale::DataSizeSIFormat),
                                     locale.formattedDataSize(free, 1, QLocale::DataSizeSIFormat))
                                .toStdString());
}

void LocalRecordingStore::IncomingAudio::append(QByteArrayView bytes)
{
    errno = 0;
    if (m_file->write(bytes.data(), bytes.size()) != bytes.size())
        fail(errno != 0 ? errno : EIO, "Cannot write the incoming audio to", m_file->fileName());
}

QString LocalRecordingStore::IncomingAudio::pendingPath() const
{
    return m_file->fileName();
}

void LocalRecordingStore::IncomingAudio::place(const QUrl &file)
{
    const QFileInfo target(file.toLocalFile());
    const QString name = target.fileName();
    if (!file.isLocalFile() || QDir::cleanPath(target.absolutePath()) != QDir::cleanPath(recordingsDirectory())
        || sanitisedFileName(name) != name) {
        fail(EINVAL, "Not an audio file of the recordings folder:", file.toString());
    }
    errno = 0;
    if (!m_file->flush())
        fail(errno != 0 ? errno : EIO, "Cannot write the incoming audio to", m_file->fileName());
    // Flushed before the rename: after a power cut the old file is better than a part.
    if (::fsync(m_file->handle()) != 0)
        fail(errno, "Cannot write the incoming audio to", m_file->fileName());
    const QString pending = m_file->fileName();
    if (::rename(QFile::encodeName(pending).constData(), QFile::encodeName(target.absoluteFilePath()).constData())
        != 0)
        fail(errno, "Cannot replace", target.absoluteFilePath());
    m_file->setAutoRemove(false);
    m_file->close();
}

void LocalRecordingStore::clearTrashState(const QString &recordingID)
{
    try {
        std::optional<Recording> recording = load(recordingID);
        if (!recording)
            return;
        recording->trashedAt.reset();
        recording->trashGroupId.reset();
        recording->purgeAfter.reset();
        recording->trashGroupState.reset();
        recording->purgeInProgress.reset();
        save(*recording);
    } catch (const std::exception &error) {
        qCDebug(recordingStoreLog) << "A recording's local trash state was not cleared:" << error.what();
    }
}
