// The device list and the microphone selection on a real sound server: a private
// PulseAudio whose null sources stand for microphones being plugged in and out.

#include "WorkbenchModelTestSupport.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/PrivatePulseAudio.h"
#include "support/RunCoro.h"
#include "workspace/SystemWorkbenchPlatform.h"

using namespace WorkbenchTest;
using namespace std::chrono_literals;

namespace {

// Drives a whole WorkbenchModel against a private sound server and checks which microphone the
// capture state names as sources come and go. A test loads null sources with plugIn, builds the
// platform on that server's address and the model on the platform, then changes the sources behind
// the model's back. News from the server arrives on its own time, so list changes are awaited with
// waitUntil before the names that depend on them are compared.
class MicrophoneDeviceTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        if (!PrivatePulseAudio::isAvailable())
            GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        // The result is a failure text, so an empty one means that the server is running.
        const auto failure = pulse.start();
        ASSERT_FALSE(failure) << failure->toStdString();
    }

    void TearDown() override
    {
        // Taken down from the user to the used: the model was built on the platform, and the
        // platform is a client of the server, which therefore stops last.
        model.reset();
        system.reset();
        ModelTest::TearDown();
        pulse.stop();
    }

    int plugIn(const char *name, const char *description)
    {
        // The result is the module's index, which unloadModule needs to pull the source out again;
        // the tests take a negative one as a failed load.
        return pulse.loadModule(s("module-null-source"),
                                {s("source_name=") + s(name), s("description=") + s(description)});
    }

    PrivatePulseAudio pulse;
    std::unique_ptr<SystemWorkbenchPlatform> system;
};

TEST_F(MicrophoneDeviceTest, AMicrophoneUnpluggedWhileIdleLeavesTheListAndTheSelectionFollows)
{
    const int lectern = plugIn("lectern", "Lectern");
    ASSERT_GE(lectern, 0);
    ASSERT_GE(plugIn("ceiling", "Ceiling"), 0);
    (void)pulse.pactl({s("set-default-source"), s("ceiling")}); // prints nothing either way

    system = std::make_unique<SystemWorkbenchPlatform>(
        SystemWorkbenchPlatform::Options{pulse.serverAddress(), QByteArray(":none"), {}});
    model = std::make_unique<WorkbenchModel>(QUrl(s("http://127.0.0.1:9/api")), std::nullopt, std::nullopt,
                                             HTTPSession(), *noteStore, anonymousOwnerID, playback.get(), *defaults,
                                             *system);
    WorkbenchModel &m = *model;
    // The sound server is connected on first use, as the audio-source menu does.
    runCoro(m.live().audio().listDevices(), 10s);
    ASSERT_TRUE(waitUntil([&] { return m.live().capture().microphones.get().size() == 2; }));
    EXPECT_EQ(m.live().capture().defaultMicrophoneName.get(), s("Ceiling (Virtual)"));
    // Nothing is picked yet, so the name falls back to the server's default source.
    EXPECT_EQ(m.live().capture().microphoneName.get(), s("Ceiling"));

    // The pick differs from the default, or the later fall back to Ceiling could not be seen.
    m.live().selectMicrophone(s("lectern"), false);
    EXPECT_EQ(m.live().capture().microphoneName.get(), s("Lectern"));

    // Unplugged while nothing records.
    ASSERT_TRUE(pulse.unloadModule(lectern));
    ASSERT_TRUE(waitUntil([&] { return m.live().capture().microphones.get().size() == 1; }));
    EXPECT_EQ(m.live().capture().microphones.get().front().id, s("ceiling"));
    EXPECT_EQ(m.live().capture().microphoneName.get(), s("Ceiling")) << "capture would use the default now";
    EXPECT_EQ(m.live().capture().selectedMicrophoneID.get(), s("lectern")) << "the pick is kept for its return";
    EXPECT_TRUE(m.live().capture().hasMicrophoneOverride());
    EXPECT_EQ(m.account().banner().bannerError.get(), std::nullopt) << "nothing to announce while idle";

    // Plugged in again: the pick applies once more.
    ASSERT_GE(plugIn("lectern", "Lectern"), 0);
    // The source returns under the same source_name, which is the id the pick was kept under.
    ASSERT_TRUE(waitUntil([&] { return m.live().capture().microphones.get().size() == 2; }));
    EXPECT_EQ(m.live().capture().microphoneName.get(), s("Lectern"));
}

} // namespace
