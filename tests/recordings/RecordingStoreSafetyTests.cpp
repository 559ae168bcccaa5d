// What the store promises beyond the content: private modes from the first byte,
// replacement in one step even when the writer is killed, and a listing that runs off
// the caller's thread.
#include "RecordingStoreTestSupport.h"

#include "support/FileModes.h"
#include "support/RunCoro.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using namespace RecordingStoreTest;

namespace {

using RecordingStorePrivacy = StoreTest;

// With no umask to narrow them, the folders and the file once came out 0777 and 0666.
TEST_F(RecordingStorePrivacy, FoldersAre0700AndFiles0600WhateverTheUmask)
{
    for (const mode_t mask : {mode_t(0), mode_t(0277)}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        ScopedUmask umask(mask);
        const Recording r = recording(QStringLiteral("rec-%1").arg(mask));
        LocalRecordingStore::save(r);

        // Every folder the save created, from the first one missing in the home.
        for (QString folder = metadataPath(); folder != home(); folder = QFileInfo(folder).path())
            EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
        EXPECT_EQ(modeOf(metadataFile(r.id)), 0600u);

        // A file written with wider modes before becomes private when it is replaced.
        ASSERT_EQ(::chmod(QFile::encodeName(metadataFile(r.id)).constData(), 0644), 0);
        LocalRecordingStore::save(r);
        EXPECT_EQ(modeOf(metadataFile(r.id)), 0600u);
        EXPECT_EQ(LocalRecordingStore::load(r.id), r);

        QDir(home()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home()));
    }
}

// Whatever a save puts into the folder, at any moment, is private: a watcher on another
// thread looks at every entry, temporary files included, again and again while saves run.
TEST_F(RecordingStorePrivacy, NoEntryIsEverVisibleWithWiderModes)
{
    ScopedUmask umask(0);
    Recording r = recording(QStringLiteral("rec-1"), at(9), 2000);
    LocalRecordingStore::save(r);
    const QByteArray folder = QFile::encodeName(metadataPath());

    std::atomic<bool> saving{true};
    std::atomic<int> looks{0};
    std::atomic<int> widened{-1};
    std::thread watcher([&] {
        while (saving.load()) {
            DIR *dir = ::opendir(folder.constData());
            if (!dir)
                continue;
            while (const dirent *entry = ::readdir(dir)) {
                struct stat info {};
                if (entry->d_name[0] == '.' && (entry->d_name[1] == 0 || entry->d_name[1] == '.'))
                    continue;
                if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                    looks.fetch_add(1);
                    if ((info.st_mode & 077) != 0)
                        widened.store(int(info.st_mode & 07777));
                }
            }
            ::closedir(dir);
        }
    });
    for (int i = 0; i < 200; ++i) {
        r.durationMs = i;
        LocalRecordingStore::save(r);
    }
    saving.store(false);
    watcher.join();
    EXPECT_EQ(widened.load(), -1) << "an entry was seen with mode " << std::oct << widened.load();
    EXPECT_GT(looks.load(), 0);
    EXPECT_EQ(QDir(metadataPath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("rec-1.json")})
        << "a temporary file was left behind";
}

using RecordingStoreAtomicity = StoreTest;

// A process saving one recording over and over is killed at random moments. After each
// kill the file holds one whole version, at least the last one reported as saved.
TEST_F(RecordingStoreAtomicity, AKilledSaveLeavesTheOldFileWhole)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);

    qint64 lastReported = -1;
    constexpr int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(VOXTIDE_RECORDINGS_CRASH_CHILD), {home(), QString::number(round * 1'000'000), QCoreApplication::applicationName()});
        ASSERT_TRUE(child.waitForStarted(5000));

        // The child names its file first, then reports each version it saved.
        const int killAfterLines = 2 + int(random.bounded(20));
        QByteArray buffer;
        QString path;
        int lines = 0;
        QElapsedTimer clock;
        clock.start();
        while (lines < killAfterLines && clock.elapsed() < 20'000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            buffer += child.readAllStandardOutput();
            for (qsizetype end; (end = buffer.indexOf('\n')) >= 0; buffer.remove(0, end + 1), ++lines) {
                const QByteArray line = buffer.left(end);
                if (path.isEmpty())
                    path = QString::fromUtf8(line);
                else
                    lastReported = line.toLongLong();
            }
        }
        ASSERT_EQ(child.state(), QProcess::Running) << "the saving process ended on its own";
        // Kill somewhere inside one of the next saves.
        QThread::usleep(random.bounded(20'000));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(5000));
        ASSERT_FALSE(path.isEmpty());

        const QByteArray bytes = readFile(path);
        Recording saved;
        ASSERT_NO_THROW(saved = Recording::fromMetadata(bytes)) << "round " << round << ": a partial file";
        EXPECT_GE(saved.durationMs, lastReported) << "round " << round << ": a reported save is lost";
        const QString mark = QStringLiteral("version %1").arg(saved.durationMs);
        ASSERT_EQ(saved.transcriptSegments.size(), 3000u) << "round " << round;
        EXPECT_TRUE(std::all_of(saved.transcriptSegments.begin(), saved.transcriptSegments.end(),
                                [&](const TranscriptSegment &s) { return s.text.endsWith(mark); }))
            << "round " << round << ": two versions mixed";
        EXPECT_EQ(modeOf(path), 0600u);
    }
    // Whatever temporary files the kills left are no recordings.
    EXPECT_EQ(LocalRecordingStore::loadAll().size(), 1u);
}

using RecordingStoreBackground = StoreTest;

QCoro::Task<std::vector<Recording>> loadAndNoteThread(QThread **resumedOn)
{
    std::vector<Recording> recordings = co_await LocalRecordingStore::loadAllInBackground();
    *resumedOn = QThread::currentThread();
    co_return recordings;
}

// The listing reads the files on another thread: the main thread, blocked here on
// purpose, sees them being opened, and the caller resumes on its own thread.
TEST_F(RecordingStoreBackground, ReadsOnAnotherThreadAndResumesOnTheCallers)
{
    for (int i = 0; i < 5; ++i)
        LocalRecordingStore::save(recording(QStringLiteral("rec-%1").arg(i), at(9 + i)));
    const std::vector<Recording> expected = LocalRecordingStore::loadAll();

    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(metadataPath()).constData(), IN_OPEN), 0);

    QThread *resumedOn = nullptr;
    QCoro::Task<std::vector<Recording>> task = loadAndNoteThread(&resumedOn);
    EXPECT_FALSE(task.isReady()) << "the listing ran on the calling thread";

    // No event loop runs on this thread until the folder is opened elsewhere.
    pollfd events{watch, POLLIN, 0};
    EXPECT_EQ(::poll(&events, 1, 60'000), 1) << "nothing opened the folder while this thread waited";
    ::close(watch);

    EXPECT_EQ(runCoro(std::move(task)), expected);
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

TEST_F(RecordingStoreBackground, DeliversAnEmptyListingOrTheListingsError)
{
    EXPECT_TRUE(runCoro(LocalRecordingStore::loadAllInBackground()).empty());
    writeFile(QDir(recordingsPath()).filePath(QStringLiteral("metadata")), "not a folder");
    EXPECT_THROW(runCoro(LocalRecordingStore::loadAllInBackground()), std::system_error);
}

// A recording whose encoding takes long enough (tens of milliseconds) for a later save
// to overtake it unless the store keeps them in order.
Recording longTranscript(const QString &id)
{
    Recording r = recording(id, at(9), 60'000);
    r.title = QStringLiteral("older, long");
    return r;
}

Recording shortTranscript(const QString &id)
{
    Recording r = recording(id, at(9), 1);
    r.title = QStringLiteral("newer, short");
    return r;
}

std::optional<QString> savedTitle(const QString &id)
{
    const std::optional<Recording> saved = LocalRecordingStore::load(id);
    return saved ? saved->title : std::optional<QString>(QStringLiteral("<no file>"));
}

// The save writes on another thread: this one, kept out of its event loop, sees the file
// arrive; the caller then resumes on its own thread.
TEST_F(RecordingStoreBackground, SavesOnAnotherThreadAndResumesOnTheCallers)
{
    LocalRecordingStore::save(recording(QStringLiteral("other")));
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(metadataPath()).constData(), IN_MOVED_TO), 0);

    const Recording live = recording(QStringLiteral("live"), at(9), 50);
    QCoro::Task<void> task = LocalRecordingStore::saveInBackground(live);
    EXPECT_FALSE(task.isReady()) << "the save ran on the calling thread";
    pollfd events{watch, POLLIN, 0};
    EXPECT_EQ(::poll(&events, 1, 60'000), 1) << "nothing wrote the file while this thread waited";
    ::close(watch);

    runCoro(std::move(task));
    EXPECT_EQ(LocalRecordingStore::load(live.id), live);
}

// An older copy of a recording never lands after a newer one: not when a background save
// is overtaken by a synchronous one, nor by a later background one, nor after a deletion.
TEST_F(RecordingStoreBackground, SavesOfOneRecordingLandInTheOrderCalled)
{
    const QString id = QStringLiteral("live");
    {
        SCOPED_TRACE("a synchronous save after a background one");
        QCoro::Task<void> older = LocalRecordingStore::saveInBackground(longTranscript(id));
        LocalRecordingStore::save(shortTranscript(id));
        runCoro(std::move(older), std::chrono::minutes(1));
        EXPECT_EQ(savedTitle(id), QStringLiteral("newer, short"));
    }
    {
        SCOPED_TRACE("two background saves");
        QCoro::Task<void> older = LocalRecordingStore::saveInBackground(longTranscript(id));
        QCoro::Task<void> newer = LocalRecordingStore::saveInBackground(shortTranscript(id));
        runCoro(LocalRecordingStore::waitForBackgroundSaves(), std::chrono::minutes(1));
        EXPECT_EQ(savedTitle(id), QStringLiteral("newer, short"));
        runCoro(std::move(older));
        runCoro(std::move(newer));
    }
    {
        SCOPED_TRACE("a deletion after a background save");
        QCoro::Task<void> older = LocalRecordingStore::saveInBackground(longTranscript(id));
        LocalRecordingStore::deleteRecording(id);
        runCoro(std::move(older), std::chrono::minutes(1));
        EXPECT_FALSE(QFile::exists(LocalRecordingStore::metadataURL(id).toLocalFile())) << "the deleted file came back";
    }
    {
        SCOPED_TRACE("other recordings are not held back");
        QCoro::Task<void> older = LocalRecordingStore::saveInBackground(longTranscript(id));
        LocalRecordingStore::save(shortTranscript(QStringLiteral("other")));
        runCoro(std::move(older), std::chrono::minutes(1));
        EXPECT_EQ(savedTitle(id), QStringLiteral("older, long"));
        EXPECT_EQ(savedTitle(QStringLiteral("other")), QStringLiteral("newer, short"));
    }
}

// A failed save reports its error to the caller, keeps no waiter waiting, and holds back
// no later save of the recording.
TEST_F(RecordingStoreBackground, AFailedSaveReportsItsErrorAndBlocksNothing)
{
    EXPECT_NO_THROW(runCoro(LocalRecordingStore::waitForBackgroundSaves())) << "nothing to wait for";

    writeFile(metadataPath(), "not a folder");
    QCoro::Task<void> failing = LocalRecordingStore::saveInBackground(shortTranscript(QStringLiteral("live")));
    runCoro(LocalRecordingStore::waitForBackgroundSaves(), std::chrono::minutes(1));
    EXPECT_THROW(runCoro(std::move(failing)), std::system_error);

    ASSERT_TRUE(QFile::remove(metadataPath()));
    runCoro(LocalRecordingStore::saveInBackground(shortTranscript(QStringLiteral("live"))));
    EXPECT_EQ(savedTitle(QStringLiteral("live")), QStringLiteral("newer, short"));
}

using RecordingStoreLimit = StoreTest;

// A transcript that grew past what the store reads back (a megabyte per caption) is never
// written, whichever way: the write fails with EFBIG and the file that was there stays, so
// the recording still lists and opens.
TEST_F(RecordingStoreLimit, MetadataBeyondWhatIsReadBackIsNeverWritten)
{
    const Recording kept = recording(QStringLiteral("huge"));
    LocalRecordingStore::save(kept);
    const QByteArray before = readFile(metadataFile(kept.id));
    // One caption text, shared by every segment: 65 of them pass the limit.
    const QString caption(1024 * 1024, u'x');
    Recording grown = kept;
    QJsonArray grownSegments;
    for (qint64 i = 0; i * caption.size() <= LocalRecordingStore::maximumMetadataBytes; ++i) {
        const TranscriptSegment segment{QStringLiteral("big-%1").arg(i), LanguageCode::english, caption, i * 1000,
                                        i * 1000 + 900, true, std::nullopt};
        grown.transcriptSegments.push_back(segment);
        grownSegments.append(segment.toJson());
    }
    Recording fresh = grown;
    fresh.id = QStringLiteral("huge-new");

    const struct
    {
        const char *name;
        std::function<void()> write;
    } cases[] = {
        {"save", [&] { LocalRecordingStore::save(grown); }},
        {"background save", [&] { runCoro(LocalRecordingStore::saveInBackground(grown), std::chrono::minutes(1)); }},
        {"patch",
         [&] {
             LocalRecordingStore::patchMetadata(kept.id, [&](QJsonObject &object) {
                 object.insert(QStringLiteral("transcriptSegments"), grownSegments);
             });
         }},
        {"creation", [&] { LocalRecordingStore::create(fresh); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            ADD_FAILURE() << "a metadata file too large to read was written";
        } catch (const std::system_error &error) {
            EXPECT_EQ(error.code().value(), EFBIG) << error.what();
        }
        EXPECT_EQ(readFile(metadataFile(kept.id)), before);
        EXPECT_FALSE(QFileInfo::exists(metadataFile(fresh.id)));
        EXPECT_EQ(LocalRecordingStore::loadAll(), std::vector<Recording>{listed(kept)});
        EXPECT_EQ(LocalRecordingStore::load(kept.id), kept);
    }
    EXPECT_EQ(QDir(metadataPath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(metadataFile(kept.id)).fileName()})
        << "a part of a refused file is left behind";
}

} // namespace
