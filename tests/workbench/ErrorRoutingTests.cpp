// Failures reach the banner, or the sheet that started the operation while its capture
// is open; cancellations are never shown; the model's own microphone notice.

#include "WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "api/HTTPSession.h"
#include "model/APIClientError.h"
#include "support/RunCoro.h"
#include "workspace/TaskHandle.h"

#include <QSignalSpy>

using namespace WorkbenchTest;
using namespace std::chrono_literals;

namespace {

// Follows failure texts from a sink to the place where they are shown. A sink from bannerSink
// writes to the banner; one from errorSink writes to its SheetErrorCapture while that is open and
// to the banner once it is closed. The fixture builds one model per test, and banner() reads the
// text that model currently shows. Later tests drive the same route through runSheetAction and
// reportFailure, and the last two cover the microphone notice, which sets a banner and clears it
// after a time.
class ErrorRoutingTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        makeModel();
    }
    // Dereferences the model, so it can be used only after SetUp has called makeModel.
    [[nodiscard]] const std::optional<QString> &banner() const { return model->account().banner().bannerError.get(); }
};

TEST_F(ErrorRoutingTest, AnOpenCaptureTakesTheFailureAndTheBannerStaysUntouched)
{
    // Leaves a known text in the banner, so that a sheet failure landing there by mistake would be
    // seen as a change.
    model->account().bannerSink().report(s("Unable to rename"));
    EXPECT_EQ(banner(), s("Unable to rename")) << "no capture: the banner";

    const auto capture = std::make_shared<SheetErrorCapture>();
    const WorkbenchErrorSink sheet = model->account().errorSink(capture);
    // Attached after the first report, so the count starts at zero and covers the sheet's report
    // alone.
    QSignalSpy bannerChanges(&model->account().banner(), &WorkbenchStateArea::changed);
    sheet.report(s("A course with this name exists"));
    EXPECT_EQ(capture->error(), s("A course with this name exists"));
    EXPECT_EQ(banner(), s("Unable to rename"));
    EXPECT_EQ(bannerChanges.count(), 0) << "nothing is published";
    sheet.report(std::nullopt);
    EXPECT_EQ(capture->error(), std::nullopt) << "a later write of none replaces the text";

    // Work started elsewhere meanwhile still reaches the banner.
    model->account().bannerSink().report(s("Network lost"));
    EXPECT_EQ(banner(), s("Network lost"));

    // The capture was emptied just before, so the last expectation shows that the late text went
    // to the banner alone and was not stored in both places.
    capture->close();
    sheet.report(s("Too late for the sheet"));
    EXPECT_EQ(banner(), s("Too late for the sheet")) << "a closed capture is no capture";
    EXPECT_EQ(capture->error(), std::nullopt);
}

// The sink and the text are taken by value because the coroutine outlives the call: its frame
// keeps the copies across the wait, where references to the caller's temporaries would dangle.
QCoro::Task<bool> failAfterAWait(WorkbenchErrorSink sink, QString text, std::chrono::milliseconds delay)
{
    co_await TaskHandle::make().sleep(delay);
    sink.report(text);
    co_return false;
}

TEST_F(ErrorRoutingTest, TwoSheetActionsAtOnceEachKeepTheirOwnFailure)
{
    const auto first = std::make_shared<SheetErrorCapture>();
    const auto second = std::make_shared<SheetErrorCapture>();
    // A QCoro task starts when called and runs to its first suspension, so both waits are under
    // way before either is awaited. The second reports after 5 ms and the first after 30 ms, the
    // reverse of their start, so a single "current" capture shared by both would mix up the texts.
    auto a = failAfterAWait(model->account().errorSink(first), s("first"), 30ms);
    auto b = failAfterAWait(model->account().errorSink(second), s("second"), 5ms);
    EXPECT_FALSE(runCoro(std::move(a)));
    EXPECT_FALSE(runCoro(std::move(b)));
    EXPECT_EQ(first->error(), s("first"));
    EXPECT_EQ(second->error(), s("second"));
    EXPECT_EQ(banner(), std::nullopt);
}

// The answer is the text for the sheet, and the banner is a second outlet for when no sheet is
// left to show it.
TEST_F(ErrorRoutingTest, ASheetActionAnswersItsTextAndTellsTheBannerWhenTheSheetIsGone)
{
    struct Case
    {
        const char *name;
        std::optional<QString> reported;
        bool succeeds;
        bool sheetGone;
        std::optional<QString> answer;
        std::optional<QString> banner;
    };
    // A failure that reported nothing answers with the fallback text. When the sheet is gone,
    // "Name taken" is still the answer and appears in the banner as well; in the other rows the
    // banner stays empty.
    const std::vector<Case> cases{
        {"success", std::nullopt, true, false, std::nullopt, std::nullopt},
        {"a reported failure", s("Name taken"), false, false, s("Name taken"), std::nullopt},
        {"a failure without text", std::nullopt, false, false, s("Could not create the course."), std::nullopt},
        {"the sheet closed meanwhile", s("Name taken"), false, true, s("Name taken"), s("Name taken")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The model is shared by the rows, so a text left by one would be read as the result of
        // the next.
        ModelTestAccess::banner(model->account()).bannerError.set(std::nullopt);
        std::function<QCoro::Task<bool>(WorkbenchErrorSink)> operation
            = [c](WorkbenchErrorSink sink) -> QCoro::Task<bool> {
            if (c.reported)
                sink.report(c.reported);
            // The result goes in as a parameter, which the coroutine frame copies. This lambda is
            // a temporary that dies with the statement, so a captured value could be gone when the
            // coroutine reads it.
            return [](bool ok) -> QCoro::Task<bool> { co_return ok; }(c.succeeds);
        };
        std::function<bool()> gone = [c] { return c.sheetGone; };
        const std::optional<QString> answer
            = runCoro(runSheetAction(model->account().bannerSink(), operation, s("Could not create the course."), gone));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(banner(), c.banner);
    }
}

// Both cancellations go in first, while the banner is still empty, so any text they let through
// would be visible. One is a type of its own, the other a transport error known by its code;
// having a prefix or not makes no difference.
TEST_F(ErrorRoutingTest, CancellationsAreNeverShownOtherFailuresCarryTheirPrefix)
{
    const WorkbenchErrorSink sink = model->account().bannerSink();
    sink.reportFailure(std::make_exception_ptr(TaskCancelled()), s("Unable to create note: "));
    sink.reportFailure(std::make_exception_ptr(TransportError(QNetworkReply::OperationCanceledError, s("canceled"))));
    EXPECT_EQ(banner(), std::nullopt);

    sink.reportFailure(std::make_exception_ptr(APIClientError::invalidResponse()), s("Unable to create note: "));
    // Stops the test on an empty banner, since the next lines dereference it.
    ASSERT_TRUE(banner());
    EXPECT_TRUE(banner()->startsWith(s("Unable to create note: "))) << banner()->toStdString();
    // Asks only that some description follows the prefix, without fixing its wording.
    EXPECT_GT(banner()->size(), QStringLiteral("Unable to create note: ").size());
}

TEST_F(ErrorRoutingTest, AMicrophoneFallbackNamesTheNewDeviceAndClearsItsOwnNotice)
{
    // Short enough to wait for the notice to clear itself within the test.
    ModelTestAccess::timings(*model).microphoneNoticeDuration = 40ms;
    const QString notice = s("Desk is no longer available. Recording continues on Lapel.");

    // Not recording, or stopping: nothing at all.
    model->live().announceMicrophoneFallback(s("Desk"), s("Lapel"), true);
    // Recording alone is not enough: while the stage is stopping, the call must change neither the
    // name nor the banner.
    ModelTestAccess::session(model->live()).isRecording.set(true);
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::stopping);
    model->live().announceMicrophoneFallback(s("Desk"), s("Lapel"), true);
    EXPECT_EQ(model->live().capture().microphoneName.get(), s("Default microphone"));
    EXPECT_EQ(banner(), std::nullopt);
    // Only the stage goes back. isRecording stays true, and the calls below depend on it.
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::idle);

    model->live().announceMicrophoneFallback(s("Desk"), s("Lapel"), false);
    EXPECT_EQ(model->live().capture().microphoneName.get(), s("Lapel"));
    EXPECT_EQ(banner(), std::nullopt) << "without notify only the name changes";

    // The name is already Lapel from the call before; the notice is still shown.
    model->live().announceMicrophoneFallback(s("Desk"), s("Lapel"), true);
    EXPECT_EQ(banner(), notice);
    EXPECT_TRUE(waitUntil([&] { return !banner(); }));

    // Another text shown meanwhile stays.
    model->live().announceMicrophoneFallback(s("Desk"), s("Lapel"), true);
    // Replaces the notice before the event loop runs again, so the pending clearing finds a text
    // that is not its own.
    model->account().bannerSink().report(s("Upload failed"));
    spinFor(200ms); // bounded, five times the notice's time: proves that its clearing leaves the other text
    EXPECT_EQ(banner(), s("Upload failed"));
}

TEST_F(ErrorRoutingTest, ANewerFallbackCancelsTheOlderClearing)
{
    ModelTestAccess::session(model->live()).isRecording.set(true);
    // So long that the clearing cannot run out during the test; a cancelled first handle can then
    // only be the work of the second call.
    ModelTestAccess::timings(*model).microphoneNoticeDuration = 1h;
    model->live().announceMicrophoneFallback(s("Desk"), s("Lapel"), true);
    // Copied before the second call, which puts a new handle in this field; afterwards the older
    // task could not be reached through it.
    const TaskHandle first = ModelTestAccess::bookkeeping(model->live()).microphoneNoticeClear;

    model->live().announceMicrophoneFallback(s("Lapel"), s("Desk"), true);
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(ModelTestAccess::bookkeeping(model->live()).microphoneNoticeClear.isCancelled());
    // Rules out one reused handle: the second notice needs a clearing of its own, still pending.
    EXPECT_NE(ModelTestAccess::bookkeeping(model->live()).microphoneNoticeClear, first);
    EXPECT_EQ(banner(), s("Lapel is no longer available. Recording continues on Desk."));
}

} // namespace
