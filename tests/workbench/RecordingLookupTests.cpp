// Finding a recording by id, the live session's busy state, and whether a recording's
// cloud data may be asked for.

#include "WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "auth/AuthManagerTestSupport.h"

#include <QJsonObject>

using namespace WorkbenchTest;

namespace {

Recording recordingWith(const QString &id, const QString &title)
{
    Recording r;
    r.id = id;
    r.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
    r.title = title;
    return r;
}

// Two outlines differ only in their recording id, which is enough for an equality check to tell
// outline("a") from outline("other").
LiveOutline outline(const QString &recordingID)
{
    return LiveOutline(recordingID, LanguageCode::mandarin, 1, LiveOutlineSessionKind::lecture,
                       LiveOutlineTagMeaning::importance, {}, {}, QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC));
}

class RecordingLookupTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        makeModel();
    }
    // Swaps the API client of the model that already exists, so what a test seeded before signing
    // in is still there. The account is named by the token's sub claim.
    void signIn() const
    {
        model->account().setAPIClient(SessionAPIClient{model->account().apiClient().baseURL, std::nullopt,
                                             AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}), HTTPSession()});
    }
};

TEST_F(RecordingLookupTest, TheListingWinsOverTheDetailCopyAndTheLiveRecordingIsKnown)
{
    // The id "a" is in the listing and in the detail copies under different titles, "b" only in
    // the detail copies and "live" only in the live session, so the title returned tells which
    // source answered.
    ModelTestAccess::state(model->recordings()).recordings.set({recordingWith(s("a"), s("listed"))});
    ModelTestAccess::state(model->recordings()).detailRecordings.set(
        {{s("a"), recordingWith(s("a"), s("detail"))}, {s("b"), recordingWith(s("b"), s("detail only"))}});
    ModelTestAccess::bookkeeping(model->live()).activeRecording = recordingWith(s("live"), s("running"));

    ASSERT_TRUE(model->recordings().recording(s("a")));
    EXPECT_EQ(model->recordings().recording(s("a"))->title, s("listed"));
    ASSERT_TRUE(model->recordings().recording(s("b")));
    EXPECT_EQ(model->recordings().recording(s("b"))->title, s("detail only"));
    EXPECT_FALSE(model->recordings().recording(s("live"))) << "the plain lookup does not know the live recording";
    ASSERT_TRUE(model->recordings().knownRecording(s("live")));
    EXPECT_EQ(model->recordings().knownRecording(s("live"))->title, s("running"));
    // Knowing the live recording does not change the order: a listed one still comes from the
    // listing.
    EXPECT_EQ(model->recordings().knownRecording(s("a"))->title, s("listed"));
    EXPECT_FALSE(model->recordings().knownRecording(s("nowhere")));
}

TEST_F(RecordingLookupTest, TheLiveSessionIsBusyUntilItsStopsHaveWrappedUp)
{
    // Each condition is raised alone and taken back before the next, so every one of them is shown
    // to be enough by itself: the recording flag, the active id, the stopping stage, and an idle
    // stage with a stop still wrapping up.
    WorkbenchSessionState &session = ModelTestAccess::session(model->live());
    EXPECT_FALSE(model->live().isLiveRecordingBusy());
    session.isRecording.set(true);
    EXPECT_TRUE(model->live().isLiveRecordingBusy());
    session.isRecording.set(false);
    ModelTestAccess::bookkeeping(model->live()).activeRecordingID = s("r1");
    EXPECT_TRUE(model->live().isLiveRecordingBusy());
    ModelTestAccess::bookkeeping(model->live()).activeRecordingID.reset();
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::stopping);
    EXPECT_TRUE(model->live().isLiveRecordingBusy());
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::idle, 1);
    EXPECT_TRUE(model->live().isLiveRecordingBusy()) << "after the session stopped, while a stop wraps up";
    ModelTestAccess::setLifecycle(model->live(), LiveSessionLifecycle::Stage::idle);
    EXPECT_FALSE(model->live().isLiveRecordingBusy());
}

TEST_F(RecordingLookupTest, CloudDataNeedsAnAccountAndTheListingsWord)
{
    const Recording unknown = recordingWith(s("x"), s("unknown"));
    // Set before signing in, so isCloudRecording("a") is false at first for lack of an account and
    // not for lack of the id.
    ModelTestAccess::bookkeeping(model->recordings()).remoteRecordingIDs = {s("a")};

    EXPECT_FALSE(model->recordings().canUseRecordingAI(unknown)) << "no credentials";
    EXPECT_FALSE(model->recordings().isCloudRecording(s("a")));

    signIn();
    EXPECT_TRUE(model->recordings().canUseRecordingAI(unknown));
    // An id the model has never seen is accepted: this check asks about the account, not about the
    // listing.
    EXPECT_TRUE(model->recordings().canUseRecordingAI(s("not-known-at-all")));
    EXPECT_TRUE(model->recordings().isCloudRecording(s("a")));
    EXPECT_FALSE(model->recordings().isCloudRecording(s("x")));

    // The token from signIn() stays in place, so the refusals that follow come from the anonymous
    // workspace alone.
    ModelTestAccess::setAnonymousWorkspace(model->account(), true);
    EXPECT_FALSE(model->recordings().canUseRecordingAI(s("a")));
    EXPECT_FALSE(model->recordings().isCloudRecording(s("a"))) << "even one the last listing reported";
}

TEST_F(RecordingLookupTest, AReplacementKeepsTheOutlineOnlyTheModelHad)
{
    Recording known = recordingWith(s("a"), s("listed"));
    known.liveOutline = outline(s("a"));
    ModelTestAccess::state(model->recordings()).recordings.set({known});

    const Recording withoutOutline = recordingWith(s("a"), s("downloaded"));
    // Title and outline come from different sides: "downloaded" from the replacement, the outline
    // from the listed copy, since the replacement has none.
    const Recording kept = model->recordings().recordingKeepingKnownOutline(withoutOutline);
    EXPECT_EQ(kept.title, s("downloaded"));
    EXPECT_EQ(kept.liveOutline, known.liveOutline);

    Recording withOwn = withoutOutline;
    withOwn.liveOutline = outline(s("other"));
    EXPECT_EQ(model->recordings().recordingKeepingKnownOutline(withOwn).liveOutline, withOwn.liveOutline)
        << "an outline of its own is never replaced";

    // With no known copy to take an outline from, the recording comes back unchanged.
    const Recording stranger = recordingWith(s("z"), s("unknown"));
    EXPECT_EQ(model->recordings().recordingKeepingKnownOutline(stranger), stranger);
}

} // namespace
