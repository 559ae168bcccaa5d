// Saving, reading, listing and deleting recordings in a private home folder.
#include "foundation/JsonCoding.h"
#include "RecordingStoreTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStorageInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <system_error>

using namespace RecordingStoreTest;

namespace {

using RecordingStore = StoreTest;

// Keeps the order of the recordings, so a test can check how a listing is sorted without comparing
// whole recordings.
QStringList idsOf(const std::vector<Recording> &recordings)
{
    QStringList ids;
    for (const Recording &r : recordings)
        ids.append(r.id);
    return ids;
}

// The metadata of `r` with one transcript segment that no reader understands put
// between the good ones.
QByteArray withUndecodableSegment(const Recording &r)
{
    // Edited as JSON because the point is a segment that Recording itself does not decode.
    QJsonObject object = QJsonDocument::fromJson(r.toMetadata()).object();
    QJsonArray segments = object.value(QLatin1StringView("transcriptSegments")).toArray();
    // Index 1 needs at least one segment in `r`. With three, the array becomes first, future,
    // second, third, so a reader that gave up at the unknown one would also lose the two after it.
    segments.insert(1, QJsonObject{{QStringLiteral("id"), QStringLiteral("future")},
                                   {QStringLiteral("language"), QStringLiteral("tlh")},
                                   {QStringLiteral("text"), QStringLiteral("from a newer version")},
                                   {QStringLiteral("startMs"), 0},
                                   {QStringLiteral("endMs"), 1},
                                   {QStringLiteral("isFinal"), true}});
    // toArray() returned a copy, so the longer array has to be put back into the object.
    object.insert(QLatin1StringView("transcriptSegments"), segments);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST_F(RecordingStore, SavesAndLoadsTheWholeRecording)
{
    // Asked before the first save: an unknown id is nullopt and an empty store an empty list,
    // neither of them an error.
    EXPECT_EQ(LocalRecordingStore::load(QStringLiteral("rec-1")), std::nullopt);
    EXPECT_TRUE(LocalRecordingStore::loadAll().empty());
    EXPECT_FALSE(QFileInfo::exists(recordingsPath())) << "reading created a folder";

    // The trash fields are set as well, so that optional values make the trip through the file
    // too.
    Recording r = recording(QStringLiteral("rec-1"));
    r.trashedAt = at(10);
    r.purgeInProgress = true;
    LocalRecordingStore::save(r);
    EXPECT_EQ(readFile(metadataFile(r.id)), r.toMetadata());
    EXPECT_EQ(LocalRecordingStore::load(r.id), r);

    // The second save is shorter than the first by one segment, so anything left of the old
    // contents would show up in the comparison.
    r.title = QStringLiteral("Renamed");
    r.transcriptSegments.pop_back();
    LocalRecordingStore::save(r);
    EXPECT_EQ(LocalRecordingStore::load(r.id), r);
    // A listing carries less than load() does, so it is compared with listed(r) and not with r.
    EXPECT_EQ(LocalRecordingStore::loadAll(), std::vector<Recording>{listed(r)});
}

// Before, "a/b" and "a_b" were both "a_b.json": the second save replaced the first
// recording, and deleting one took the other's files.
TEST_F(RecordingStore, IdsThatDifferOnlyInReplacedCharactersKeepTheirOwnFiles)
{
    // The three ids differ in one character, and their hours differ so that the listing has one
    // correct order.
    const Recording plain = recording(QStringLiteral("a_b"), at(9));
    const Recording slashed = recording(QStringLiteral("a/b"), at(10));
    const Recording dotted = recording(QStringLiteral("a.b"), at(11));
    for (const Recording &r : {plain, slashed, dotted}) {
        LocalRecordingStore::save(r);
        // Each audio file holds its own id, so a file shared by two ids would show the wrong text
        // below.
        writeFile(LocalRecordingStore::audioFileURL(r.id).toLocalFile(), r.id.toUtf8());
    }
    EXPECT_EQ(readFile(metadataFile(QStringLiteral("a_b"))), plain.toMetadata()) << "a plain id keeps its file name";
    EXPECT_TRUE(QFileInfo::exists(QDir(metadataPath()).filePath(QStringLiteral("a_b.json"))));
    for (const Recording &r : {plain, slashed, dotted})
        EXPECT_EQ(LocalRecordingStore::load(r.id), r) << r.id.toStdString();
    // Newest first: 11 o'clock is "a.b", 10 is "a/b" and 9 is "a_b". The ids come back as they
    // were given, not as their file names.
    EXPECT_EQ(idsOf(LocalRecordingStore::loadAll()), (QStringList{dotted.id, slashed.id, plain.id}));

    // The slashed id is the one whose file name must differ from the id, so deleting it is what
    // could hit the files of the other two.
    LocalRecordingStore::deleteRecording(slashed.id);
    EXPECT_EQ(LocalRecordingStore::load(slashed.id), std::nullopt);
    EXPECT_EQ(LocalRecordingStore::load(plain.id), plain);
    EXPECT_EQ(LocalRecordingStore::load(dotted.id), dotted);
    EXPECT_EQ(readFile(LocalRecordingStore::audioFileURL(plain.id).toLocalFile()), "a_b");
    EXPECT_EQ(readFile(LocalRecordingStore::audioFileURL(dotted.id).toLocalFile()), "a.b");
    EXPECT_FALSE(QFileInfo::exists(LocalRecordingStore::audioFileURL(slashed.id).toLocalFile()));
}

TEST_F(RecordingStore, ListsNewestFirstAndKeepsTheListingOrderForEqualDates)
{
    // Four recordings share one date, so the date cannot decide their order and the order of the
    // folder has to.
    const QStringList sameTime{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3"), QStringLiteral("t4")};
    for (const QString &id : sameTime)
        LocalRecordingStore::save(recording(id, at(10)));
    LocalRecordingStore::save(recording(QStringLiteral("early"), at(8)));
    LocalRecordingStore::save(recording(QStringLiteral("late"), at(12)));

    // The folder's own order, as the file system hands it out.
    QStringList listed;
    // The file system may hand out names in an order unlike that of the saves, so the expected
    // order is read from the folder and not written down as t1 to t4. Sorting here would defeat
    // the test.
    for (const QString &name : QDir(metadataPath()).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        const QString id = QFileInfo(name).completeBaseName();
        if (sameTime.contains(id))
            listed.append(id);
    }
    // Had a name been missed, the expected list below would be too short and the comparison would
    // fail for the wrong reason.
    ASSERT_EQ(listed.size(), sameTime.size());
    EXPECT_EQ(idsOf(LocalRecordingStore::loadAll()),
              QStringList{QStringLiteral("late")} + listed + QStringList{QStringLiteral("early")});
}

// One damaged file must never hide the others, and only ".json" files are recordings.
TEST_F(RecordingStore, ListingSkipsWhatDoesNotReadWithoutHidingTheRest)
{
    // The three readable recordings are dated 9, 10 and 11 o'clock. Two are written by hand,
    // because save() chooses the file name itself: the listing has to accept the suffix in
    // capitals and a hidden file.
    const Recording good = recording(QStringLiteral("good"), at(9));
    LocalRecordingStore::save(good);
    const Recording capitals = recording(QStringLiteral("capitals"), at(10));
    writeFile(QDir(metadataPath()).filePath(QStringLiteral("capitals.JSON")), capitals.toMetadata());
    const Recording hidden = recording(QStringLiteral("hidden"), at(11));
    writeFile(QDir(metadataPath()).filePath(QStringLiteral(".hidden.json")), hidden.toMetadata());

    // The first six are ".json" files that fail to decode, each in another way: cut short, without
    // a byte, without a date, with a fraction of a second, not an object, not text. The last two
    // hold good metadata and are passed over for their names alone. The binary one gives its
    // length, as it contains a zero byte that would otherwise end it.
    const std::pair<const char *, QByteArray> damaged[] = {
        {"invalid.json", "{\"id\":\"invalid\","},
        {"empty.json", ""},
        {"no-date.json", R"({"id":"no-date"})"},
        {"fraction.json", R"({"id":"fraction","createdAt":"2025-03-01T09:30:00.5Z"})"},
        {"array.json", "[1,2]"},
        {"binary.json", QByteArray("\xff\xfe\x00\x01", 4)},
        {"backup.json.bak", recording(QStringLiteral("backup")).toMetadata()},
        {"noextension", recording(QStringLiteral("noextension")).toMetadata()},
    };
    for (const auto &[name, bytes] : damaged)
        writeFile(QDir(metadataPath()).filePath(QString::fromUtf8(name)), bytes);
    // A folder may carry the suffix too, and must not be taken for a recording.
    QDir(metadataPath()).mkdir(QStringLiteral("folder.json"));

    EXPECT_EQ(LocalRecordingStore::loadAll(), (std::vector<Recording>{listed(hidden), listed(capitals), listed(good)}));
    // Reading one that is damaged says so.
    EXPECT_THROW((void)LocalRecordingStore::load(QStringLiteral("invalid")), DecodingError);
    // The listing passed over this same file in silence; load() was asked for one recording and
    // has to tell a damaged one from a missing one, which is nullopt.
    EXPECT_THROW((void)LocalRecordingStore::load(QStringLiteral("no-date")), DecodingError);
}

TEST_F(RecordingStore, AListingThatFailsIsAnError)
{
    // A plain file stands where the metadata folder belongs. That differs from a folder that does
    // not exist yet, which lists as empty: here an empty list would pass off a failure as having
    // no recordings.
    writeFile(QDir(recordingsPath()).filePath(QStringLiteral("metadata")), "not a folder");
    EXPECT_THROW((void)LocalRecordingStore::loadAll(), std::system_error);
    // Saving needs the same folder, so it fails as well instead of replacing the file in its way.
    EXPECT_THROW(LocalRecordingStore::save(recording(QStringLiteral("rec-1"))), std::system_error);
}

// A segment this version cannot read is left out and the recording kept; the next save
// writes the recording without it, so the file as it was is kept beside it first.
TEST_F(RecordingStore, APartlyReadableRecordingIsKeptAndItsOriginalTooBeforeItIsWrittenBack)
{
    // Three good segments, with the unknown one placed second by withUndecodableSegment.
    const Recording r = recording(QStringLiteral("rec-1"), at(9), 3);
    const QByteArray original = withUndecodableSegment(r);
    writeFile(metadataFile(r.id), original);
    const Recording other = recording(QStringLiteral("rec-2"), at(8));
    LocalRecordingStore::save(other);

    // The listing alone has to make the copy: nothing has called load() for this recording yet,
    // and the copy is checked right after.
    EXPECT_EQ(LocalRecordingStore::loadAll(), (std::vector<Recording>{listed(r), listed(other)}));
    const QString kept = LocalRecordingStore::originalMetadataURL(r.id).toLocalFile();
    EXPECT_EQ(readFile(kept), original);
    EXPECT_EQ(modeOf(kept), 0600u);
    // A recording that was read completely gets no copy, so ordinary files are not doubled.
    EXPECT_FALSE(QFileInfo::exists(LocalRecordingStore::originalMetadataURL(other.id).toLocalFile()));

    // What load() returns lacks the unknown segment, so the save below drops it from the metadata
    // file, and from then on the copy is the one place that still has it.
    std::optional<Recording> loaded = LocalRecordingStore::load(r.id);
    ASSERT_TRUE(loaded);
    loaded->title = QStringLiteral("Renamed");
    LocalRecordingStore::save(*loaded);
    EXPECT_EQ(LocalRecordingStore::load(r.id), loaded);
    EXPECT_EQ(readFile(kept), original) << "the earliest copy holds the most; a later read does not replace it";
    EXPECT_EQ(LocalRecordingStore::loadAll().size(), 2u) << "the kept copy is no recording of its own";

    // The copy belongs to the recording and goes with it; otherwise part of a deleted transcript
    // would stay on the disk.
    LocalRecordingStore::deleteRecording(r.id);
    EXPECT_FALSE(QFileInfo::exists(kept));
}

TEST_F(RecordingStore, DeleteRemovesTheMetadataAndTheAudioOfTheStemOnly)
{
    // The second recording's id begins with the first one's, so matching by prefix would delete
    // both.
    const QString id = QStringLiteral("rec-1");
    LocalRecordingStore::save(recording(id));
    LocalRecordingStore::save(recording(QStringLiteral("rec-10")));
    // The stem is the file name without its last suffix, whatever that suffix is, and a name with
    // no suffix is all stem.
    const QStringList removed{QStringLiteral("rec-1.m4a"), QStringLiteral("rec-1.caf"), QStringLiteral("rec-1.webm"),
                              QStringLiteral("rec-1.audio"), QStringLiteral("rec-1")};
    // Near misses: the stem of "rec-1.m4a.bak" is "rec-1.m4a", and the others differ in a capital
    // or in extra characters. The capital makes this test depend on a file system that tells upper
    // from lower case.
    const QStringList kept{QStringLiteral("rec-1.m4a.bak"), QStringLiteral("rec-10.m4a"), QStringLiteral("Rec-1.m4a"),
                           QStringLiteral("rec-1x.m4a"), QStringLiteral("xrec-1.m4a")};
    for (const QString &name : removed + kept)
        writeFile(audioFile(name), name.toUtf8());
    QDir(recordingsPath()).mkdir(QStringLiteral("rec-1.d")); // folders are never taken

    // One call has to take the metadata file and all five audio names.
    LocalRecordingStore::deleteRecording(id);
    EXPECT_FALSE(QFileInfo::exists(metadataFile(id)));
    for (const QString &name : removed)
        EXPECT_FALSE(QFileInfo::exists(audioFile(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(audioFile(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(audioFile(QStringLiteral("rec-1.d"))).isDir());
    // The metadata of "rec-10" is untouched too, so that recording still lists.
    EXPECT_EQ(idsOf(LocalRecordingStore::loadAll()), QStringList{QStringLiteral("rec-10")});

    // Nothing left to remove, and an id that never had files: no error.
    EXPECT_NO_THROW(LocalRecordingStore::deleteRecording(id));
    EXPECT_NO_THROW(LocalRecordingStore::deleteRecording(QStringLiteral("never")));
}

TEST_F(RecordingStore, DeletingTheIdMetadataNeverTakesTheMetadataFolder)
{
    // The metadata folder lies among the audio files and its name is exactly this id, so by the
    // stem rule alone it would match.
    const Recording named = recording(QStringLiteral("metadata"));
    const Recording other = recording(QStringLiteral("other"));
    LocalRecordingStore::save(named);
    LocalRecordingStore::save(other);
    writeFile(audioFile(QStringLiteral("metadata.m4a")), "audio");

    LocalRecordingStore::deleteRecording(named.id);
    EXPECT_FALSE(QFileInfo::exists(audioFile(QStringLiteral("metadata.m4a"))));
    // Losing the folder would lose every other recording's metadata with it, which is why `other`
    // is listed again below.
    EXPECT_TRUE(QFileInfo(metadataPath()).isDir());
    EXPECT_EQ(LocalRecordingStore::loadAll(), std::vector<Recording>{listed(other)});
}

TEST_F(RecordingStore, ProtectFileMakesAnExistingFilePrivate)
{
    const QString path = audioFile(QStringLiteral("rec-1.m4a"));
    writeFile(path, "audio");
    // Opened up by hand first, so that the 0600 below can come from nothing but protectFile,
    // whatever mode writeFile gave the file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    LocalRecordingStore::protectFile(QUrl::fromLocalFile(path));
    EXPECT_EQ(modeOf(path), 0600u);
    // A file that is not there is no error, so a caller need not check for it first.
    EXPECT_NO_THROW(LocalRecordingStore::protectFile(QUrl::fromLocalFile(audioFile(QStringLiteral("missing.m4a")))));
}

// Audio from elsewhere comes piece by piece into a hidden file of the recordings folder that
// is private from its first byte, even under a permissive umask, and takes its name whole,
// replacing what was there only then; a file outside the recordings folder is refused and
// nothing is written there; audio that never took a name leaves nothing behind.
TEST_F(RecordingStore, IncomingAudioComesPrivatelyAndTakesItsNameWhole)
{
    // With a umask of 0 nothing is taken away from the mode a file is created with, so the private
    // modes below have to be asked for by the store itself.
    const ScopedUmask permissive(0);
    const QString path = audioFile(QStringLiteral("cloud-1.webm"));
    // Hidden files are included so that a pending file left over would be seen; folders are not,
    // so the metadata folder does not matter here.
    const auto filesThere = [] { return QDir(recordingsPath()).entryList(QDir::Files | QDir::Hidden); };
    {
        LocalRecordingStore::IncomingAudio first;
        first.append("first");
        first.place(QUrl::fromLocalFile(path));
    }
    {
        // Takes the name the first one already holds. The checks sit between two appends, while
        // the file is part written.
        LocalRecordingStore::IncomingAudio second;
        second.append("sec");
        // The pending file lies in the same folder as the final one, so taking the name can be a
        // rename within one file system and need not copy the audio.
        const QFileInfo pending(second.pendingPath());
        EXPECT_EQ(pending.path(), recordingsPath());
        EXPECT_TRUE(pending.fileName().startsWith(u'.')) << "a file being written is hidden";
        EXPECT_EQ(modeOf(pending.filePath()), 0600u);
        second.append("ond");
        // Until place() is called, a reader of the final name gets the earlier audio complete.
        EXPECT_EQ(readFile(path), QByteArray("first")) << "replaced before the audio had all come";
        second.place(QUrl::fromLocalFile(path));
    }
    EXPECT_EQ(readFile(path), QByteArray("second"));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(recordingsPath()), 0700u);
    EXPECT_EQ(filesThere(), QStringList{QStringLiteral("cloud-1.webm")}) << "no hidden file is left behind";

    {
        // place() is not called, so the end of this block, where the object is destroyed, has to
        // remove the pending file.
        LocalRecordingStore::IncomingAudio abandoned;
        abandoned.append("part of a third");
    }
    EXPECT_EQ(readFile(path), QByteArray("second"));
    EXPECT_EQ(filesThere(), QStringList{QStringLiteral("cloud-1.webm")}) << "an abandoned part is left behind";

    // Four ways out: a path in the home folder, a file in a subfolder, a path that starts inside
    // but climbs out with "..", and the metadata folder itself, which is a direct child of the
    // recordings folder but no audio file.
    for (const QString &elsewhere :
         {home() + QStringLiteral("/cloud-1.m4a"), recordingsPath() + QStringLiteral("/metadata/cloud-1.json"),
          recordingsPath() + QStringLiteral("/../cloud-1.m4a"), recordingsPath() + QStringLiteral("/metadata")}) {
        SCOPED_TRACE(elsewhere.toStdString());
        try {
            // Declared inside the try block, so it is destroyed before the handler runs and the
            // pending file must be gone by the time the folder is looked at below.
            LocalRecordingStore::IncomingAudio incoming;
            incoming.append("audio");
            incoming.place(QUrl::fromLocalFile(elsewhere));
            ADD_FAILURE() << "written outside the recordings folder";
        } catch (const std::system_error &error) {
            EXPECT_EQ(error.code().value(), EINVAL);
        }
        // isFile() and not exists(), because the last of the four paths may be a folder that is
        // rightly there.
        EXPECT_FALSE(QFileInfo(elsewhere).isFile());
        EXPECT_EQ(filesThere(), QStringList{QStringLiteral("cloud-1.webm")});
    }
}

// Audio announced at more than the disk has free is refused before a byte of it is written,
// saying how much it takes and how much there is.
TEST_F(RecordingStore, IncomingAudioLargerThanTheFreeSpaceIsRefused)
{
    LocalRecordingStore::IncomingAudio incoming;
    // A size that fits passes without an exception, so the refusal below is due to the amount and
    // not to the call.
    EXPECT_NO_THROW(incoming.expect(1024));
    // bytesAvailable() gives a negative number when the volume cannot be read, hence the check
    // before it is used in the sum.
    const qint64 free = QStorageInfo(recordingsPath()).bytesAvailable();
    ASSERT_GT(free, 0);
    try {
        // 2 to the power of 40 bytes, one TiB, is added because other programs may free space
        // between the reading and this call.
        incoming.expect(free + (qint64(1) << 40));
        ADD_FAILURE() << "audio larger than the free space was accepted";
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.code().value(), ENOSPC);
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("free"))) << error.what();
    }
}

TEST_F(RecordingStore, ClearTrashStateClearsTheTrashFieldsOnly)
{
    // Besides the five trash fields a course space is set, which has to survive.
    Recording r = recording(QStringLiteral("rec-1"));
    r.courseSpaceId = QStringLiteral("cs");
    r.trashedAt = at(10);
    r.trashGroupId = QStringLiteral("tg");
    r.purgeAfter = at(11);
    r.trashGroupState = QStringLiteral("purging");
    r.purgeInProgress = true;
    LocalRecordingStore::save(r);

    LocalRecordingStore::clearTrashState(r.id);
    // Built from the saved recording with just the five fields reset, so the comparison also fails
    // if any other field is changed.
    Recording expected = r;
    expected.trashedAt.reset();
    expected.trashGroupId.reset();
    expected.purgeAfter.reset();
    expected.trashGroupState.reset();
    expected.purgeInProgress.reset();
    EXPECT_EQ(LocalRecordingStore::load(r.id), expected);

    // Nothing to clear: no file, or one that does not read, which stays as it was.
    LocalRecordingStore::clearTrashState(QStringLiteral("missing"));
    // Clearing must not create a file for an id that has none, since that would list as a new
    // recording.
    EXPECT_FALSE(QFileInfo::exists(metadataFile(QStringLiteral("missing"))));
    writeFile(metadataFile(QStringLiteral("bad")), "{");
    LocalRecordingStore::clearTrashState(QStringLiteral("bad"));
    EXPECT_EQ(readFile(metadataFile(QStringLiteral("bad"))), "{");
}

} // namespace
