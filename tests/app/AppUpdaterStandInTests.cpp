#include "app/AppUpdater.h"
#include "standin/StandInState.h"
#include "standin/UpdateFeedRoutes.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "support/TestStrings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The updater of a 1.0.0 build reading the stand-in's feed.
class AppUpdaterAtTheStandIn : public ::testing::Test
{
protected:
    [[nodiscard]] AppUpdater::Configuration configuration(AppDistribution distribution = AppDistribution::direct) const
    {
        return {distribution, AppUpdater::feedAddress(QString(), backend.apiBaseURL()), s("1.0.0"), HTTPSession()};
    }

    void offer(QList<StandInRelease> releases)
    {
        // The feed state is changed on the server's thread, where requests are answered. The list
        // is captured by value so that the lambda has its own copy there.
        backend.onServerThread(
            [releases](StandInServer &, StandInState &state) { state.updateFeed.releases = releases; });
    }

    StandInBackend backend;
};

StandInAnswer answered(int status, QByteArray body)
{
    StandInAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

StandInRelease release(const char *version, const char *notes = "<p>Notes</p>")
{
    // The same text fills both version fields, so the cases don't depend on which of them is
    // compared.
    return {s(version), s(version), s(notes), s("https://voxtide.example/download")};
}

} // namespace

TEST_F(AppUpdaterAtTheStandIn, OffersANewerReleaseWithItsNotesAndNothingThatIsNotNewer)
{
    const struct
    {
        const char *name;
        QList<StandInRelease> releases;
        UpdateCheckResult::Kind kind;
        // Null where no offer is expected.
        const char *offered;
    } cases[] = {
        {"a newer one among older ones", {release("0.9"), release("1.1.0", "<ul><li>Captions in <b>Korean</b></li></ul>"), release("1.0.1")},
         UpdateCheckResult::Kind::available, "1.1.0"},
        {"the same", {release("1.0.0"), release("1.0")}, UpdateCheckResult::Kind::upToDate, nullptr},
        {"an older one", {release("0.9.5")}, UpdateCheckResult::Kind::upToDate, nullptr},
        {"none", {}, UpdateCheckResult::Kind::upToDate, nullptr},
    };
    // One updater serves the cases in turn, so an offer left over from the first would show up in
    // the second.
    AppUpdater updater(configuration());
    for (const auto &c : cases) {
        offer(c.releases);
        const UpdateCheckResult result = runCoro(updater.check());
        EXPECT_EQ(result.kind, c.kind) << c.name << ": " << result.message().toStdString();
        if (c.offered) {
            ASSERT_TRUE(result.offer) << c.name;
            EXPECT_EQ(result.offer->version, s(c.offered));
            // The markup is gone and the text remains: the list and bold tags around "Captions in
            // Korean" are dropped. The fixed text fits because a single case makes an offer.
            EXPECT_EQ(result.offer->notes, s("Captions in Korean"));
            EXPECT_EQ(result.offer->pageUrl, QUrl(s("https://voxtide.example/download")));
        } else {
            EXPECT_EQ(result.offer, std::nullopt) << c.name;
        }
    }
    // One request for each of the four cases, so no result came from an earlier answer. In the
    // first, 1.1.0 wins over 1.0.1 although both are newer than 1.0.0 and it is not the last
    // listed; in the second, 1.0 counts as no newer than 1.0.0.
    EXPECT_EQ(backend.requests("GET", "/api/updates/appcast.xml").size(), 4);
}

TEST_F(AppUpdaterAtTheStandIn, AFeedThatCannotBeReadSaysSoAndOffersNothing)
{
    // The cut-off feed loses its last 40 bytes and with them its closing tags. It still begins as
    // RSS, so it must be reported differently from the web page.
    const struct
    {
        const char *name;
        StandInAnswer answer;
        const char *says;
    } cases[] = {
        {"a web page", answered(200, "<html><body>Sorry"), "not an RSS feed"},
        {"an RSS feed cut off",
         answered(200, updateFeedDocument({release("2.0")}).chopped(40)), "not well-formed"},
        {"a refusal", answered(503, "busy"), "HTTP status 503"},
        {"a missing feed", answered(404, {}), "HTTP status 404"},
    };
    AppUpdater updater(configuration());
    for (const auto &c : cases) {
        // Queued anew for each case, just before the check that uses it up.
        backend.queueAnswer("GET", "/api/updates/appcast.xml", c.answer);
        const UpdateCheckResult result = runCoro(updater.check());
        EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed) << c.name;
        EXPECT_EQ(result.offer, std::nullopt) << c.name;
        EXPECT_TRUE(result.problem.contains(QLatin1String(c.says))) << c.name << ": " << result.problem.toStdString();
        EXPECT_EQ(result.title(), s("Update Error!"));
    }
}

TEST_F(AppUpdaterAtTheStandIn, TheUsersCheckCannotBeStartedTwiceAndTellsItsResultOnce)
{
    offer({release("1.2.0")});
    AppUpdater updater(configuration());
    // A directly distributed updater is reachable through shared() while it exists; the store
    // edition further down leaves that null.
    EXPECT_EQ(AppUpdater::shared(), &updater);
    ASSERT_TRUE(updater.canCheckForUpdates());
    // Both spies are attached before the first call, so that the change made while the check
    // starts is counted too.
    QSignalSpy finished(&updater, &AppUpdater::checkFinished);
    QSignalSpy canCheck(&updater, &AppUpdater::canCheckForUpdatesChanged);
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates());
    // Ignored, because a check is running: one result and one feed request are all that follow.
    updater.checkForUpdates();
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().value<UpdateCheckResult>().kind, UpdateCheckResult::Kind::available);
    EXPECT_TRUE(updater.canCheckForUpdates());
    // Off when the check starts and on again when it ends.
    EXPECT_EQ(canCheck.size(), 2);
    EXPECT_EQ(backend.requests("GET", "/api/updates/appcast.xml").size(), 1);
}

TEST_F(AppUpdaterAtTheStandIn, TheStoreEditionNeverChecks)
{
    AppUpdater updater(configuration(AppDistribution::appStore));
    EXPECT_EQ(AppUpdater::shared(), nullptr);
    EXPECT_FALSE(updater.canCheckForUpdates());
    QSignalSpy finished(&updater, &AppUpdater::checkFinished);
    updater.checkForUpdates();
    // Gives work that might have been queued a turn to run before the test concludes that nothing
    // happened.
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(backend.requests("GET", "/api/updates/appcast.xml").isEmpty());
}

TEST(AppUpdater, ReadsItsFeedOnlyOverASecureConnectionOrFromThisComputer)
{
    // Plain HTTP to another host, two other schemes and an empty address: each ends as a failed
    // check with the same message, not as an exception.
    for (const char *address : {"http://updates.voxtide.example/appcast.xml", "ftp://voxtide.example/appcast.xml",
                                "file:///tmp/appcast.xml", ""}) {
        AppUpdater updater({AppDistribution::direct, QUrl(s(address)), s("1.0.0"), HTTPSession()});
        const UpdateCheckResult result = runCoro(updater.check());
        EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed) << address;
        EXPECT_EQ(result.problem, s("The update feed’s address is not a secure one.")) << address;
    }
    // The path is added to the API address: "/api" is kept, and a trailing slash is not doubled.
    // An address given outright replaces the derived one completely.
    EXPECT_EQ(AppUpdater::feedAddress(QString(), QUrl(s("https://api.voxtide.example/api"))),
              QUrl(s("https://api.voxtide.example/api/updates/appcast.xml")));
    EXPECT_EQ(AppUpdater::feedAddress(QString(), QUrl(s("https://api.voxtide.example/"))),
              QUrl(s("https://api.voxtide.example/updates/appcast.xml")));
    EXPECT_EQ(AppUpdater::feedAddress(s("https://cdn.voxtide.example/appcast.xml"), QUrl(s("https://api.voxtide.example"))),
              QUrl(s("https://cdn.voxtide.example/appcast.xml")));
}
