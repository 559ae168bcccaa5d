#include "foundation/PrivateFiles.h"
#include "model/AudioFileExtension.h"
#include "RecordingStoreTestSupport.h"
#include "support/RunCoro.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RecordingStoreTest;

namespace {

QString hexOf(const QString &id)
{
    return QString::fromLatin1(id.toUtf8().toHex());
}

TEST(LocalRecordingStore, FileStemKeepsPlainIdsAndMarksReplacedOnes)
{
    const std::pair<QString, QString> cases[] = {
        // Plain ids are their own stem: files written under that name keep loading.
        {QStringLiteral("6F1C2A9E-0B4D-4E55-9C3A-1D2E3F4A5B6C"), QStringLiteral("6F1C2A9E-0B4D-4E55-9C3A-1D2E3F4A5B6C")},
        {QStringLiteral("rec_1"), QStringLiteral("rec_1")},
        {QString(), QStringLiteral("recording")},
        // One "_" per user-perceived character, then the id itself in hex.
        {QStringLiteral("../../etc/passwd"), QStringLiteral("______etc_passwd.") + hexOf(QStringLiteral("../../etc/passwd"))},
        {QStringLiteral("a b.c"), QStringLiteral("a_b_c.") + hexOf(QStringLiteral("a b.c"))},
        {QStringLiteral("café"), QStringLiteral("caf_.") + hexOf(QStringLiteral("café"))},
        {QStringLiteral("cafe\u0301"), QStringLiteral("caf_.") + hexOf(QStringLiteral("cafe\u0301"))},
        {QStringLiteral("x\U0001F600y"), QStringLiteral("x_y.") + hexOf(QStringLiteral("x\U0001F600y"))},
    };
    for (const auto &[id, stem] : cases)
        EXPECT_EQ(LocalRecordingStore::fileStem(id), stem) << id.toStdString();
}

// Ids that differ only in replaced characters once shared one stem, so saving or
// deleting one recording overwrote or deleted the other's files.
TEST(LocalRecordingStore, IdsThatDifferOnlyInReplacedCharactersGetTheirOwnStems)
{
    const QStringList ids{QStringLiteral("a_b"),  QStringLiteral("a/b"), QStringLiteral("a.b"),
                          QStringLiteral("a b"),  QStringLiteral("a\\b"), QStringLiteral("a\u00e9b"),
                          QStringLiteral("ae\u0301b"), QStringLiteral("recording"), QStringLiteral("_"),
                          QStringLiteral("/"), QStringLiteral("."), QStringLiteral("metadata")};
    QSet<QString> stems;
    for (const QString &id : ids) {
        const QString stem = LocalRecordingStore::fileStem(id);
        EXPECT_FALSE(stems.contains(stem)) << id.toStdString() << " shares " << stem.toStdString();
        stems.insert(stem);
        // Every stem stays a safe single file name.
        EXPECT_FALSE(stem.contains(u'/'));
        EXPECT_NE(stem, u".");
        EXPECT_NE(stem, u"..");
    }
}

TEST(LocalRecordingStore, ExtensionFollowsTheContentType)
{
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {QStringLiteral("audio/mp4"), "m4a"},
        {QStringLiteral("audio/M4A"), "m4a"},
        {QStringLiteral("audio/aac"), "m4a"},
        {QStringLiteral("Audio/MP4; codecs=mp4a.40.2"), "m4a"},
        {QStringLiteral(";;audio/webm"), "webm"},
        {QStringLiteral("audio/x-caf"), "caf"},
        {QStringLiteral("audio/caf;"), "caf"},
        {QStringLiteral(" audio/mp4"), "audio"}, // the type before ";" is not trimmed
        {QStringLiteral("audio/mpeg"), "audio"},
        {QStringLiteral("video/mp4"), "audio"},
        {QStringLiteral(""), "audio"},
        {QStringLiteral(";"), "audio"},
        {std::nullopt, "audio"},
    };
    for (const auto &[type, extension] : cases)
        EXPECT_EQ(audioFileExtension(type), QString::fromUtf8(extension))
            << type.value_or("<none>").toStdString();
}

TEST(LocalRecordingStore, ContentTypeOfAnAudioFile)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/r/a.caf", "audio/x-caf"}, {"/r/a.CaF", "audio/x-caf"}, {"/r/a.m4a", "audio/mp4"},
        {"/r/a.webm", "audio/mp4"},  {"/r/caf", "audio/mp4"},     {"/r/a.caf.part", "audio/mp4"},
    };
    for (const auto &[path, type] : cases)
        EXPECT_EQ(LocalRecordingStore::contentType(QUrl::fromLocalFile(QString::fromUtf8(path))),
                  QString::fromUtf8(type))
            << path;
}

// "." and ".." once passed the sanitiser and named the recordings folder or its parent.
TEST(LocalRecordingStore, SanitisedFileNameNeverNamesAFolder)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"rec-1.m4a", QStringLiteral("rec-1.m4a")},
        {"lectures/Week 3/My talk.m4a", QStringLiteral("My_talk.m4a")},
        {"/tmp/x/", QStringLiteral("x")},
        {"caf\u00e9.m4a", QStringLiteral("caf_.m4a")},
        {"...", QStringLiteral("...")},
        {".hidden.m4a", QStringLiteral(".hidden.m4a")},
        {"", std::nullopt},
        {"/", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"a/..", std::nullopt},
        {"../", std::nullopt},
        {"metadata", std::nullopt},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(LocalRecordingStore::sanitisedFileName(QString::fromUtf8(name)), expected) << name;
}

// The application's data folder already ends in "Voxtide/Voxtide": the recordings went
// three folders deep below the user's data folder instead of one.
TEST(LocalRecordingStore, LocationsAreInTheUsersDataFolderAndCreateNothing)
{
    // A home of its own: a recordings folder that another run left in the shared test-mode
    // folder is not one that these calls made.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray userHome = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", userHome); });
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = LocalRecordingStore::recordingsDirectory();
    EXPECT_EQ(folder, userData + QStringLiteral("/Voxtide/recordings"));
    EXPECT_EQ(LocalRecordingStore::earlierRecordingsDirectory(),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Voxtide/recordings"));
    EXPECT_EQ(LocalRecordingStore::metadataDirectory(), folder + QStringLiteral("/metadata"));

    EXPECT_EQ(LocalRecordingStore::audioFileURL(QStringLiteral("probe"), QStringLiteral("audio/webm")).toLocalFile(),
              folder + QStringLiteral("/probe.webm"));
    EXPECT_EQ(LocalRecordingStore::audioFileURL(QStringLiteral("probe"), std::nullopt).fileName(),
              QStringLiteral("probe.audio"));
    EXPECT_EQ(LocalRecordingStore::audioFileURL(QStringLiteral("probe")).toLocalFile(),
              folder + QStringLiteral("/probe.m4a"));
    EXPECT_EQ(LocalRecordingStore::audioFileURLWithExtension(QStringLiteral("probe"), QStringLiteral("CAF")).fileName(),
              QStringLiteral("probe.CAF"));
    EXPECT_EQ(LocalRecordingStore::metadataURL(QStringLiteral("probe")).toLocalFile(),
              folder + QStringLiteral("/metadata/probe.json"));
    // The empty id: "recording" for both files.
    EXPECT_EQ(LocalRecordingStore::metadataURL(QString()).fileName(), QStringLiteral("recording.json"));
    EXPECT_EQ(LocalRecordingStore::audioFileURL(QString()).fileName(), QStringLiteral("recording.m4a"));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

class AudioFileOfRecording : public StoreTest
{
};

TEST_F(AudioFileOfRecording, FollowsTheLocalFileNameOrFallsBackToTheId)
{
    Recording r = recording(QStringLiteral("rec-1"));
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {QStringLiteral("rec-1.webm"), "rec-1.webm"}, // whether or not it exists
        {QStringLiteral("old/dir/My lecture.m4a"), "My_lecture.m4a"},
        {QStringLiteral(".."), "rec-1.m4a"},
        {QStringLiteral("."), "rec-1.m4a"},
        {QStringLiteral("x/.."), "rec-1.m4a"},
        {QStringLiteral(""), "rec-1.m4a"},
        {QStringLiteral("metadata"), "rec-1.m4a"},
    };
    for (const auto &[name, expected] : cases) {
        r.localFileName = name;
        const QUrl url = LocalRecordingStore::audioFileURL(r);
        EXPECT_EQ(url.toLocalFile(), audioFile(QString::fromUtf8(expected))) << name.value_or("-").toStdString();
    }
}

TEST_F(AudioFileOfRecording, WithoutALocalFileNameAnExistingCafWins)
{
    Recording r = recording(QStringLiteral("rec-1"));
    r.localFileName.reset();
    EXPECT_EQ(LocalRecordingStore::audioFileURL(r).toLocalFile(), audioFile(QStringLiteral("rec-1.m4a")));
    writeFile(audioFile(QStringLiteral("rec-1.m4a")), "m4a");
    EXPECT_EQ(LocalRecordingStore::audioFileURL(r).toLocalFile(), audioFile(QStringLiteral("rec-1.m4a")));
    writeFile(audioFile(QStringLiteral("rec-1.caf")), "caf");
    EXPECT_EQ(LocalRecordingStore::audioFileURL(r).toLocalFile(), audioFile(QStringLiteral("rec-1.caf")));
}

// The listing's memory of decoded files. Each case lists a small library, changes it
// as an editor, a sync tool or another instance would, and lists it again through the
// same cache: the result must be what a cache that never saw the folder gives, and
// only the changed files may be read again. The files start out an hour old, as a
// library from earlier sessions does, and the cache's clock runs an hour ahead so that
// the files the cases write count as settled too.
using ListingCache = LocalRecordingStore::ListingCache;

ListingCache::Clock anHourAhead()
{
    return [] { return std::chrono::system_clock::now() + std::chrono::hours(1); };
}

struct stat statusOf(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

void setModificationTime(const QString &path, const timespec &time)
{
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A metadata folder of its own.
class ListingFolder final
{
public:
    [[nodiscard]] QString path() const { return m_folder.path(); }
    [[nodiscard]] QString file(const QString &name) const { return QDir(path()).filePath(name); }
    void save(const Recording &r) const { writeFile(file(r.id + QStringLiteral(".json")), r.toMetadata()); }

    // A library from an earlier session: "a" and "d" share their date, "bad.json" does
    // not decode.
    void writeLibrary() const
    {
        for (const Recording &r : {recording(QStringLiteral("a"), at(9), 40), recording(QStringLiteral("b"), at(10), 40),
                                   recording(QStringLiteral("c"), at(11), 40), recording(QStringLiteral("d"), at(9), 40)})
            save(r);
        writeFile(file(QStringLiteral("bad.json")), "{\"id\":\"bad\"}");
        const timespec anHourAgo{::time(nullptr) - 3600, 0};
        for (const QString &name : QDir(path()).entryList(QDir::Files))
            setModificationTime(file(name), anHourAgo);
    }

    // What listing the folder with nothing remembered gives.
    [[nodiscard]] std::vector<Recording> freshListing() const { return ListingCache().loadAll(path()); }

private:
    QTemporaryDir m_folder;
};

// A listing as a reader would check it: id, date, title and segment count of each.
QStringList summaryOf(const std::vector<Recording> &recordings)
{
    QStringList lines;
    for (const Recording &r : recordings)
        lines.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(r.id, r.createdAt.toString(Qt::ISODate), r.title.value_or(QString()))
                         .arg(r.transcriptSegments.size()));
    return lines;
}

// Whole values compared, and a readable account of the difference.
void expectSameListing(const std::vector<Recording> &actual, const std::vector<Recording> &expected)
{
    EXPECT_EQ(summaryOf(actual), summaryOf(expected));
    EXPECT_TRUE(actual == expected);
}

// Rewrites the metadata file of `original` in place with its title in capitals: the
// same inode and the same size.
Recording retitleInPlace(const QString &path, const Recording &original)
{
    Recording edited = original;
    edited.title = original.title->toUpper();
    const QByteArray bytes = edited.toMetadata();
    EXPECT_EQ(bytes.size(), original.toMetadata().size());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), 0), bytes.size());
    ::close(fd);
    return edited;
}

// Returns once the file system's clock has moved past `time`, so that a change made
// now gets a later status-change time. The clock ticks every few milliseconds.
void waitForTheFileClockToPass(const ListingFolder &folder, const timespec &time)
{
    const QString probe = folder.file(QStringLiteral("clock-probe"));
    writeFile(probe, "");
    for (int attempt = 0; attempt < 10'000; ++attempt) {
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(probe).constData(), nullptr, 0), 0);
        const timespec now = statusOf(probe).st_ctim;
        if (now.tv_sec > time.tv_sec || (now.tv_sec == time.tv_sec && now.tv_nsec > time.tv_nsec))
            return;
        ::usleep(1000);
    }
    FAIL() << "the file system's clock stood still";
}

TEST(RecordingListing, ARepeatedListingEqualsAFreshOneAndRereadsOnlyWhatChanged)
{
    struct Case
    {
        const char *change;
        void (*apply)(const ListingFolder &);
        qsizetype filesRead;
    };
    const Case cases[] = {
        {"nothing", [](const ListingFolder &) {}, 0},
        {"edited in place keeping its size",
         [](const ListingFolder &t) {
             (void)retitleInPlace(t.file(QStringLiteral("b.json")), recording(QStringLiteral("b"), at(10), 40));
         },
         1},
        // Only the status-change time tells this one (a copy that keeps times).
        {"edited in place keeping its size and modification time",
         [](const ListingFolder &t) {
             const QString path = t.file(QStringLiteral("b.json"));
             const struct stat before = statusOf(path);
             waitForTheFileClockToPass(t, before.st_ctim);
             (void)retitleInPlace(path, recording(QStringLiteral("b"), at(10), 40));
             setModificationTime(path, before.st_mtim);
         },
         1},
        {"replaced by a rename",
         [](const ListingFolder &t) {
             PrivateFiles::writeAtomically(t.file(QStringLiteral("c.json")),
                                           recording(QStringLiteral("c"), at(8), 41).toMetadata());
         },
         1},
        {"deleted", [](const ListingFolder &t) { ASSERT_TRUE(QFile::remove(t.file(QStringLiteral("a.json")))); }, 0},
        {"added", [](const ListingFolder &t) { t.save(recording(QStringLiteral("e"), at(10), 3)); }, 1},
        {"stops decoding",
         [](const ListingFolder &t) { writeFile(t.file(QStringLiteral("b.json")), "{\"id\":\"b\"}"); }, 1},
        {"starts decoding",
         [](const ListingFolder &t) {
             writeFile(t.file(QStringLiteral("bad.json")), recording(QStringLiteral("bad"), at(12)).toMetadata());
         },
         1},
        {"two files swap names",
         [](const ListingFolder &t) {
             const QString a = t.file(QStringLiteral("a.json"));
             const QString c = t.file(QStringLiteral("c.json"));
             const QString aside = t.file(QStringLiteral("aside"));
             ASSERT_EQ(std::rename(QFile::encodeName(a), QFile::encodeName(aside)), 0);
             ASSERT_EQ(std::rename(QFile::encodeName(c), QFile::encodeName(a)), 0);
             ASSERT_EQ(std::rename(QFile::encodeName(aside), QFile::encodeName(c)), 0);
         },
         2},
        {"folder removed",
         [](const ListingFolder &t) { ASSERT_TRUE(QDir(t.path()).removeRecursively()); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        const ListingFolder library;
        library.writeLibrary();
        ListingCache cache(anHourAhead());
        ListingCache::Counts counts;
        const std::vector<Recording> first = cache.loadAll(library.path(), &counts);
        ASSERT_EQ(first.size(), 4u);
        ASSERT_EQ(counts.read, 5);

        c.apply(library);
        const std::vector<Recording> second = cache.loadAll(library.path(), &counts);
        expectSameListing(second, library.freshListing());
        EXPECT_EQ(counts.read, c.filesRead);
        if (std::string_view(c.change) == "nothing") {
            EXPECT_EQ(counts.reused, 5);
            // The texts are shared, not copied: dropping a listing frees no text.
            EXPECT_EQ(second.front().title->constData(), first.front().title->constData());
            EXPECT_TRUE(second.front().transcriptSegments.isEmpty()) << "the listing keeps no transcript";
        }
    }
}

// A file changed within the span the file system's clock cannot tell apart may change
// again with every part of its stamp as before: an editor that rewrites it in place at
// the same size and puts its modification time back. So a file is read by every
// listing until its last change is two seconds older than the listing. The cache's
// clock is set from the file's own times, so that a slow machine cannot settle it.
TEST(RecordingListing, AFileIsRememberedOnlyOnceItsLastChangeIsTwoSecondsOld)
{
    const ListingFolder folder;
    const QString path = folder.file(QStringLiteral("b.json"));
    const Recording b = recording(QStringLiteral("b"), at(10), 40);
    folder.save(b);

    std::chrono::system_clock::time_point lastChange;
    std::chrono::milliseconds sinceLastChange{0};
    const auto noteLastChange = [&] {
        const timespec changed = statusOf(path).st_ctim;
        lastChange = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(changed.tv_sec) + std::chrono::nanoseconds(changed.tv_nsec)));
    };
    noteLastChange();
    ListingCache cache([&] { return lastChange + sinceLastChange; });
    ListingCache::Counts counts;

    sinceLastChange = std::chrono::milliseconds(1900);
    for (int listing = 0; listing < 2; ++listing) {
        EXPECT_EQ(cache.loadAll(folder.path(), &counts), std::vector<Recording>{listed(b)});
        EXPECT_EQ(counts.read, 1) << "listing " << listing;
    }

    const struct stat before = statusOf(path);
    const Recording edited = retitleInPlace(path, b);
    setModificationTime(path, before.st_mtim);
    noteLastChange();
    EXPECT_EQ(cache.loadAll(folder.path(), &counts), std::vector<Recording>{listed(edited)});
    EXPECT_EQ(counts.read, 1);

    sinceLastChange = std::chrono::milliseconds(2100);
    EXPECT_EQ(cache.loadAll(folder.path(), &counts), std::vector<Recording>{listed(edited)});
    EXPECT_EQ(counts.read, 1);
    EXPECT_EQ(cache.loadAll(folder.path(), &counts), std::vector<Recording>{listed(edited)});
    EXPECT_EQ(counts.reused, 1);
}

QCoro::Task<std::pair<std::vector<Recording>, std::vector<Recording>>>
listTwiceAtOnce(LocalRecordingStore::ListingCache *cache, QString folder)
{
    // Both start on their own threads before either is awaited.
    QCoro::Task<std::vector<Recording>> first = cache->loadAllInBackground(folder);
    QCoro::Task<std::vector<Recording>> second = cache->loadAllInBackground(folder);
    std::vector<Recording> firstListing = co_await std::move(first);
    std::vector<Recording> secondListing = co_await std::move(second);
    co_return std::pair(std::move(firstListing), std::move(secondListing));
}

// Two listings at once through one cache, cold (both decode and store every file),
// warm (both take them) and after changes (both replace and forget entries).
TEST(RecordingListing, ConcurrentListingsEachEqualAFreshOne)
{
    const ListingFolder folder;
    for (int i = 0; i < 24; ++i)
        folder.save(recording(QStringLiteral("rec-%1").arg(i), at(8 + i % 12, i), 300));
    ListingCache cache(anHourAhead());
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        if (round >= 2) {
            folder.save(recording(QStringLiteral("rec-%1").arg(round), at(20), 301));
            ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("rec-%1.json").arg(round + 10))));
            folder.save(recording(QStringLiteral("new-%1").arg(round), at(7), 5));
        }
        const auto [first, second] = runCoro(listTwiceAtOnce(&cache, folder.path()), std::chrono::minutes(2));
        const std::vector<Recording> fresh = folder.freshListing();
        expectSameListing(first, fresh);
        expectSameListing(second, fresh);
    }
}

} // namespace
