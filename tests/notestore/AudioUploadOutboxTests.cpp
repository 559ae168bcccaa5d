/*
 * Exercises the engine's queue of recordings that wait for upload. Recording and owner together
 * identify a row, while failures and single deletions address it by operation id. Reads return one
 * owner's rows, those with fewer failed attempts first and then the oldest. The tests queue rows,
 * record failures or delete, and then read back, so the expected rows reflect the whole sequence
 * of calls.
 */
#include "NoteStoreTestSupport.h"

#include "notestore/NoteStoreError.h"

using namespace NoteStoreTest;

namespace {

using AudioUploadOutboxTest = EngineTest;

TEST_F(AudioUploadOutboxTest, QueueingARecordingAgainKeepsItsPlace)
{
    const PendingAudioUpload first = engine->enqueueAudioUpload(QStringLiteral("R"), QStringLiteral("A"),
                                                                QStringLiteral("r.m4a"), QStringLiteral("audio/mp4"),
                                                                QStringLiteral("op1"));
    EXPECT_EQ(first.attempts, 0);
    EXPECT_FALSE(first.lastError);
    engine->recordAudioUploadFailure(QStringLiteral("op1"), QStringLiteral("offline"));
    const PendingAudioUpload second = engine->enqueueAudioUpload(QStringLiteral("R"), QStringLiteral("A"),
                                                                 QStringLiteral("r.webm"), QStringLiteral("audio/webm"),
                                                                 QStringLiteral("op2"));
    // Only the file name and type come from the second call. The operation id op1, the queue time,
    // the one failed attempt and its error all stay, and op2 is not used.
    EXPECT_EQ(second, (PendingAudioUpload{QStringLiteral("op1"), QStringLiteral("R"), QStringLiteral("A"),
                                          QStringLiteral("r.webm"), QStringLiteral("audio/webm"), first.queuedAt, 1,
                                          QStringLiteral("offline")}));
    EXPECT_EQ(engine->audioUploads(QStringLiteral("A"), 20), std::vector<PendingAudioUpload>{second});

    (void)engine->enqueueAudioUpload(QStringLiteral("R"), QStringLiteral("B"), QStringLiteral("r.m4a"),
                                     QStringLiteral("audio/mp4"), QStringLiteral("op3"));
    // The same recording queued for another owner is a row of its own, so each owner reads exactly
    // one.
    EXPECT_EQ(engine->audioUploads(QStringLiteral("B"), 20).size(), 1u);
    EXPECT_EQ(engine->audioUploads(QStringLiteral("A"), 20).size(), 1u);
}

TEST_F(AudioUploadOutboxTest, ReadsAreOldestFirstAndClamped)
{
    // The database is used directly on the next line, so it has to be open by then. One
    // transaction around the 150 inserts spares a commit for each.
    engine->openIfNeeded();
    engine->database().transaction([&] {
        for (int i = 0; i < 150; ++i)
            (void)engine->enqueueAudioUpload(QStringLiteral("r%1").arg(i), QStringLiteral("A"), QStringLiteral("f"),
                                             QStringLiteral("audio/mp4"), QStringLiteral("op%1").arg(i));
    });
    // The limit is held between 1 and 100: 0 and -5 still give one row, and 250 gives 100 of the
    // 150 queued.
    EXPECT_EQ(engine->audioUploads(QStringLiteral("A"), 0).size(), 1u);
    EXPECT_EQ(engine->audioUploads(QStringLiteral("A"), -5).size(), 1u);
    EXPECT_EQ(engine->audioUploads(QStringLiteral("A"), 250).size(), 100u);
    EXPECT_EQ(engine->audioUploads(QStringLiteral("A"), 3).front().operationId, QStringLiteral("op0"));

    // Beyond the first hundred of the owner, a new recording is still read back.
    const PendingAudioUpload late = engine->enqueueAudioUpload(QStringLiteral("new"), QStringLiteral("A"),
                                                               QStringLiteral("n.m4a"), QStringLiteral("audio/mp4"),
                                                               QStringLiteral("op-new"));
    EXPECT_EQ(late.operationId, QStringLiteral("op-new"));
    EXPECT_EQ(late.recordingId, QStringLiteral("new"));
}

// A row that keeps failing must not hold the head of every read: rows with fewer failed
// attempts come first, the oldest first among equals.
TEST_F(AudioUploadOutboxTest, ReadsPutRowsThatFailedMoreOftenAfterTheOthers)
{
    for (const char *id : {"old", "middle", "new"})
        (void)engine->enqueueAudioUpload(QString::fromUtf8(id), QStringLiteral("A"), QStringLiteral("f"),
                                         QStringLiteral("audio/mp4"), QStringLiteral("op-") + QString::fromUtf8(id));
    // Leaves "old" with two failures, "middle" with one and "new" with none, which is the reverse
    // of the order they were queued in. Sorting by age alone would therefore give a different
    // result.
    engine->recordAudioUploadFailure(QStringLiteral("op-old"), QStringLiteral("offline"));
    engine->recordAudioUploadFailure(QStringLiteral("op-old"), QStringLiteral("offline"));
    engine->recordAudioUploadFailure(QStringLiteral("op-middle"), QStringLiteral("offline"));

    std::vector<QString> order;
    for (const PendingAudioUpload &row : engine->audioUploads(QStringLiteral("A"), 20))
        order.push_back(row.recordingId);
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("new"), QStringLiteral("middle"), QStringLiteral("old")}));
    // The limit is applied after sorting, so a read of one row gets the row without failures and
    // not the oldest.
    EXPECT_EQ(engine->audioUploads(QStringLiteral("A"), 1).front().recordingId, QStringLiteral("new"));
}

TEST_F(AudioUploadOutboxTest, FailuresCountAndKeepTheFirstThousandCharacters)
{
    (void)engine->enqueueAudioUpload(QStringLiteral("R"), QStringLiteral("A"), QStringLiteral("f"),
                                     QStringLiteral("audio/mp4"), QStringLiteral("op"));
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
    // The limit counts whole characters, not UTF-16 units. The 999 letters and the family make
    // 1000 characters, although they take 1007 units, so the family is kept in one piece and only
    // "zz" is cut off.
    const std::pair<QString, QString> cases[] = {
        {QString(1500, u'x'), QString(1000, u'x')},
        {QString(999, u'y') + family + QStringLiteral("zz"), QString(999, u'y') + family},
        {QStringLiteral("short"), QStringLiteral("short")},
    };
    qint64 attempts = 0;
    for (const auto &[message, kept] : cases) {
        engine->recordAudioUploadFailure(QStringLiteral("op"), message);
        const PendingAudioUpload row = engine->audioUploads(QStringLiteral("A"), 1).front();
        // All three cases hit the same row, so the attempts run 1, 2, 3 while lastError holds just
        // the latest message.
        EXPECT_EQ(row.attempts, ++attempts);
        EXPECT_EQ(row.lastError, kept);
    }
    // An unknown operation id is ignored by both calls without an error, and the existing row
    // keeps its three attempts.
    engine->recordAudioUploadFailure(QStringLiteral("unknown"), QStringLiteral("x"));
    engine->deleteAudioUpload(QStringLiteral("unknown"));
    EXPECT_EQ(engine->audioUploads(QStringLiteral("A"), 1).front().attempts, 3);
}

TEST_F(AudioUploadOutboxTest, DeletingByOperationOrRecording)
{
    for (const char *owner : {"A", "B"})
        (void)engine->enqueueAudioUpload(QStringLiteral("R"), QString::fromUtf8(owner), QStringLiteral("f"),
                                         QStringLiteral("audio/mp4"), QStringLiteral("op-") + QString::fromUtf8(owner));
    // Deleting by recording also takes the owner, so the row of B for the same recording survives
    // until its own operation is deleted.
    engine->deleteAudioUploads(QStringLiteral("R"), QStringLiteral("A"));
    EXPECT_TRUE(engine->audioUploads(QStringLiteral("A"), 10).empty());
    EXPECT_EQ(engine->audioUploads(QStringLiteral("B"), 10).size(), 1u);
    engine->deleteAudioUpload(QStringLiteral("op-B"));
    EXPECT_TRUE(engine->audioUploads(QStringLiteral("B"), 10).empty());
}

TEST_F(AudioUploadOutboxTest, ACorruptRowFailsOnlyItsOwnersRead)
{
    for (const char *owner : {"A", "B"})
        (void)engine->enqueueAudioUpload(QStringLiteral("R"), QString::fromUtf8(owner), QStringLiteral("f"),
                                         QStringLiteral("audio/mp4"), QStringLiteral("op-") + QString::fromUtf8(owner));
    // file_name is NOT NULL; a table written elsewhere may lack the constraint.
    engine->database().execute("CREATE TABLE loose AS SELECT * FROM audio_upload_outbox");
    // CREATE TABLE AS SELECT copies the values but not the constraints, which is why NULL is
    // accepted here.
    engine->database().execute("UPDATE loose SET file_name = NULL WHERE owner_id = 'A'");
    // The loose copy takes over the name of the real table, so the engine's next read goes to it.
    engine->database().execute("DROP TABLE audio_upload_outbox");
    engine->database().execute("ALTER TABLE loose RENAME TO audio_upload_outbox");
    try {
        (void)engine->audioUploads(QStringLiteral("A"), 10);
        // Reached only when the read returns normally, which would mean that the row without a
        // file name was handed out.
        ADD_FAILURE() << "no error";
    } catch (const NoteStoreError &error) {
        EXPECT_EQ(error, NoteStoreError::invalidDatabase(QStringLiteral("An audio upload row is corrupt")));
    }
    // Both rows are in the same table, but the read is limited to the owner, so the corrupt row of
    // A does not disturb B.
    EXPECT_EQ(engine->audioUploads(QStringLiteral("B"), 10).size(), 1u);
}

} // namespace
