// Quitting the app itself while it records: Ctrl+Q and the window's close button ask first
// and Cancel keeps the recording; "Stop and Quit", like the desktop's termination request
// (SIGTERM at log-out), stops the session at the stand-in, saves the recording and ends the
// app with status 0. A killed app leaves what it recorded playable up to the last fragment.
//
// Run through run-with-secret-service.sh (ctest does); run directly, it skips rather than
// touch the user's own keyring.

#include "app/AppEndToEndTest.h"
#include "audio/RecordingFileProbe.h"
#include "recordings/LocalRecordingStore.h"
#include "standin/RealtimeState.h"
#include "standin/StandInState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

using namespace std::chrono_literals;
using namespace AppEndToEnd;

namespace {

class QuitWhileRecordingEndToEnd : public AppEndToEnd::Test
{
protected:
    void SetUp() override
    {
        AppEndToEnd::Test::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (!PrivatePulseAudio::isAvailable())
            GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        ASSERT_TRUE(storeSignedInSession());
        // Recording what the computer plays: the private sound server's silence will do.
        listenToTheComputer();
    }

    // Launches the app and starts recording from the window's Record button.
    void launchAndRecord()
    {
        ASSERT_NO_FATAL_FAILURE(launchBootstrapped());
        const qsizetype mark = now();
        ASSERT_TRUE(click(s("start-recording"))) << diagnostics();
        ASSERT_TRUE(spinUntil([&] { return recording(mark); })) << diagnostics();
        ASSERT_TRUE(spinUntil([&] { return sessionID().has_value(); })) << diagnostics();
        // Audio flows: the service has been sent some of it, and the file holds it too.
        ASSERT_TRUE(spinUntil([&] { return framesSent(*sessionID()) >= 20; })) << diagnostics();
    }

    [[nodiscard]] qint64 framesSent(const QString &id) const
    {
        return realtimeRecord(id).frames;
    }

    [[nodiscard]] RealtimeSessionRecord realtimeRecord(const QString &id) const
    {
        RealtimeSessionRecord record;
        backend.onServerThread([&](StandInServer &, StandInState &state) { record = state.realtime.sessions.value(id); });
        return record;
    }

    // Reads the recording the app saved with the app's own store and folder.
    [[nodiscard]] std::optional<Recording> savedRecording(const QString &id) const
    {
        qputenv("XDG_DATA_HOME", home.filePath(s("data")).toUtf8());
        QCoreApplication::setOrganizationName(s("Voxtide"));
        QCoreApplication::setApplicationName(s("Voxtide"));
        return LocalRecordingStore::load(id);
    }

    // Whether the quit's question comes up after `from`.
    [[nodiscard]] bool asksToStopAndQuit(qsizetype from) const
    {
        return spinUntil([&] { return output.indexOf("\nsheet: Stop the recording and quit?", from) >= 0; });
    }

    // The realtime session the app opened at the stand-in.
    [[nodiscard]] std::optional<QString> sessionID() const
    {
        std::optional<QString> id;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            if (!state.realtime.sessions.isEmpty())
                id = state.realtime.sessions.keys().constFirst();
        });
        return id;
    }

    // Whether the app ended the session at the stand-in: by the socket's close message, or
    // by the request that ends a session whose socket could not.
    [[nodiscard]] bool sessionEnded(const QString &id) const
    {
        bool closed = false;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            for (const QJsonObject &message : state.realtime.sessions.value(id).controlMessages)
                closed = closed || message.value(u"type").toString() == u"close";
        });
        for (const RecordedRequest &request : backend.requests())
            closed = closed || (request.method == "DELETE" && request.path() == "/api/v1/sessions/" + id.toUtf8());
        return closed;
    }

    // After the app has ended: it ended the session, exited with 0, and left the recording
    // saved, finished and with its audio on disk, where the next start loads it.
    void expectEndedWithTheRecordingSaved(const QString &id)
    {
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << diagnostics();
        EXPECT_EQ(app.exitCode(), 0) << diagnostics();
        EXPECT_TRUE(sessionEnded(id)) << diagnostics();
        const std::optional<Recording> saved = savedRecording(id);
        ASSERT_TRUE(saved) << "no saved recording " << id.toStdString();
        EXPECT_TRUE(saved->endedAt);
        const QFileInfo audio(LocalRecordingStore::audioFileURL(*saved).toLocalFile());
        EXPECT_TRUE(audio.isFile()) << audio.filePath().toStdString() << " holds "
                                    << QDir(audio.path()).entryList(QDir::Files).join(u' ').toStdString();
        EXPECT_GT(audio.size(), 0);
    }
};

TEST_F(QuitWhileRecordingEndToEnd, CtrlQAndTheCloseButtonAskFirstCancelKeepsRecordingAndStopAndQuitSavesAndEnds)
{
    launchAndRecord();
    const QString id = *sessionID();
    const std::vector<std::pair<QString, Geometry>> windows = waitForWindows(1);
    ASSERT_EQ(windows.size(), 1u) << diagnostics();
    const auto pressCtrlQ = [&] {
        (void)xdotool({s("windowfocus"), s("--sync"), windows.front().first});
        (void)xdotool({s("key"), s("--clearmodifiers"), s("ctrl+q")});
    };

    // The window's close button ends the app too, so it asks the same; Cancel keeps recording.
    const auto pressClose = [&] { EXPECT_TRUE(requestClose(xserver.displayName(), windows.front().first)); };
    for (const std::function<void()> &quit : {std::function<void()>(pressCtrlQ), std::function<void()>(pressClose)}) {
        const qsizetype mark = now();
        quit();
        ASSERT_TRUE(asksToStopAndQuit(mark)) << diagnostics();
        ASSERT_TRUE(click(s("destructive-cancel"), mark)) << diagnostics();
        const qsizetype answered = now();
        ASSERT_TRUE(spinUntil([&] { return output.indexOf("\nnone", answered - 1) >= 0; })) << diagnostics();
        EXPECT_EQ(app.state(), QProcess::Running);
        EXPECT_FALSE(sessionEnded(id)) << "Cancel keeps recording";
    }

    const qsizetype mark = now();
    pressCtrlQ();
    ASSERT_TRUE(asksToStopAndQuit(mark)) << diagnostics();
    ASSERT_TRUE(click(s("destructive-confirm"), mark)) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; })) << diagnostics();
    expectEndedWithTheRecordingSaved(id);
}

TEST_F(QuitWhileRecordingEndToEnd, ATerminationRequestWhileRecordingSavesTheRecordingAndEnds)
{
    launchAndRecord();
    const QString id = *sessionID();
    ::kill(pid_t(app.processId()), SIGTERM);
    // Well within the time a desktop gives an app to end at log-out.
    ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; }, 10s)) << diagnostics();
    expectEndedWithTheRecordingSaved(id);
}

TEST_F(QuitWhileRecordingEndToEnd, AKilledAppLeavesARecordingThatPlaysUpToItsLastFragment)
{
    launchAndRecord();
    const QString id = *sessionID();
    // Past two of the file's five-second fragments.
    ASSERT_TRUE(spinUntil([&] { return realtimeRecord(id).samples >= 12 * 24000; }, 60s)) << diagnostics();
    const double sentSeconds = double(realtimeRecord(id).samples) / 24000.0;
    ::kill(pid_t(app.processId()), SIGKILL);
    ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; }, 10s)) << diagnostics();

    const std::optional<Recording> saved = savedRecording(id);
    ASSERT_TRUE(saved) << "no recording " << id.toStdString();
    const QString audio = LocalRecordingStore::audioFileURL(*saved).toLocalFile();
    QString why;
    const std::optional<RecordingFileProbe> probe = RecordingFileProbe::probe(audio, &why);
    ASSERT_TRUE(probe) << why.toStdString();
    EXPECT_EQ(probe->codecName, s("aac"));
    EXPECT_GE(probe->durationSeconds, 10.0 - 0.5) << "the complete fragments play";
    EXPECT_LE(probe->durationSeconds, sentSeconds + 1.0);

    // The next start opens with the recording still there.
    ASSERT_NO_FATAL_FAILURE(launchBootstrapped());
    EXPECT_TRUE(savedRecording(id).has_value());
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; })) << diagnostics();
    EXPECT_EQ(app.exitCode(), 0) << diagnostics();
}

} // namespace
