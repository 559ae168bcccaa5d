// The insights model on its own: the account's workspace, a fake of what it asks of the
// recordings and a manual clock, against the stand-in back end.

#include "insights/InsightsModel.h"

#include "insights/InsightsHost.h"
#include "model/Recording.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/ManualWorkbenchClock.h"
#include "workspace/ModelTestAccess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// What the recordings' side would answer: which recordings the assistant may read, which need
// an outline from the service, and the outlines handed back.
class FakeInsightsHost final : public InsightsHost
{
public:
    // The fake knows no recording at all, so insightLanguage has none to take a language from and
    // the first test sees the Japanese chosen below.
    [[nodiscard]] const Recording *recording(const QString &) const override { return nullptr; }
    [[nodiscard]] bool canUseRecordingAI(const QString &id) const override { return readable.contains(id); }
    [[nodiscard]] LanguageCode selectedOutputLanguage() const override { return LanguageCode::japanese; }
    [[nodiscard]] bool needsRecordingOutline(const QString &id) const override { return outlineNeeded.contains(id); }
    void applyRecordingOutline(const LiveOutline &outline, const QString &id) override
    {
        // Joins id and text so that one comparison checks both which recording was served and
        // whose outline it got. front() needs at least one point, which outlineAnswer supplies.
        applied.append(id + u':' + outline.points().front().text);
    }

    QSet<QString> readable;
    // Read afresh on each call, so a test may change it between two requests to the same model.
    QSet<QString> outlineNeeded;
    QStringList applied;
};

QByteArray outlinePathOf(const QString &id)
{
    // The id goes into the path unescaped, so test ids should keep to plain letters, digits and
    // dashes.
    return "/api/v1/recordings/" + id.toUtf8() + "/outline";
}

// The text of the single point is the caller's, which lets a test recognise its own answer in what
// the host was handed.
StandInAnswer outlineAnswer(const QString &text)
{
    const QJsonObject outline{{s("targetLanguage"), s("ja")},
                              {s("points"), QJsonArray{QJsonObject{{s("id"), s("p1")}, {s("text"), text}}}},
                              {s("updatedAt"), s("2026-10-05T10:00:00Z")}};
    return StandInAnswer::json(200, QJsonDocument(outline).toJson(QJsonDocument::Compact));
}

class InsightsModelTest : public ::testing::Test
{
protected:
    // Must match the user and token given to the workspace's client below. It runs before each
    // test body, and so before any request is sent.
    void SetUp() override { backend.acceptToken(s("user-1"), s("tok-1")); }

    [[nodiscard]] int requestsEndingIn(const char *suffix) const
    {
        int count = 0;
        for (const RecordedRequest &request : backend.requests())
            count += request.path().endsWith(suffix) ? 1 : 0;
        return count;
    }

    [[nodiscard]] bool outlineSettled(const QString &id) const
    {
        // An id that was never looked up counts as settled too, because an empty optional differs
        // from pending. Wait on this only after the lookup has begun.
        return insights.recordingOutlineCheck(id) != InsightsModel::RecordingOutlineCheck::pending;
    }

    // The order of these members matters: the workspace takes its address from the back end, and
    // the model is given the workspace, host and clock. Members are destroyed in reverse, so the
    // model goes first.
    StandInBackend backend;
    AccountWorkspace workspace{SessionAPIClient{backend.apiBaseURL(), s("user-1"), s("tok-1"), HTTPSession()},
                               s("anonymous")};
    FakeInsightsHost host;
    ManualWorkbenchClock clock;
    InsightsModel insights{workspace, host, clock};
};

TEST_F(InsightsModelTest, ARecordingTheAssistantMayNotReadIsShownWithoutAsking)
{
    runCoro(insights.loadRecordingInsights(s("r1")), 20s);
    EXPECT_EQ(insights.state().insightRecordingID.get(), s("r1"));
    EXPECT_FALSE(insights.state().recordingInsight.get());
    EXPECT_FALSE(insights.state().isLoadingRecordingInsight.get());
    // Counts can't be negative, so a sum of zero means that neither kind of request was sent.
    EXPECT_EQ(requestsEndingIn("/insights") + requestsEndingIn("/ai-messages"), 0);
    // The insights of the live session's output language, for a recording nobody knows.
    EXPECT_EQ(insights.insightLanguage(s("r1")), LanguageCode::japanese);
}

TEST_F(InsightsModelTest, AnOutlineIsAskedForOnlyWhenTheRecordingsSideNeedsOneAndGoesBackToIt)
{
    insights.loadRecordingOutlineIfNeeded(s("finished"), true);
    EXPECT_FALSE(insights.recordingOutlineCheck(s("finished"))) << "not needed: not looked up";

    host.outlineNeeded = {s("finished")};
    backend.queueAnswer("GET", outlinePathOf(s("finished")), outlineAnswer(s("Entropy")));
    insights.loadRecordingOutlineIfNeeded(s("finished"), true);
    // Checked before any waiting: the loading mark has to be set by the time the call returns.
    EXPECT_TRUE(insights.state().loadingRecordingOutlineIDs.get().contains(s("finished")));
    // Stops the test on a timeout, as the checks after it would only fail for the same reason.
    ASSERT_TRUE(waitUntil([&] { return outlineSettled(s("finished")); }));
    EXPECT_EQ(host.applied, QStringList{s("finished:Entropy")});
    EXPECT_EQ(insights.recordingOutlineCheck(s("finished")), InsightsModel::RecordingOutlineCheck::answered);
    EXPECT_TRUE(insights.state().loadingRecordingOutlineIDs.get().isEmpty());

    // Answered once: a listing's quiet retry asks no more.
    insights.loadRecordingOutlineIfNeeded(s("finished"), false);
    // The host still lists the recording as needing an outline, so it is the model's own note of
    // the answer that holds back a second request.
    EXPECT_EQ(requestsEndingIn("/outline"), 1);
}

TEST_F(InsightsModelTest, AnAnswerForThePreviousAccountNeverReachesTheRecordingsOrTheScreen)
{
    host.outlineNeeded = {s("finished")};
    backend.queueAnswer("GET", outlinePathOf(s("finished")), outlineAnswer(s("Someone else's")));
    // QCoro tasks start at the call, so the request is already under way for the old account while
    // the task is held here to be finished later.
    QCoro::Task<void> asking = ModelTestAccess::requestRecordingOutline(insights, s("finished"));
    // The account changes before the answer can be handled on this thread.
    workspace.setAccessToken(std::nullopt);
    // Nothing between the call and this line returns to the event loop, so the answer is handled
    // under the new owner.
    workspace.beginNewOwner();
    runCoro(std::move(asking));

    // Shows that the request really went out; otherwise the empty results below would prove
    // nothing about dropping an answer.
    EXPECT_EQ(requestsEndingIn("/outline"), 1);
    EXPECT_TRUE(host.applied.isEmpty());
    EXPECT_FALSE(insights.recordingOutlineCheck(s("finished")));
    // The dropped answer must clear its loading mark as well, or the recording would go on looking
    // busy for the next account.
    EXPECT_TRUE(insights.state().loadingRecordingOutlineIDs.get().isEmpty());
}

} // namespace
