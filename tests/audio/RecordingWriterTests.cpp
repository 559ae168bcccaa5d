/*
 * Feeds generated 16-bit samples to a RecordingWriter, finishes it, and judges the file left on
 * disk by its format, length, sound, box layout and permissions. Writing and finishing happen on
 * the test's thread while encoding runs on another, so tests wait for finish() to complete before
 * they read the file, and guard whatever the writer's callbacks touch. The last tests run the
 * writer in a child process, which can be killed or limited without harm to the test program.
 */
#include "RecordingFileProbe.h"

#include "audio/RecordingWriter.h"
#include "support/FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <atomic>
#include <csignal>
#include <mutex>
#include <numbers>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// Samples per second of everything written and decoded here, so 2400 samples, or 4800 bytes, are
// 100 ms.
constexpr int rate = 24000;

// The phase follows from the position in the whole recording, not in the chunk, so consecutive
// chunks join without a jump. tone(2400, 2400) starts at 0.1 s, where a 440 Hz wave has completed
// exactly 44 cycles.
QByteArray tone(qint64 firstSample, qint64 samples, double frequency = 440, double amplitude = 0.5)
{
    QByteArray bytes(samples * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<int16_t *>(bytes.data());
    for (qint64 i = 0; i < samples; ++i)
        out[i] = int16_t(std::lround(amplitude * 32767
                                     * std::sin(2 * std::numbers::pi * frequency * double(firstSample + i) / rate)));
    return bytes;
}

// Writes `seconds` of tone in 100 ms frames, as a capture would.
void writeTone(RecordingWriter &writer, double seconds, double frequency = 440)
{
    // The length is rounded to whole 100 ms frames: 12.0 s gives 120 writes and 0.5 s gives 5. The
    // tone starts at phase 0 on each call.
    const qint64 frames = qint64(std::llround(seconds * 10));
    for (qint64 i = 0; i < frames; ++i)
        writer.write(tone(i * 2400, 2400, frequency));
}

// Waits for finish() to complete; false when the completion never came.
[[nodiscard]] bool finishAndWait(RecordingWriter &writer)
{
    // Shared with the callback because this function gives up after 60 s. A completion that came
    // later would otherwise set a promise that no longer exists.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    writer.finish([done] { done->set_value(); });
    return future.wait_for(60s) == std::future_status::ready;
}

// A sine rises through zero once a cycle, so this count divided by the seconds between `from` and
// `to` is its frequency. `to` is exclusive and must not exceed the number of samples.
int risingZeroCrossings(const std::vector<int16_t> &samples, size_t from, size_t to)
{
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings;
}

// Gives each test an empty folder that is removed with it. Subfolders are not created here, so a
// test can see what the writer creates by itself.
class RecordingWriterTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString pathIn(const QString &relative) const { return dir.filePath(relative); }
    static QUrl urlOf(const QString &path) { return QUrl::fromLocalFile(path); }
};

TEST_F(RecordingWriterTest, WritesAnAACFileOfTheSameSound)
{
    // The "recordings" folder does not exist yet; the writer has to create it.
    const QString path = pathIn(QStringLiteral("recordings/lecture.m4a"));
    RecordingWriter writer(urlOf(path));
    writeTone(writer, 12.0);
    ASSERT_TRUE(finishAndWait(writer));

    QString diagnostics;
    const auto probe = RecordingFileProbe::probe(path, &diagnostics);
    ASSERT_TRUE(probe.has_value()) << qPrintable(diagnostics);
    EXPECT_EQ(probe->codecName, QStringLiteral("aac"));
    EXPECT_EQ(probe->sampleRate, 24000);
    EXPECT_EQ(probe->channels, 1);
    // The encoder aims at the rate on average; a tone is cheaper or dearer than speech.
    EXPECT_NEAR(double(probe->bitRate), 32000.0, 6000.0);
    EXPECT_NEAR(probe->durationSeconds, 12.0, 0.1);

    // Finished, the fragments became one plain movie, whose edit list every player honours.
    const std::vector<QByteArray> boxes = topLevelBoxes(path);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], QByteArray("ftyp"));
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), QByteArray("moov")), 1);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), QByteArray("moof")), 0);
    // The rewritten movie is prepared under this name beside the recording, and nothing of it may
    // remain.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));

    // Everything written comes back, give or take the encoder's priming and last frame.
    const std::vector<int16_t> decoded = decodeRecording(path);
    // No sample may be missing: 12 s are 288000. The upper limit allows two more AAC frames of
    // 1024 samples, 290048 in all.
    ASSERT_GE(decoded.size(), size_t(12 * rate));
    ASSERT_LE(decoded.size(), size_t(12 * rate + 2 * 1024));
    const size_t from = rate, to = decoded.size() - rate; // away from the encoder's edges
    // With a second cut from both ends about 10 s remain, so some 4400 crossings are expected.
    EXPECT_NEAR(risingZeroCrossings(decoded, from, to) / (double(to - from) / rate), 440.0, 2.0);
}

// Sample N of the capture is heard at N / 24000 s in the file, as the transcript's times
// say: the encoder's priming is not part of the recording, nor is its last frame's fill.
TEST_F(RecordingWriterTest, CapturedSampleNIsAtTimeNInTheFile)
{
    const QString path = pathIn(QStringLiteral("lecture.m4a"));
    // 120700 samples are 117 AAC frames of 1024 and 892 samples over, so the last frame has to be
    // filled up.
    const qint64 total = 5 * rate + 700; // not a whole number of encoder frames
    // One click near the start, one in the middle and one near the end, so a constant shift and a
    // growing drift would both show.
    const std::vector<qint64> clicks = {3000, 2 * rate + 517, 4 * rate + 1023};
    QByteArray pcm(total * 2, '\0');
    auto *samples = reinterpret_cast<int16_t *>(pcm.data());
    for (const qint64 click : clicks)
        for (qint64 i = 0; i < 48; ++i)
            samples[click + i] = int16_t(i % 2 == 0 ? 20000 : -20000);

    RecordingWriter writer(urlOf(path));
    // The last write is shorter: after 50 writes of 2400 samples, 700 are left.
    for (qint64 at = 0; at < total; at += 2400)
        writer.write(pcm.mid(at * 2, std::min<qint64>(2400, total - at) * 2));
    ASSERT_TRUE(finishAndWait(writer));

    QString diagnostics;
    const auto probe = RecordingFileProbe::probe(path, &diagnostics);
    ASSERT_TRUE(probe.has_value()) << qPrintable(diagnostics);
    EXPECT_DOUBLE_EQ(probe->startTimeSeconds, 0.0);
    EXPECT_NEAR(probe->durationSeconds, double(total) / rate, 1024.0 / rate);

    const std::vector<int16_t> decoded = decodeRecording(path);
    ASSERT_GE(decoded.size(), size_t(total));
    EXPECT_LE(decoded.size(), size_t(total + 1024));
    for (const qint64 click : clicks) {
        // The search runs from 2000 samples before the click to 2000 after it, which stays inside
        // the recording for all three. If nothing is loud enough the result is the end of that
        // range, 2000 samples off, and the check below fails.
        const auto from = decoded.begin() + (click - 2000);
        const auto onset = std::find_if(from, from + 4000, [](int16_t s) { return std::abs(s) > 10000; });
        // Eight samples are a third of a millisecond. Encoder priming left in the file would shift
        // the clicks by far more.
        EXPECT_NEAR(double(onset - decoded.begin()), double(click), 8.0) << "click at " << click;
    }
}

// The fragments hold the whole recording: when they cannot become one plain movie,
// they stay as they are, and that is no failure of the recording.
TEST_F(RecordingWriterTest, ARecordingThatCannotBeRewrittenKeepsItsFragments)
{
    const QString path = pathIn(QStringLiteral("lecture.m4a"));
    // A folder with something in it now occupies the name needed for the rewritten movie, so it
    // can neither be opened as a file nor be removed as an empty folder.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".part/taken")));
    RecordingWriter writer(urlOf(path));
    std::atomic<int> failures{0};
    writer.setOnFailure([&](const RecordingWriteError &) { ++failures; });
    writeTone(writer, 6.0);
    ASSERT_TRUE(finishAndWait(writer));

    EXPECT_EQ(failures.load(), 0);
    const auto probe = RecordingFileProbe::probe(path);
    ASSERT_TRUE(probe.has_value());
    EXPECT_NEAR(probe->durationSeconds, 6.0, 0.1);
    const std::vector<QByteArray> boxes = topLevelBoxes(path);
    // Fragments hold about five seconds, so 6 s make one full fragment and a short one.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), QByteArray("moof")), 2);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".part/taken")));
    EXPECT_EQ(modeOf(path), mode_t(0600));
}

// The umask cannot loosen what the writer creates: modes are given at creation, not
// patched afterwards, and hold while the first buffer is being encoded.
TEST_F(RecordingWriterTest, FolderAndFileArePrivateFromTheFirstByte)
{
    const QString outer = pathIn(QStringLiteral("user"));
    const QString inner = pathIn(QStringLiteral("user/recordings"));
    const QString path = pathIn(QStringLiteral("user/recordings/lecture.m4a"));

    // The hook runs on the encoding thread while the test's thread goes on, so the list it fills
    // needs a lock.
    std::mutex mutex;
    std::vector<mode_t> modesAtFirstEncode;
    bool finished = false;
    {
        // With a umask of 0 nothing is masked, so a file or folder created with the usual wide
        // modes would show them. The umask is set before the writer exists and restored only after
        // it has been destroyed.
        const ScopedUmask umask(0);
        RecordingWriter writer(urlOf(path));
        writer.setWillEncode([&] {
            const std::lock_guard lock(mutex);
            // Only the first call records the modes; later ones would say nothing about how the
            // file was created.
            if (modesAtFirstEncode.empty())
                modesAtFirstEncode = {modeOf(outer), modeOf(inner), modeOf(path)};
        });
        writeTone(writer, 1.0);
        finished = finishAndWait(writer);
    }
    ASSERT_TRUE(finished);

    const std::lock_guard lock(mutex);
    EXPECT_EQ(modesAtFirstEncode, (std::vector<mode_t>{0700, 0700, 0600}));
    EXPECT_EQ(modeOf(path), mode_t(0600));
}

TEST_F(RecordingWriterTest, ExistingFoldersKeepTheirModes)
{
    const QString shared = pathIn(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // Set explicitly, because the mode mkpath() gives depends on the umask of whoever runs the
    // tests.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
    RecordingWriter writer(urlOf(shared + QStringLiteral("/lecture.m4a")));
    writeTone(writer, 0.5);
    ASSERT_TRUE(finishAndWait(writer));
    EXPECT_EQ(modeOf(shared), mode_t(0755));
}

// The file at the path may be another recording's audio (its id came back from the
// server): it was unlinked at the first write. Now it stays, and the writer fails.
TEST_F(RecordingWriterTest, NeverReplacesAFileAlreadyAtItsPath)
{
    const QString path = pathIn(QStringLiteral("lecture.m4a"));
    const QByteArray earlier(100000, 'x');
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write(earlier), earlier.size());
    }
    // Differs from the 0600 the writer gives its own files, so a changed mode would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    RecordingWriter writer(urlOf(path));
    std::mutex mutex;
    std::vector<QString> failures;
    writer.setOnFailure([&](const RecordingWriteError &error) {
        const std::lock_guard lock(mutex);
        failures.push_back(error.reason());
    });
    writeTone(writer, 2.0);
    // Finishing has to complete even though the writer could not create its file.
    ASSERT_TRUE(finishAndWait(writer));

    {
        const std::lock_guard lock(mutex);
        // Twenty buffers were handed over, but the failure is reported once and not for each of
        // them.
        ASSERT_EQ(failures.size(), 1U);
        EXPECT_TRUE(failures[0].contains(QStringLiteral("File exists"))) << qPrintable(failures[0]);
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), earlier);
    EXPECT_EQ(modeOf(path), mode_t(0644)) << "not even its mode is touched";
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

TEST_F(RecordingWriterTest, LeavesNoFileWithoutAudio)
{
    const QString folder = pathIn(QStringLiteral("recordings"));
    const QString path = folder + QStringLiteral("/lecture.m4a");
    RecordingWriter writer(urlOf(path));
    // Neither write contains a whole 16-bit sample, so there is nothing to encode.
    writer.write(QByteArray());
    writer.write(QByteArray(1, '\x01')); // half a sample
    ASSERT_TRUE(finishAndWait(writer));
    EXPECT_FALSE(QFile::exists(path));
    // Even the folder is missing, which means that creating it is put off until there is audio.
    EXPECT_FALSE(QFile::exists(folder));
}

TEST_F(RecordingWriterTest, FinishWritesWhatCameBeforeItAndDropsWhatCameAfter)
{
    const QString path = pathIn(QStringLiteral("lecture.m4a"));
    RecordingWriter writer(urlOf(path));
    std::atomic<int> completions{0};
    std::promise<void> second;
    writeTone(writer, 1.0);
    writer.finish([&] { ++completions; });
    // These 3 s come after the first finish() and must be lost: the file lasts 1 s, not 4.
    writeTone(writer, 3.0);
    writer.finish([&] {
        ++completions;
        second.set_value();
    });
    ASSERT_EQ(second.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_EQ(completions.load(), 2);
    bool calledAtOnce = false;
    writer.finish([&] { calledAtOnce = true; }); // already finished: no thread left to wait for
    // A plain bool is enough, because the callback has to run on this thread before finish()
    // returns.
    EXPECT_TRUE(calledAtOnce);

    const auto probe = RecordingFileProbe::probe(path);
    ASSERT_TRUE(probe.has_value());
    EXPECT_NEAR(probe->durationSeconds, 1.0, 0.1);
}

TEST_F(RecordingWriterTest, DroppingAnUnfinishedWriterFinishesTheFile)
{
    const QString path = pathIn(QStringLiteral("lecture.m4a"));
    {
        RecordingWriter writer(urlOf(path));
        // Leaving the scope destroys the writer without finish(). The file is probed right
        // afterwards, so the destructor must not return before the file is complete.
        writeTone(writer, 2.0);
    }
    const auto probe = RecordingFileProbe::probe(path);
    ASSERT_TRUE(probe.has_value());
    EXPECT_NEAR(probe->durationSeconds, 2.0, 0.1);
}

// The capture thread hands over bytes while the encoder is stuck: nothing waits for it.
TEST_F(RecordingWriterTest, WritesNeverWaitForTheEncoder)
{
    const QString path = pathIn(QStringLiteral("lecture.m4a"));
    RecordingWriter writer(urlOf(path));
    std::promise<void> entered;
    std::promise<void> release;
    // A shared future can be copied, and so can a callback that captures it by value; a plain
    // future would not allow that.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    writer.setWillEncode([&, released] {
        // Only the first buffer is held up. `entered` tells the test that the encoder is stuck,
        // and `released` lets it go on.
        if (++calls == 1) {
            entered.set_value();
            released.wait();
        }
    });
    writer.write(tone(0, 2400));
    ASSERT_EQ(entered.get_future().wait_for(30s), std::future_status::ready);

    // The writes run on a thread of their own, so a write that blocked would show as a timeout
    // instead of hanging the test.
    auto writes = std::async(std::launch::async, [&] {
        for (int i = 1; i < 50; ++i)
            writer.write(tone(i * 2400, 2400));
    });
    const bool returned = writes.wait_for(30s) == std::future_status::ready;
    // Must come before the assertion. If that left the test first, the destructors of `writes` and
    // `writer` could wait for an encoder that nobody releases.
    release.set_value();
    ASSERT_TRUE(returned);
    ASSERT_TRUE(finishAndWait(writer));
    // The hook is called once for each buffer: the first one and the 49 written while it was held.
    EXPECT_EQ(calls.load(), 50);
    const auto probe = RecordingFileProbe::probe(path);
    ASSERT_TRUE(probe.has_value());
    EXPECT_NEAR(probe->durationSeconds, 5.0, 0.1);
}

TEST_F(RecordingWriterTest, ReportsAFailureToItsOwnerOnce)
{
    // An ordinary file stands where a folder is needed. Unlike missing permissions, this stops
    // even a test run as root.
    const QString blocker = pathIn(QStringLiteral("not-a-folder"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + QStringLiteral("/lecture.m4a");
    RecordingWriter writer(urlOf(path));
    std::mutex mutex;
    std::vector<QString> failures;
    writer.setOnFailure([&](const RecordingWriteError &error) {
        const std::lock_guard lock(mutex);
        failures.push_back(error.errorDescription());
    });
    writeTone(writer, 1.0);
    ASSERT_TRUE(finishAndWait(writer));

    const std::lock_guard lock(mutex);
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Recording write failed: "))) << qPrintable(failures[0]);
    // The message has to name the place that failed, not just the kind of error.
    EXPECT_TRUE(failures[0].contains(blocker)) << qPrintable(failures[0]);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(RecordingWriterTest, ANonLocalURLIsAFailureNotACrash)
{
    RecordingWriter writer(QUrl(QStringLiteral("https://example.invalid/lecture.m4a")));
    std::atomic<int> failures{0};
    writer.setOnFailure([&](const RecordingWriteError &) { ++failures; });
    writeTone(writer, 0.5);
    ASSERT_TRUE(finishAndWait(writer));
    // Five buffers go to a URL that has no local path, and that too counts as a single failure.
    EXPECT_EQ(failures.load(), 1);
}

// Runs the writer in a separate program, since SIGKILL or a file-size limit would otherwise hit
// the test program itself.
class RecordingWriterChild : public RecordingWriterTest
{
protected:
    QProcess child;

    void SetUp() override { child.setProgram(QStringLiteral(VOXTIDE_RECORDING_WRITER_CHILD)); }
    void TearDown() override
    {
        // In "record" mode the child writes until it is killed, so a test that stopped early must
        // not leave it running.
        if (child.state() != QProcess::NotRunning) {
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(10000);
        }
    }

    // The next line the child prints, or empty when none came in time.
    QByteArray readLine()
    {
        // Output can arrive in pieces, so this waits until a whole line is there. The 30 s apply
        // to each wait, not to the line.
        while (!child.canReadLine())
            if (!child.waitForReadyRead(30000))
                return {};
        return child.readLine().trimmed();
    }
};

TEST_F(RecordingWriterChild, AProcessKilledMidRecordingLeavesAPlayableFile)
{
    const QString path = pathIn(QStringLiteral("recordings/lecture.m4a"));
    child.setArguments({QStringLiteral("record"), path});
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    // The child says this once 110 buffers, 11 s of sound, have been encoded, which is enough for
    // two complete fragments.
    ASSERT_EQ(readLine(), QByteArray("ready"));
    // SIGKILL cannot be caught, so neither finish() nor a destructor gets to complete the file.
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    QString diagnostics;
    const auto probe = RecordingFileProbe::probe(path, &diagnostics);
    ASSERT_TRUE(probe.has_value()) << qPrintable(diagnostics);
    EXPECT_EQ(probe->codecName, QStringLiteral("aac"));
    EXPECT_EQ(probe->sampleRate, 24000);
    EXPECT_EQ(probe->channels, 1);
    // At least the two fragments completed before "ready"; the one under way is lost.
    const std::vector<QByteArray> boxes = topLevelBoxes(path);
    ASSERT_GE(boxes.size(), 2U);
    EXPECT_EQ(boxes[0], QByteArray("ftyp"));
    // The movie header stands before the fragments, so the file can be read although nothing was
    // added at the end.
    EXPECT_EQ(boxes[1], QByteArray("moov"));
    EXPECT_GE(std::count(boxes.begin(), boxes.end(), QByteArray("moof")), 2);
    // Two fragments of about five seconds, with a little slack.
    EXPECT_GE(probe->durationSeconds, 9.9);
    const std::vector<int16_t> decoded = decodeRecording(path);
    EXPECT_GE(decoded.size(), size_t(9.9 * rate));
    EXPECT_EQ(modeOf(path), mode_t(0600));
}

// A disk that fills mid-recording: the owner hears of it once, finishing still
// completes, and the fragments written before the failure stay playable.
TEST_F(RecordingWriterChild, AFailedWriteKeepsTheFragmentsBeforeIt)
{
    const QString path = pathIn(QStringLiteral("lecture.m4a"));
    // At about 32000 bits, or 4000 bytes, a second, 30000 bytes hold some 7.5 s. The first
    // fragment of about five seconds fits and the second does not.
    child.setArguments({QStringLiteral("limited"), path, QStringLiteral("30000")});
    child.start();
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    // Exactly two lines: one failure, although many more buffers followed it, and the word that
    // finishing completed.
    ASSERT_EQ(lines.size(), 2) << child.readAllStandardError().constData();
    EXPECT_TRUE(lines[0].startsWith("failure: Recording write failed: ")) << lines[0].constData();
    EXPECT_EQ(lines[1], QByteArray("finished"));

    QString diagnostics;
    const auto probe = RecordingFileProbe::probe(path, &diagnostics);
    ASSERT_TRUE(probe.has_value()) << qPrintable(diagnostics);
    // The one complete fragment must still be playable.
    EXPECT_GE(probe->durationSeconds, 4.9);
    EXPECT_LT(probe->durationSeconds, 25.0); // not the 30 s that were handed over
}

} // namespace
