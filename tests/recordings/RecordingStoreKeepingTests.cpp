// What the store keeps when a new recording takes an id already used on this computer,
// when a metadata file is far too large, and when the recordings folder moves.
#include "RecordingStoreTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <system_error>

using namespace RecordingStoreTest;

namespace {

using KeptRecordings = StoreTest;

// Feeds the file to the hash from the device, so an oversized file need not be held in memory. A
// file that does not open gives an empty array.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// A back end that started again hands out "session-1" once more: the recording made
// under that id before, 346 captions long, used to be replaced by the new one's files.
TEST_F(KeptRecordings, ANewRecordingOfAnIdInUseKeepsTheEarlierOneWholeUnderAnIdOfItsOwn)
{
    const Recording earlier = recording(QStringLiteral("session-1"), at(9), 346);
    LocalRecordingStore::save(earlier);
    // 616,000 bytes, so that audio cut short or replaced on the way would show in the comparison.
    const QByteArray earlierAudio(154 * 4000, 'a');
    writeFile(audioFile(QStringLiteral("session-1.m4a")), earlierAudio);

    // Moves the files under this id to a free one and returns the new id, which leaves "session-1"
    // open for the next recording.
    const std::optional<QString> keptID = LocalRecordingStore::setAsideExisting(QStringLiteral("session-1"));
    ASSERT_EQ(keptID, QStringLiteral("session-1-kept-1"));

    // Besides the id, the stored audio file name has to follow the move, or the kept recording
    // would point at the audio of the new one. The date, the captions and the rest stay.
    Recording expected = earlier;
    expected.id = *keptID;
    expected.localFileName = QStringLiteral("session-1-kept-1.m4a");
    EXPECT_EQ(LocalRecordingStore::load(*keptID), expected);
    EXPECT_EQ(readFile(LocalRecordingStore::audioFileURL(expected).toLocalFile()), earlierAudio);
    // Both the metadata and the audio have left the old id; create() below would refuse it if a
    // metadata file were still there.
    EXPECT_EQ(LocalRecordingStore::load(QStringLiteral("session-1")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(audioFile(QStringLiteral("session-1.m4a"))));

    // The new recording's files are its own, and both recordings list.
    const Recording next = recording(QStringLiteral("session-1"), at(11), 3);
    LocalRecordingStore::create(next);
    EXPECT_EQ(LocalRecordingStore::loadAll(), (std::vector<Recording>{listed(next), listed(expected)}));

    // Once more: the next free id, and the first kept recording stays as it is.
    writeFile(audioFile(QStringLiteral("session-1.m4a")), "second");
    // "-kept-1" is taken, so the number goes up to 2 and the first kept recording is not
    // overwritten.
    EXPECT_EQ(LocalRecordingStore::setAsideExisting(QStringLiteral("session-1")), QStringLiteral("session-1-kept-2"));
    EXPECT_EQ(LocalRecordingStore::load(*keptID), expected);
    EXPECT_EQ(readFile(audioFile(QStringLiteral("session-1-kept-2.m4a"))), QByteArray("second"));
    // Three captions, not 346: this is the second recording and not another copy of the first.
    EXPECT_EQ(LocalRecordingStore::load(QStringLiteral("session-1-kept-2"))->transcriptSegments.size(), 3);

    EXPECT_EQ(LocalRecordingStore::setAsideExisting(QStringLiteral("session-1")), std::nullopt)
        << "an id without files has nothing to keep";
}

TEST_F(KeptRecordings, WhatCannotBeReadIsKeptByteForByte)
{
    // A good save comes first and is then overwritten with JSON that breaks off, so the store has
    // a recording it can find but not decode.
    const QString id = QStringLiteral("session-7");
    LocalRecordingStore::save(recording(id));
    const QByteArray damaged("{\"id\": \"session-7\", \"createdAt\": 12");
    writeFile(metadataFile(id), damaged);
    writeFile(audioFile(QStringLiteral("session-7.caf")), "caf audio");

    // The id inside the file cannot be rewritten when the file does not decode, so the file moves
    // as it is. Its text still says "session-7" under the new name, and refusing to move it would
    // leave the id blocked.
    ASSERT_EQ(LocalRecordingStore::setAsideExisting(id), QStringLiteral("session-7-kept-1"));
    EXPECT_EQ(readFile(metadataFile(QStringLiteral("session-7-kept-1"))), damaged);
    // The audio keeps its own suffix; the move is not tied to ".m4a".
    EXPECT_EQ(readFile(audioFile(QStringLiteral("session-7-kept-1.caf"))), QByteArray("caf audio"));
    EXPECT_FALSE(QFileInfo::exists(metadataFile(id)));
}

TEST_F(KeptRecordings, CreatingNeverReplacesAMetadataFile)
{
    const Recording first = recording(QStringLiteral("session-1"), at(9), 5);
    LocalRecordingStore::create(first);
    EXPECT_EQ(LocalRecordingStore::load(first.id), first);

    try {
        // Another date and one caption instead of five, so even a partial replacement would show
        // in the load below. Unlike save(), which replaces, create() has to fail when the file
        // exists.
        LocalRecordingStore::create(recording(QStringLiteral("session-1"), at(10), 1));
        ADD_FAILURE() << "a second recording of the id was created over the first";
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.code().value(), EEXIST);
    }
    EXPECT_EQ(LocalRecordingStore::load(first.id), first);
    // Hidden files are listed too, so a temporary file left by the refused attempt would be found.
    EXPECT_EQ(QDir(metadataPath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("session-1.json")})
        << "nothing is left behind";
}

// A lecture of three hours: two captions (the source and its translation) every
// 0.9 seconds, with long lines.
Recording threeHourLecture()
{
    Recording r = recording(QStringLiteral("lecture"), at(9), 0);
    // 10,800,000 ms in steps of 900 make 12,000 rounds of two captions, 24,000 segments in all.
    // The last pair starts at 10,799,100 and ends at 10,799,980, still within the duration.
    r.durationMs = 3 * 3600 * 1000;
    const QString english = QStringLiteral("and so the enzyme binds to the substrate at its active site, which lowers "
                                           "the activation energy of the reaction by a considerable amount %1");
    const QString chinese = QString::fromUtf8("因此酶在其活性位点与底物结合，从而大大降低了反应的活化能，这就是催化作用的基本原理 %1");
    for (qint64 ms = 0, n = 0; ms < r.durationMs; ms += 900, ++n) {
        r.transcriptSegments.push_back({QStringLiteral("segment-%1").arg(n), LanguageCode::english,
                                        english.arg(n), ms, ms + 880, true, std::nullopt});
        // The translation has the times of its source, and its id gets a suffix so that the two
        // stay apart.
        r.transcriptSegments.push_back({QStringLiteral("segment-%1-zh").arg(n), LanguageCode::mandarin,
                                        chinese.arg(n), ms, ms + 880, true, LanguageCode::mandarin});
    }
    return r;
}

TEST_F(KeptRecordings, AThreeHourLectureLoadsWholeAndListsWithoutItsTranscript)
{
    const Recording lecture = threeHourLecture();
    LocalRecordingStore::save(lecture);
    const qint64 size = QFileInfo(metadataFile(lecture.id)).size();
    RecordProperty("metadataBytes", std::to_string(size));
    // Doubled, so the file of a three-hour lecture has to stay under half the limit. A metadata
    // format that grows much wordier fails here before users' recordings become unreadable.
    EXPECT_LT(size * 2, LocalRecordingStore::maximumMetadataBytes) << "the limit leaves room for longer lectures";

    // load() brings back each caption, while the listing below has to match the reduced form.
    EXPECT_EQ(LocalRecordingStore::load(lecture.id), lecture);
    const std::vector<Recording> listing = LocalRecordingStore::loadAll();
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing.front(), listed(lecture)) << "the listing keeps no transcript in memory";
}

// A 150 MB metadata file used to be decoded whole and kept in memory for good.
TEST_F(KeptRecordings, AMetadataFileAboveTheLimitIsNeitherReadNorTouched)
{
    const Recording good = recording(QStringLiteral("good"), at(9));
    LocalRecordingStore::save(good);
    const QString huge = metadataFile(QStringLiteral("huge"));
    {
        // The block closes the file before it is measured and read.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Begins like good metadata, so the refusal has to come from the size and not from the
        // first bytes.
        ASSERT_TRUE(file.write("{\"id\":\"huge\",\"createdAt\":\"2025-03-01T09:00:00Z\",\"title\":\""));
        // One byte over, the smallest size that has to be refused.
        ASSERT_TRUE(file.resize(LocalRecordingStore::maximumMetadataBytes + 1));
    }
    const QByteArray digest = digestOf(huge);

    // In the listing an oversized file is passed over like a damaged one, and the good recording
    // still shows.
    EXPECT_EQ(LocalRecordingStore::loadAll(), std::vector<Recording>{listed(good)});
    try {
        (void)LocalRecordingStore::load(QStringLiteral("huge"));
        ADD_FAILURE() << "an oversized file was read";
    } catch (const std::system_error &error) {
        // The error has its own code and names the path, so it can be told from damaged contents
        // and the file can be found.
        EXPECT_EQ(error.code().value(), EFBIG);
        EXPECT_NE(std::string(error.what()).find(huge.toStdString()), std::string::npos) << error.what();
    }
    EXPECT_EQ(QFileInfo(huge).size(), LocalRecordingStore::maximumMetadataBytes + 1);
    EXPECT_EQ(digestOf(huge), digest);
    // No copy is made either, as happens for a partly readable recording; it would take up the
    // same space again.
    EXPECT_FALSE(QFileInfo::exists(huge + QStringLiteral(".original")));
}

// The folder earlier versions wrote to moves at start-up; a name both folders hold stays
// in each, and nothing is deleted.
TEST_F(KeptRecordings, EarlierRecordingsMoveOnceWithoutReplacingAnything)
{
    struct Case
    {
        const char *name;
        bool newFolderExists;
    };
    for (const Case &c : {Case{"into no folder", false}, Case{"merged into a folder", true}}) {
        SCOPED_TRACE(c.name);
        // Clears what the case before moved here, so that the first case really starts without a
        // recordings folder.
        QDir(recordingsPath()).removeRecursively();
        const QString earlier = LocalRecordingStore::earlierRecordingsDirectory();
        // Were both paths the same, the move would have nothing to do and the checks below would
        // prove nothing.
        ASSERT_NE(QDir::cleanPath(earlier), QDir::cleanPath(recordingsPath()));
        writeFile(QDir(earlier).filePath(QStringLiteral("old.m4a")), "old audio");
        writeFile(QDir(earlier).filePath(QStringLiteral("metadata/old.json")), recording(QStringLiteral("old")).toMetadata());
        // The name that clashes in the second case, with different contents on each side so that
        // it shows which copy is where.
        writeFile(QDir(earlier).filePath(QStringLiteral("both.m4a")), "earlier copy");
        if (c.newFolderExists) {
            LocalRecordingStore::save(recording(QStringLiteral("new")));
            writeFile(audioFile(QStringLiteral("both.m4a")), "newer copy");
        }

        const LocalRecordingStore::FolderMerge merge = LocalRecordingStore::moveEarlierRecordings();

        EXPECT_EQ(readFile(audioFile(QStringLiteral("old.m4a"))), QByteArray("old audio"));
        EXPECT_TRUE(LocalRecordingStore::load(QStringLiteral("old")));
        if (c.newFolderExists) {
            // Only "both.m4a" stays behind: "old.m4a" and its metadata have no counterpart in the
            // new folder and move one by one.
            EXPECT_EQ(merge.left, 1);
            EXPECT_TRUE(LocalRecordingStore::load(QStringLiteral("new")));
            EXPECT_EQ(readFile(audioFile(QStringLiteral("both.m4a"))), QByteArray("newer copy"));
            EXPECT_EQ(readFile(QDir(earlier).filePath(QStringLiteral("both.m4a"))), QByteArray("earlier copy"));
            EXPECT_FALSE(QFileInfo::exists(QDir(earlier).filePath(QStringLiteral("old.m4a"))));
            EXPECT_FALSE(QFileInfo::exists(QDir(earlier).filePath(QStringLiteral("metadata"))))
                << "an emptied folder goes";
        } else {
            // With no folder in the way nothing clashes, so "both.m4a" moves too and the earlier
            // folder disappears.
            EXPECT_EQ(merge.left, 0);
            EXPECT_EQ(readFile(audioFile(QStringLiteral("both.m4a"))), QByteArray("earlier copy"));
            EXPECT_FALSE(QFileInfo::exists(earlier));
        }

        // A second start finds nothing more to move.
        const LocalRecordingStore::FolderMerge again = LocalRecordingStore::moveEarlierRecordings();
        // In the merged case "both.m4a" is still in the earlier folder, but it clashes again and
        // so does not count as moved.
        EXPECT_EQ(again.moved, 0);
        // Removes the copy that stayed behind, so that nothing of one case is left for what runs
        // next.
        QDir(earlier).removeRecursively();
    }
}

} // namespace
