// The model's side of the audio source menu: the label, the list of sources whose sound
// can be shared, the choice among them, and the capture starts of a live session.

#include "WorkbenchModelTestSupport.h"

#include "audio/AudioCaptureCoordinator.h"
#include "audio/AudioError.h"
#include "audio/CaptureCancelled.h"
#include "support/RunCoro.h"
#include "workspace/ModelTestAccess.h"

#include <QFileInfo>

#include <stdexcept>

using namespace WorkbenchTest;
using namespace std::chrono_literals;

namespace {

// Checks how the live model turns the platform's displays, playing applications and windows into a
// list of audio sources, and how a choice from it reaches the capture. The choice is held twice:
// as an id in the capture state and as a target in the audio coordinator, and the tests compare
// both because they may differ. A fake platform supplies the devices and windows, and tests change
// it between refreshes. Refreshes and starts are coroutines, run to their end by runCoro with a
// time limit.
const QString permissionBanner = s("System audio needs Screen Recording permission. Open System Settings > Privacy & "
                                   "Security > Screen & System Audio Recording, allow Voxtide, then choose Refresh "
                                   "sources.");

// The window list of the fake platform, unless the test makes listing fail.
class FailingWindowSystem final : public WindowSystem
{
public:
    explicit FailingWindowSystem(FakeWindowSystem &windows)
        : m_windows(windows)
    {
    }

    // Affects windows() alone; displays() goes on answering, so a listing can fail halfway.
    bool failing = false;

    [[nodiscard]] QList<quint32> displays() override { return m_windows.displays(); }
    [[nodiscard]] QList<WindowInfo> windows() override
    {
        // Read on each call, so a test can list once with success and make the next refresh fail.
        if (failing)
            throw std::runtime_error("the window list is not available");
        return m_windows.windows();
    }

private:
    // Not owned: the fake has to outlive this object, and changes to it show through at once.
    FakeWindowSystem &m_windows;
};

// The fake platform with the window list above.
class FailingWindowsPlatform final : public WorkbenchPlatform
{
public:
    // Wraps the window list of the same fake that answers everything else, so the changes tests
    // make to it reach the model by either way.
    explicit FailingWindowsPlatform(FakeWorkbenchPlatform &fake)
        : windows(fake.windows)
        , m_fake(fake)
    {
    }

    [[nodiscard]] AudioDeviceDirectory &deviceDirectory() override { return m_fake.deviceDirectory(); }
    [[nodiscard]] AudioCaptureBackend &captureBackend() override { return m_fake.captureBackend(); }
    // The one service that is replaced; the others are passed on to the fake.
    [[nodiscard]] WindowSystem &windowSystem() override { return windows; }
    [[nodiscard]] RealtimeSocketFactory realtimeSocketFactory() override { return m_fake.realtimeSocketFactory(); }
    [[nodiscard]] std::unique_ptr<NetworkReachability> makeNetworkReachability() override
    {
        return m_fake.makeNetworkReachability();
    }
    [[nodiscard]] std::unique_ptr<SleepWakeMonitor> makeSleepWakeMonitor() override
    {
        return m_fake.makeSleepWakeMonitor();
    }
    [[nodiscard]] WorkbenchClock &clock() override { return m_fake.clock(); }

    // Public so that a test can set its failing flag.
    FailingWindowSystem windows;

private:
    FakeWorkbenchPlatform &m_fake;
};

// Builds a list entry by hand. The kind is display for applications too, as the label test that
// uses it looks for id and title.
ScreenAudioTargetInfo listed(const char *id, const char *title, ScreenAudioCaptureTarget target)
{
    return ScreenAudioTargetInfo{s(id), s(title), ScreenAudioTargetInfo::Kind::display, std::move(target)};
}

class AudioSourceTest : public ModelTest
{
protected:
    // Fills the fake platform first and builds the model last, on the wrapped platform, so that
    // the model sees these devices from its beginning.
    void SetUp() override
    {
        ModelTest::SetUp();
        // Two displays, one application playing, and its window.
        platform.windows.displayIDs = {1, 2};
        // Process 4242 is also the process id of the playback below; this links window 77 to the
        // Browser's sound.
        platform.windows.windowList = {WindowInfo{77, s("Lecture"), 4242}};
        platform.directory.setSnapshot(AudioSnapshotBuilder()
                                           .sink(10, s("speakers"), 11)
                                           .microphone(1, s("desk"), s("Desk"))
                                           .playback(30, 10,
                                                     {{s("application.name"), s("Browser")},
                                                      {s("application.process.id"), s("4242")}})
                                           .defaults(s("desk"), s("speakers")));
        model = std::make_unique<WorkbenchModel>(QUrl(s("http://127.0.0.1:9/api")), std::nullopt, std::nullopt,
                                                 HTTPSession(), *noteStore, anonymousOwnerID, playback.get(),
                                                 *defaults, failingPlatform);
    }
    // Stops a capture a test may have left running before the base takes the rest down. The model
    // can be null if set-up did not get as far as building it.
    void TearDown() override
    {
        if (model)
            model->live().audio().stop();
        ModelTest::TearDown();
    }

    [[nodiscard]] WorkbenchCaptureState &capture() { return ModelTestAccess::capture(model->live()); }
    // The target the coordinator would capture. It is empty when nothing is chosen and also when
    // the chosen id is not in the list at the time of choosing.
    [[nodiscard]] const std::optional<ScreenAudioCaptureTarget> &coordinatorTarget()
    {
        return model->live().audio().screenAudioTarget();
    }
    // The ids in list order, so that comparisons check the order as well as the contents.
    [[nodiscard]] QStringList listedIDs()
    {
        QStringList ids;
        for (const ScreenAudioTargetInfo &target : capture().screenAudioTargets.get())
            ids.append(target.id);
        return ids;
    }

    // Refers to the base fixture's platform, which exists by then because base members are built
    // first.
    FailingWindowsPlatform failingPlatform{platform};
};

TEST_F(AudioSourceTest, TheLabelNamesTheMicrophoneOrTheSelectedTarget)
{
    capture().microphoneName.set(s("Desk"));
    capture().screenAudioTargets.set({listed("display:1", "Display 1", ScreenAudioCaptureTarget::display(1)),
                                      listed("application:Browser", "Browser",
                                             ScreenAudioCaptureTarget::application(s("Browser")))});
    // The microphone is named by its device whatever target is selected. The other kinds add the
    // title of the selected entry, and show the kind alone when there is no selection or, as with
    // application:Gone, no such entry.
    const struct
    {
        AudioInputKind kind;
        std::optional<QString> selected;
        const char *label;
    } cases[] = {
        {AudioInputKind::microphone, s("display:1"), "Microphone \u00B7 Desk"},
        {AudioInputKind::system, s("application:Browser"), "System audio \u00B7 Browser"},
        {AudioInputKind::tab, s("display:1"), "Browser tab \u00B7 Display 1"},
        {AudioInputKind::system, std::nullopt, "System audio"},
        {AudioInputKind::system, s("application:Gone"), "System audio"},
    };
    for (const auto &c : cases) {
        // The state is set directly, without a refresh, so the label must be worked out from the
        // current values on each call.
        capture().inputKind.set(c.kind);
        capture().selectedScreenAudioTargetID.set(c.selected);
        EXPECT_EQ(model->live().audioSourceName(), s(c.label)) << c.selected.value_or(s("none")).toStdString();
    }
}

TEST_F(AudioSourceTest, TheFirstRefreshSelectsTheFirstDisplayAndALaterOneKeepsTheChoice)
{
    runCoro(model->live().refreshScreenAudioTargets(), 10s);
    // Displays come first, then applications, then windows; their ids are formed from the display
    // number, the application name and the window number.
    EXPECT_EQ(listedIDs(), (QStringList{s("display:1"), s("display:2"), s("application:Browser"), s("window:77")}));
    // Nothing was chosen yet, so the refresh takes the first entry and hands its target to the
    // coordinator as well.
    EXPECT_EQ(capture().selectedScreenAudioTargetID.get(), s("display:1"));
    EXPECT_EQ(coordinatorTarget(), ScreenAudioCaptureTarget::display(1));

    model->live().selectScreenAudioTarget(s("window:77"));
    EXPECT_EQ(coordinatorTarget(), ScreenAudioCaptureTarget::window(77));

    // A second display goes away: the window stays chosen and is handed over again.
    platform.windows.displayIDs = {1};
    // Emptied by hand, so that the check for window 77 below passes only if the refresh itself
    // hands the target over again.
    model->live().audio().setScreenAudioTarget(std::nullopt);
    runCoro(model->live().refreshScreenAudioTargets(), 10s);
    EXPECT_EQ(listedIDs(), (QStringList{s("display:1"), s("application:Browser"), s("window:77")}));
    EXPECT_EQ(capture().selectedScreenAudioTargetID.get(), s("window:77"));
    EXPECT_EQ(coordinatorTarget(), ScreenAudioCaptureTarget::window(77));
    EXPECT_EQ(model->account().banner().bannerError.get(), std::nullopt);
}

TEST_F(AudioSourceTest, NothingToListLeavesNothingSelected)
{
    platform.windows.displayIDs = {};
    platform.windows.windowList = {};
    // This snapshot has no playback, so no application is listed either; the microphone is not a
    // source for this list.
    platform.directory.setSnapshot(AudioSnapshotBuilder().microphone(1, s("desk"), s("Desk")).defaults(s("desk")));
    runCoro(model->live().refreshScreenAudioTargets(), 10s);
    EXPECT_TRUE(capture().screenAudioTargets.get().isEmpty());
    EXPECT_EQ(capture().selectedScreenAudioTargetID.get(), std::nullopt);
    EXPECT_EQ(coordinatorTarget(), std::nullopt);
}

TEST_F(AudioSourceTest, AFailedListingShowsThePermissionBannerAndKeepsThePreviousList)
{
    runCoro(model->live().refreshScreenAudioTargets(), 10s);
    model->live().selectScreenAudioTarget(s("application:Browser"));
    const QStringList before = listedIDs();

    failingPlatform.windows.failing = true;
    // A third display is added while listing fails: if the refresh replaced part of the list,
    // display:3 would show up in the comparison.
    platform.windows.displayIDs = {1, 2, 3};
    runCoro(model->live().refreshScreenAudioTargets(), 10s); // never throws
    EXPECT_EQ(model->account().banner().bannerError.get(), permissionBanner);
    EXPECT_EQ(listedIDs(), before);
    // A failed refresh leaves the choice alone in both places, the id here and the target below.
    EXPECT_EQ(capture().selectedScreenAudioTargetID.get(), s("application:Browser"));
    EXPECT_EQ(coordinatorTarget(), ScreenAudioCaptureTarget::application(s("Browser")));
}

TEST_F(AudioSourceTest, ChoosingATargetTheListLacksMeansTheWholeFirstDisplay)
{
    runCoro(model->live().refreshScreenAudioTargets(), 10s);
    model->live().selectScreenAudioTarget(s("application:Browser"));
    ASSERT_EQ(coordinatorTarget(), ScreenAudioCaptureTarget::application(s("Browser")));

    model->live().selectScreenAudioTarget(s("application:Unknown"));
    // The unknown id is kept as the choice although the coordinator gets no target for it.
    EXPECT_EQ(capture().selectedScreenAudioTargetID.get(), s("application:Unknown"));
    EXPECT_EQ(coordinatorTarget(), std::nullopt);

    // Gives the coordinator a target again, so that the empty choice after it has something to
    // remove.
    model->live().selectScreenAudioTarget(s("display:2"));
    model->live().selectScreenAudioTarget(std::nullopt);
    EXPECT_EQ(capture().selectedScreenAudioTargetID.get(), std::nullopt);
    EXPECT_EQ(coordinatorTarget(), std::nullopt);
}

TEST_F(AudioSourceTest, AVanishedTargetStaysChosenAndItsStartFailsUnchanged)
{
    runCoro(model->live().refreshScreenAudioTargets(), 10s);
    model->live().selectScreenAudioTarget(s("application:Browser"));

    // The application stops playing and its window closes.
    platform.directory.setSnapshot(
        AudioSnapshotBuilder().sink(10, s("speakers"), 11).microphone(1, s("desk"), s("Desk")).defaults(s("desk"),
                                                                                                       s("speakers")));
    platform.windows.windowList = {};
    runCoro(model->live().refreshScreenAudioTargets(), 10s);
    EXPECT_EQ(listedIDs(), (QStringList{s("display:1"), s("display:2")}));
    // A refresh that no longer finds the chosen entry does not fall back to the first display;
    // that default is for when nothing was chosen.
    EXPECT_EQ(capture().selectedScreenAudioTargetID.get(), s("application:Browser"));
    EXPECT_EQ(coordinatorTarget(), ScreenAudioCaptureTarget::application(s("Browser")));
    EXPECT_EQ(model->live().audioSourceName(), s("Microphone \u00B7 Desk")) << "the kind is still the microphone";

    const QUrl file = QUrl::fromLocalFile(home() + s("/recordings/take.m4a"));
    try {
        // The start reports the missing application as an error and does not record another source
        // in its place. runCoro passes the exception on to this caller.
        runCoro(model->live().startCapture(AudioInputKind::system, file), 10s);
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below does not see it.
        FAIL() << "the start succeeded";
    } catch (const AudioError &error) {
        EXPECT_EQ(error, AudioError::noInput());
    }
    EXPECT_FALSE(model->live().audio().isRunning());
}

TEST_F(AudioSourceTest, BothCaptureStartsRecordIntoTheGivenFile)
{
    runCoro(model->live().refreshScreenAudioTargets(), 10s);
    model->live().selectScreenAudioTarget(s("window:77"));

    // One start goes through the model, the other is bound to its coordinator alone; both must
    // give the same stream and a file.
    const LiveSessionModel::CaptureStart starts[] = {
        [this](AudioInputKind kind, QUrl url) { return model->live().startCapture(kind, std::move(url)); },
        LiveSessionModel::captureStartBoundTo(model->live().audio()),
    };
    int take = 0;
    for (const LiveSessionModel::CaptureStart &start : starts) {
        // The counter rises before use, giving take-1 and take-2, so the second start cannot pass
        // on the first one's file.
        const QString path = home() + s("/recordings/take-%1.m4a").arg(++take);
        runCoro(start(AudioInputKind::system, QUrl::fromLocalFile(path)), 10s);
        ASSERT_TRUE(model->live().audio().isRunning());
        FakeCaptureStream *stream = platform.backend.lastStream();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->spec().sourceName, s("speakers.monitor"));
        // Window 77 belongs to process 4242, and that process plays as stream 30, so choosing the
        // window captures only that stream of the speakers.
        EXPECT_EQ(stream->spec().monitorSinkInput, std::optional<AudioObjectID>(30)) << "the window's application alone";
        for (int i = 0; i < 10; ++i)
            stream->deliver(4800);
        // The order is needed: delivered buffers are worked through, then the capture stops, and
        // the file's size is read only once the recording has finished.
        model->live().audio().waitForCapturedBuffers();
        model->live().audio().stop();
        runCoro(model->live().audio().waitForRecordingFinish(), 20s);
        EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
    }
}

TEST_F(AudioSourceTest, AStartBoundToACoordinatorThatIsGoneIsCancelled)
{
    // A coordinator apart from the model's, so that it can be destroyed while the start made from
    // it is kept.
    auto coordinator = std::make_unique<AudioCaptureCoordinator>(platform.directory, platform.backend, platform.windows);
    const LiveSessionModel::CaptureStart start = LiveSessionModel::captureStartBoundTo(*coordinator);
    coordinator.reset();
    // The kept start has to notice that its coordinator is gone and throw, instead of using the
    // destroyed object.
    EXPECT_THROW(runCoro(start(AudioInputKind::microphone, QUrl::fromLocalFile(home() + s("/take.m4a"))), 10s),
                 CaptureCancelled);
    // Cancelled before any stream was asked for, so the backend saw no start at all.
    EXPECT_EQ(platform.backend.startCount(), 0);
}

} // namespace
