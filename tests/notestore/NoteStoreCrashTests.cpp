/*
 * Runs the saving program in a child process, kills it with SIGKILL and then opens the same
 * database folder to compare what is stored with what the child reported. Reports flow through the
 * child's output pipe into a map from note id to the highest revision seen, which is kept across
 * the rounds, so a later round also proves that earlier saves are still there. The child has to be
 * dead and its pipe drained before the engine opens the folder and the comparison starts.
 */
#include "NoteStoreTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <map>
#include <sys/prctl.h>

using namespace NoteStoreTest;

namespace {

struct ReportedSave
{
    qint64 revision = 0;
    QString plainText;
};

// Reads the complete lines the child wrote; a line cut by the kill is not a finished save.
void readReports(QProcess &child, QByteArray &buffer, std::map<QString, ReportedSave> &saves, int &lines)
{
    buffer += child.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = buffer.indexOf('\n')) >= 0) {
        const QList<QByteArray> parts = buffer.left(end).split(' ');
        buffer.remove(0, end + 1);
        if (parts.size() != 3)
            continue;
        // A new id starts at revision 0, so its first report replaces the empty entry; later ones
        // replace it if their revision is not lower.
        ReportedSave &save = saves[QString::fromUtf8(parts[0])];
        const qint64 revision = parts[1].toLongLong();
        if (revision >= save.revision)
            save = ReportedSave{revision, QString::fromUtf8(parts[2])};
        ++lines;
    }
}

// A process saving notes is killed at random moments. After each kill the database is
// intact, holds every save the process reported as finished, and every stored note is
// whole: its revision row and its queued snapshot were written with it.
TEST(NoteStoreCrash, KilledWhileSavingLosesNothingFinished)
{
    QTemporaryDir folder;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);

    std::map<QString, ReportedSave> reported;
    constexpr int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        QProcess child;
        // If the test process itself dies, the kernel kills the child too, which would otherwise
        // go on saving without end.
        child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(VOXTIDE_NOTESTORE_CRASH_CHILD), {folder.path(), QStringLiteral("r%1").arg(round)});
        ASSERT_TRUE(child.waitForStarted(5000));

        const int killAfterLines = 1 + int(random.bounded(60));
        QByteArray buffer;
        int lines = 0;
        QElapsedTimer clock;
        clock.start();
        while (lines < killAfterLines && clock.elapsed() < 5000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            readReports(child, buffer, reported, lines);
        }
        ASSERT_EQ(child.state(), QProcess::Running) << "the saving process ended on its own";
        // Kill somewhere inside one of the next saves.
        QThread::usleep(random.bounded(3000));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(5000));
        // Lines written before the kill can still wait in the pipe, and they count as finished
        // saves. A half line stays in buffer and is dropped with it at the end of the round.
        readReports(child, buffer, reported, lines);
        ASSERT_GE(lines, 1);

        NoteStoreEngine engine(folder.path());
        engine.openIfNeeded();
        {
            NoteDatabase::Query integrity = engine.database().query("PRAGMA integrity_check");
            ASSERT_TRUE(integrity.step());
            EXPECT_EQ(integrity.text(0), QStringLiteral("ok")) << "round " << round;
        }

        std::map<QString, Note> stored;
        for (const Note &note : engine.notes())
            stored.emplace(note.id, note);
        for (const auto &[id, save] : reported) {
            const auto found = stored.find(id);
            ASSERT_NE(found, stored.end()) << "round " << round << ": a reported note is missing";
            // The stored revision may be higher, because the kill can fall between a finished save
            // and its report. The texts can be compared at equal revisions only.
            EXPECT_GE(found->second.revision, save.revision);
            if (found->second.revision == save.revision) {
                EXPECT_EQ(found->second.plainText, save.plainText);
            }
        }
        for (const auto &[id, note] : stored) {
            const std::vector<NoteRevisionSnapshot> revisions = engine.revisions(id, std::nullopt);
            ASSERT_FALSE(revisions.empty());
            EXPECT_EQ(revisions.front().note, note) << "round " << round << ": note without its revision row";
            EXPECT_EQ(revisions.front().origin, QStringLiteral("local"));
            const std::vector<PendingNoteMutation> rows = engine.pendingMutations(id);
            // The child saves without an expected revision, so repeated saves of a note leave one
            // queued row holding its latest snapshot.
            ASSERT_EQ(rows.size(), 1u) << "round " << round;
            EXPECT_EQ(rows.front().mutation.patch, NotePatch::snapshotOf(note)) << "round " << round;
            EXPECT_EQ(rows.front().id(), revisions.front().operationId);
        }
    }
    EXPECT_GE(reported.size(), 3u);
}

} // namespace
