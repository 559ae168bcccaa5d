// The sound server path for real: a private PulseAudio with a null output, speech
// played into it, and capture through the same objects the application uses.

#include "CaptureTestSupport.h"
#include "PrivatePulseAudio.h"
#include "PrivateXServer.h"
#include "RecordingFileProbe.h"
#include "support/RunCoro.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/AudioError.h"
#include "audio/MicrophoneDevices.h"
#include "audio/PulseCaptureBackend.h"
#include "audio/PulseContext.h"
#include "audio/PulseDeviceDirectory.h"
#include "audio/RecordingWriter.h"
#include "audio/ScreenCaptureSystemAudioSource.h"
#include "audio/X11WindowSystem.h"
#include "foundation/ManualDelayedCalls.h"
#include "support/TestStrings.h"

#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// Speech peaks well above this; digital silence stays at 0.
constexpr int audible = 1000;

// Every test gets a server, connection and coordinator of its own. SetUp builds them in the order
// they depend on each other: the context needs the server's address, directory and backend need
// the context, and the coordinator needs those two and the window system. TearDown takes them down
// from the other end, so nothing is left using an object that has gone.
class PulseCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivatePulseAudio::isAvailable())
            GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        const auto failure = server.start();
        ASSERT_FALSE(failure) << failure->toStdString();
        context = std::make_unique<PulseContext>(server.serverAddress());
        // The wait gets 5 s and runCoro 10 s, so a server that does not answer shows up as a false
        // result of the wait itself.
        ASSERT_TRUE(runCoro(context->waitUntilReady(5s), 10s)) << "no connection to the private server";
        directory = std::make_unique<PulseDeviceDirectory>(*context);
        backend = std::make_unique<PulseCaptureBackend>(*context);
        // No display here: one display stands for the whole system.
        windows = std::make_unique<X11WindowSystem>(QByteArray(":none"));
        coordinator = std::make_unique<AudioCaptureCoordinator>(*directory, *backend, *windows);
        coordinator->setOnFrame(frames.callback());
        // The callbacks write into members of the fixture, which outlive the coordinator because
        // TearDown resets it first. They are set before any start(), so no frame, error or move of
        // a capture goes unrecorded.
        coordinator->setOnCaptureError([this](std::exception_ptr e) { errors.push_back(e); });
        coordinator->setOnMicrophoneMoved(
            [this](const MicrophoneDevice &from, const MicrophoneDevice &to, bool notify) {
                moves.push_back({from.id, to.id, notify});
            });
        // Tests read the directory's snapshot without waiting, so it is filled once before the
        // test body runs.
        runCoro(directory->refresh(), 5s);
    }

    void TearDown() override
    {
        // googletest calls TearDown even when SetUp skipped or failed half way, so the coordinator
        // may not exist yet.
        if (coordinator)
            coordinator->stop();
        // Clips last up to 12 s and can outlive the test. Waiting after the kill means no QProcess
        // is destroyed while its program still runs.
        for (auto &player : players) {
            player->kill();
            player->waitForFinished(2000);
        }
        coordinator.reset();
        directory.reset();
        backend.reset();
        processPendingEvents(); // lets streams released with deleteLater go before their context
        // The client side closes before the server does, so the end of a test is not a lost
        // connection.
        context.reset();
        server.stop();
    }

    // The new player goes to the end of the list, and tests rely on that: players.back() is the
    // one they kill or ask for its process id. A failed ASSERT in here leaves only this helper,
    // not the calling test.
    void play(const QString &file, const QString &application)
    {
        ASSERT_FALSE(file.isEmpty()) << "espeak-ng or sox failed";
        players.push_back(server.play(file, application));
        ASSERT_TRUE(players.back()->waitForStarted(5000));
    }

    // Refreshes the directory on every poll, so it does not depend on change notices from the
    // server. It counts playback streams, whichever application they belong to, and is content
    // with more than `count`.
    bool waitForApplications(int count)
    {
        return waitUntil(
            [&] {
                (void)runCoro(directory->refresh(), 5s);
                return directory->snapshot().sinkInputs.size() >= count;
            },
            10s);
    }

    // One reported change of microphone, reduced to the two ids and the notify flag so that a test
    // can compare them.
    struct Move
    {
        QString from, to;
        bool notify;
    };

    // Declared first and therefore destroyed last, after the window system, the players and the
    // logs that TearDown leaves to the destructor.
    PrivatePulseAudio server;
    std::unique_ptr<PulseContext> context;
    std::unique_ptr<PulseDeviceDirectory> directory;
    std::unique_ptr<PulseCaptureBackend> backend;
    std::unique_ptr<X11WindowSystem> windows;
    std::unique_ptr<AudioCaptureCoordinator> coordinator;
    std::vector<std::unique_ptr<QProcess>> players;
    FrameLog frames;
    std::vector<std::exception_ptr> errors;
    std::vector<Move> moves;
};

TEST_F(PulseCaptureTest, TheDirectoryListsMicrophonesButNotMonitors)
{
    // loadModule() answers -1 when the module could not be loaded, and 0 is a valid index, hence
    // the comparison with 0.
    ASSERT_GE(server.loadModule(s("module-null-source"), {s("source_name=podium"),
                                                          s("description=Podium")}),
              0);
    // Nothing here asks for a refresh: the new device has to reach the list through the
    // directory's own subscription.
    ASSERT_TRUE(waitUntil([&] { return !coordinator->availableMicrophones().isEmpty(); }, 5s));
    const QList<MicrophoneDevice> microphones = coordinator->availableMicrophones();
    // The monitor of vsink is a source too. Exactly one entry here, with the monitor still found
    // in the snapshot below, shows that it is filtered out of the microphone list and not merely
    // unknown.
    ASSERT_EQ(microphones.size(), 1);
    EXPECT_EQ(microphones[0], (MicrophoneDevice{s("podium"), s("Podium"), s("Virtual")}));
    EXPECT_TRUE(directory->snapshot().sourceNamed(s("vsink.monitor")));
    EXPECT_EQ(directory->snapshot().defaultSinkName, s("vsink"));
}

TEST_F(PulseCaptureTest, SystemAudioIsCapturedIntoFramesAndARecording)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(s("lecture.m4a"));
    // Capture begins before the speech is made and played, so the first frames may be silent. That
    // is why the wait below asks for a loud sample as well as a number of frames.
    runCoro(coordinator->start(AudioInputKind::system, QUrl::fromLocalFile(path)), 10s);
    ASSERT_TRUE(coordinator->isRunning());
    play(server.makeSpeech(s("Today we talk about the structure of proteins."), 4), s("lecture"));

    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 25 && loudestSample(frames.frames()) > audible; }, 15s))
        << frames.size() << " frames, loudest " << loudestSample(frames.frames());
    coordinator->stop();
    // stop() alone does not mean the file is complete; it can be probed only after the recording
    // has finished.
    runCoro(coordinator->waitForRecordingFinish(), 20s);

    const auto got = frames.frames();
    // Sequence numbers start at 0 and go up by one, so a dropped, repeated or reordered frame
    // fails at its index.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].sequence, qint64(i));
    QString why;
    const auto probe = RecordingFileProbe::probe(path, &why);
    ASSERT_TRUE(probe) << why.toStdString();
    EXPECT_EQ(probe->codecName, s("aac"));
    EXPECT_EQ(probe->sampleRate, 24000);
    EXPECT_EQ(probe->channels, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PulseCaptureTest, CapturingOneApplicationCapturesThatOneOnly)
{
    play(server.makeSpeech(s("The mitochondria is the powerhouse of the cell."), 8), s("lecture"));
    // Silence still opens a playback stream, so this application can be listed and captured
    // although it makes no sound.
    play(server.makeSilence(8), s("metronome"));
    ASSERT_TRUE(waitForApplications(2));

    const QList<ScreenAudioTargetInfo> targets = runCoro(coordinator->systemAudioSource().availableTargets());
    QStringList ids;
    for (const auto &target : targets)
        ids << target.id;
    // The id is "application:" followed by the name that was given to play().
    EXPECT_TRUE(ids.contains(s("application:lecture"))) << ids.join(u' ').toStdString();
    EXPECT_TRUE(ids.contains(s("application:metronome"))) << ids.join(u' ').toStdString();

    // The silent application alone, while speech plays into the same output.
    coordinator->setScreenAudioTarget(ScreenAudioCaptureTarget::application(s("metronome")));
    runCoro(coordinator->start(AudioInputKind::system, std::nullopt), 10s);
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 15; }, 10s));
    coordinator->stop();
    // Speech would exceed 1000. A peak below 50 leaves room for a little noise but none for the
    // other application's sound.
    EXPECT_LT(loudestSample(frames.frames()), 50);

    // Without this the silent frames of the first capture would count towards the 15 awaited from
    // the second.
    frames.clear();
    coordinator->setScreenAudioTarget(ScreenAudioCaptureTarget::application(s("lecture")));
    runCoro(coordinator->start(AudioInputKind::system, std::nullopt), 10s);
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 15 && loudestSample(frames.frames()) > audible; }, 10s))
        << "loudest " << loudestSample(frames.frames());
    coordinator->stop();
    EXPECT_TRUE(errors.empty());
}

TEST_F(PulseCaptureTest, UnloadingTheCapturedMicrophoneMovesCapture)
{
    // Two microphones that both hear what plays into vsink.
    const int first = server.loadModule(s("module-remap-source"),
                                        {s("source_name=lectern"), s("master=vsink.monitor"),
                                         s("source_properties=device.description=Lectern")});
    ASSERT_GE(server.loadModule(s("module-remap-source"), {s("source_name=ceiling"), s("master=vsink.monitor"),
                                                            s("source_properties=device.description=Ceiling")}),
              0);
    ASSERT_GE(first, 0);
    play(server.makeSpeech(s("Please open your books at chapter seven."), 12), s("lecture"));
    // Both must be known before the start: one to be preferred, the other to be there to move to.
    ASSERT_TRUE(waitUntil([&] { return coordinator->availableMicrophones().size() == 2; }, 5s));

    coordinator->setPreferredMicrophoneID(s("lectern"));
    runCoro(coordinator->start(AudioInputKind::microphone, std::nullopt), 10s);
    ASSERT_EQ(coordinator->capturingMicrophone()->id, s("lectern"));
    // Some frames from the first microphone are needed, so that the checks on order and time below
    // span the move.
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= 10; }, 10s));

    ASSERT_TRUE(server.unloadModule(first));
    ASSERT_TRUE(waitUntil([&] { return !moves.empty(); }, 10s));
    EXPECT_EQ(moves[0].from, s("lectern"));
    EXPECT_EQ(moves[0].to, s("ceiling"));
    EXPECT_TRUE(moves[0].notify);
    // Counted after the move was reported, so the ten further frames and the loudness check at the
    // end concern what arrived after it.
    const std::size_t beforeMove = frames.size();
    ASSERT_TRUE(waitUntil([&] { return frames.size() >= beforeMove + 10; }, 10s));
    EXPECT_EQ(coordinator->capturingMicrophone()->id, s("ceiling"));
    EXPECT_TRUE(coordinator->isRunning());
    EXPECT_TRUE(errors.empty());

    const auto got = frames.frames();
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].sequence, qint64(i));
        if (i > 0) {
            // At 24000 samples a second, 24 samples are one millisecond. A frame of 2400 samples
            // at 1000 ms lasts 100 ms, so the next may not begin before 1100 ms. A gap during the
            // move is allowed, an overlap is not.
            EXPECT_GE(got[i].presentationTimeMs, got[i - 1].presentationTimeMs + got[i - 1].sampleCount() / 24)
                << "frame " << i;
        }
    }
    EXPECT_GT(loudestSample({got.begin() + beforeMove, got.end()}), audible);
}

} // namespace

namespace {

// When the captured stream ends, the source first waits for another stream of the same
// application. The test goes through both outcomes: a new stream arrives and capture goes on, then
// none arrives and capture ends with one error.
TEST_F(PulseCaptureTest, CaptureFollowsTheApplicationToItsNextStreamElseEnds)
{
    // The wait for the application's next stream runs on a clock the test moves.
    ManualDelayedCalls delayedCalls;
    // A second coordinator over the fixture's directory and backend, because the manual clock is
    // handed over at construction. The fixture's own coordinator stays idle in this test.
    AudioCaptureCoordinator following(*directory, *backend, *windows, &delayedCalls);
    FrameLog heard;
    std::vector<std::exception_ptr> failures;
    following.setOnFrame(heard.callback());
    following.setOnCaptureError([&](std::exception_ptr e) { failures.push_back(e); });

    const QString speech = server.makeSpeech(s("Questions at the end, please."), 8);
    play(speech, s("lecture"));
    ASSERT_TRUE(waitForApplications(1));
    following.setScreenAudioTarget(ScreenAudioCaptureTarget::application(s("lecture")));
    runCoro(following.start(AudioInputKind::system, std::nullopt), 10s);
    ASSERT_TRUE(waitUntil([&] { return heard.size() >= 5; }, 10s));
    // Remembered to show later that capture went to a different stream and did not just keep the
    // old one.
    const std::optional<AudioObjectID> first = following.systemAudioSource().monitoredSinkInput();
    ASSERT_TRUE(first);

    // The player moves on to the next video: its stream ends and another one begins.
    players.back()->kill();
    // The grace period cannot run out here, however slow the machine is, because nobody has
    // advanced the clock.
    ASSERT_TRUE(waitUntil([&] { return following.systemAudioSource().isFollowing(); }, 10s));
    // Cleared once the old stream has ended, so the loud frames awaited next come from the new
    // player.
    heard.clear();
    play(speech, s("lecture"));
    ASSERT_TRUE(waitUntil(
        [&] { return heard.size() >= 15 && loudestSample(heard.frames()) > audible; }, 10s))
        << "loudest " << loudestSample(heard.frames());
    // PulseAudio numbers each playback stream anew, even when the same application opens it.
    EXPECT_NE(following.systemAudioSource().monitoredSinkInput(), first);
    EXPECT_TRUE(following.isRunning());
    EXPECT_TRUE(failures.empty());

    // It closes, and nothing of it plays again.
    players.back()->kill();
    ASSERT_TRUE(waitUntil([&] { return following.systemAudioSource().isFollowing(); }, 10s));
    delayedCalls.advance(ScreenCaptureSystemAudioSource::followGrace);
    // Checked without waiting, so the error must be delivered while advance() runs, and only once.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(failures[0]), AudioError);
    EXPECT_FALSE(following.isRunning());
    following.stop();
}

// The context, directory and coordinator stay the same objects throughout; only the server goes
// away and returns.
TEST_F(PulseCaptureTest, TheConnectionComesBackWhenTheServerDoes)
{
    int losses = 0;
    QObject::connect(context.get(), &PulseContext::disconnected, [&] { ++losses; });
    // Stopping keeps the address, so the existing context can find the restarted server without
    // being told anything new.
    server.stop();
    ASSERT_TRUE(waitUntil([&] { return losses == 1; }, 5s));
    EXPECT_FALSE(context->isReady());
    // Devices of a server that has gone must not stay listed; the snapshot is already empty when
    // the loss has been noticed.
    EXPECT_TRUE(directory->snapshot().sources.isEmpty());

    const auto failure = server.start();
    ASSERT_FALSE(failure) << failure->toStdString();
    ASSERT_TRUE(runCoro(context->waitUntilReady(10s), 15s));
    // The directory subscribed again: a device added now is seen.
    ASSERT_GE(server.loadModule(s("module-null-source"), {s("source_name=podium"), s("description=Podium")}), 0);
    EXPECT_TRUE(waitUntil([&] { return coordinator->availableMicrophones().size() == 1; }, 5s));
}

} // namespace

namespace {

// A top-level window that says, as applications do, which process owns it.
xcb_window_t makeWindow(xcb_connection_t *c, const QByteArray &title, qint64 processID)
{
    // The 0 asks the server to create the atom if no client has named it yet, which can be so on a
    // fresh display. The reply belongs to the caller and is released with free(), which accepts
    // null; without a reply the result is XCB_ATOM_NONE.
    const auto internAtom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    };
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The id is chosen on the client's side, so the requests below can use the window without
    // waiting for the server.
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    // Format 8 counts bytes, not characters: the dash in "Cell biology – slides" takes three in
    // UTF-8.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom("_NET_WM_NAME"), internAtom("UTF8_STRING"), 8,
                        uint32_t(title.size()), title.constData());
    // A property of format 32 is read as 32-bit units, so the 64-bit id is narrowed into a
    // variable of exactly that size first.
    const auto pid = uint32_t(processID);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // This only queues the request; the caller has to flush the connection.
    xcb_map_window(c, window);
    return window;
}

// Ties a window to a playback stream through the process id: each window claims the id of one
// player, and choosing the window must capture that player alone.
TEST_F(PulseCaptureTest, CapturingAWindowCapturesTheApplicationThatOwnsIt)
{
    if (!PrivateXServer::isAvailable())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    // Declared before the window system that connects to it, so the display is still there when
    // that is destroyed.
    PrivateXServer display;
    ASSERT_TRUE(display.start());

    play(server.makeSpeech(s("Photosynthesis happens in the chloroplast."), 8), s("lecture"));
    // Read before the next play(), after which players.back() is another process.
    const qint64 lectureProcess = players.back()->processId();
    play(server.makeSilence(8), s("metronome"));
    const qint64 metronomeProcess = players.back()->processId();
    ASSERT_TRUE(waitForApplications(2));

    xcb_connection_t *c = xcb_connect(display.displayName().constData(), nullptr);
    // xcb_connect() does not return null on failure; the error has to be asked for.
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t slides = makeWindow(c, "Cell biology – slides", lectureProcess);
    const xcb_window_t ticker = makeWindow(c, "Ticker", metronomeProcess);
    xcb_flush(c);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip: the server has it all

    X11WindowSystem windowSystem(display.displayName());
    AudioCaptureCoordinator windowCapture(*directory, *backend, windowSystem);
    FrameLog windowFrames;
    windowCapture.setOnFrame(windowFrames.callback());

    const QList<ScreenAudioTargetInfo> targets = runCoro(windowCapture.systemAudioSource().availableTargets());
    QStringList titles;
    for (const auto &target : targets)
        titles << target.title;
    // The title joins the stream's application name with the window's own title, which shows that
    // the two were matched.
    EXPECT_TRUE(titles.contains(s("lecture: Cell biology – slides"))) << titles.join(u'|').toStdString();
    EXPECT_TRUE(titles.contains(s("metronome: Ticker"))) << titles.join(u'|').toStdString();

    windowCapture.setScreenAudioTarget(ScreenAudioCaptureTarget::window(ticker));
    runCoro(windowCapture.start(AudioInputKind::system, std::nullopt), 10s);
    ASSERT_TRUE(waitUntil([&] { return windowFrames.size() >= 15; }, 10s));
    windowCapture.stop();
    // The ticker belongs to the silent player, so the speech going into the same output must not
    // be heard.
    EXPECT_LT(loudestSample(windowFrames.frames()), 50);

    windowFrames.clear();
    windowCapture.setScreenAudioTarget(ScreenAudioCaptureTarget::window(slides));
    runCoro(windowCapture.start(AudioInputKind::system, std::nullopt), 10s);
    ASSERT_TRUE(
        waitUntil([&] { return windowFrames.size() >= 15 && loudestSample(windowFrames.frames()) > audible; }, 10s))
        << "loudest " << loudestSample(windowFrames.frames());
    windowCapture.stop();
    xcb_disconnect(c);
}

} // namespace
