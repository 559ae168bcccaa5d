/*
 * Drives browser sign-in sessions without a browser: the opener is a function that records the URL
 * and returns a chosen result, and inbox.deliver() plays the redirect coming back. A started
 * session waits in the inbox, a matching URL is passed to its completion, and deliver() tells
 * whether a session took it. The fixture collects completions in outcomes, so a test can count
 * them and see which session finished. The last test checks what is logged when nobody takes a
 * URL.
 */
#include "auth/CallbackURLInbox.h"
#include "auth/SystemBrowserAuthenticationSession.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The escapes in redirect_uri make the comparison of encoded forms notice a URL that was decoded
// or encoded again on its way to the opener. StrictMode keeps Qt from quietly correcting a mistake
// in the literal.
const QUrl authorizeURL(QStringLiteral("https://login.example.test/oauth2/authorize?response_type=code&client_id=c1"
                                       "&redirect_uri=voxtide%3A%2F%2Foauth%2Fcallback&scope=openid%20email%20profile"
                                       "&state=s1&identity_provider=Google"),
                        QUrl::StrictMode);
const QUrl redirectURI(QStringLiteral("voxtide://oauth/callback"));
const QUrl callbackURL(QStringLiteral("voxtide://oauth/callback?code=abc&state=s1"));

class BrowserSessionTest : public ::testing::Test
{
protected:
    struct Outcome
    {
        int session = 0;
        std::optional<QUrl> url;
        bool hadError = false;
    };

    // The tag comes back in Outcome::session to tell sessions apart. Both functions capture the
    // fixture, which outlives the sessions because these are locals of the test bodies.
    std::unique_ptr<SystemBrowserAuthenticationSession> makeSession(QString scheme = QStringLiteral("voxtide"),
                                                                    QUrl url = authorizeURL, int tag = 0,
                                                                    QUrl redirect = redirectURI)
    {
        return std::make_unique<SystemBrowserAuthenticationSession>(
            std::move(url), std::move(scheme), std::move(redirect),
            [this, tag](std::optional<QUrl> callback, std::exception_ptr error) {
                outcomes.push_back({tag, std::move(callback), error != nullptr});
            },
            [this](QUrl url) {
                opened.push_back(url);
                return openerSucceeds;
            },
            inbox);
    }

    CallbackURLInbox inbox;
    std::vector<QUrl> opened;
    bool openerSucceeds = true;
    std::vector<Outcome> outcomes;
};

TEST_F(BrowserSessionTest, OpensTheExactURLAndCompletesOnceWithTheCallback)
{
    // The mixed case is deliberate: the callback arrives with a lower-case scheme and must still
    // match.
    auto session = makeSession(QStringLiteral("VoxTide"));
    ASSERT_TRUE(session->start());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toEncoded(), authorizeURL.toEncoded());
    EXPECT_TRUE(outcomes.empty()) << "nothing completes before the browser comes back";

    // A foreign URL is turned away without using up the session, which still takes the right one
    // afterwards.
    EXPECT_FALSE(inbox.deliver(QUrl(QStringLiteral("https://elsewhere.test/?code=zzz"))));
    EXPECT_TRUE(outcomes.empty());

    EXPECT_TRUE(inbox.deliver(callbackURL));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].url, callbackURL);
    EXPECT_FALSE(outcomes[0].hadError);

    // A finished session no longer waits: a second redirect finds nobody.
    EXPECT_FALSE(inbox.deliver(QUrl(QStringLiteral("voxtide://oauth/callback?code=again&state=s1"))));
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(session->start()) << "a session runs once";
}

TEST_F(BrowserSessionTest, CancelledOrDestroyedSessionsNeverComplete)
{
    auto cancelled = makeSession();
    ASSERT_TRUE(cancelled->start());
    cancelled->cancel();
    EXPECT_FALSE(inbox.hasWaiter(callbackURL));
    EXPECT_FALSE(inbox.deliver(callbackURL)) << "the URL is dropped";

    auto destroyed = makeSession();
    ASSERT_TRUE(destroyed->start());
    // Destroying a waiting session must also take it out of the inbox, or the next deliver() would
    // call into a dead object.
    destroyed.reset();
    EXPECT_FALSE(inbox.deliver(callbackURL));
    EXPECT_TRUE(outcomes.empty());

    auto neverStarted = makeSession();
    neverStarted->cancel();
    EXPECT_FALSE(neverStarted->start());
    // Two, from the cancelled and the destroyed session; the one cancelled before its start did
    // not reach the opener.
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(BrowserSessionTest, WithoutABrowserItWaitsForThePageOpenedByHand)
{
    auto shown = makeSession();
    ASSERT_TRUE(shown->start());
    EXPECT_TRUE(shown->showedPage());
    shown->cancel();

    // The opener reads this flag when it is called, so it has to change before start(). A false
    // result shows in showedPage() but does not fail the start.
    openerSucceeds = false;
    auto unshown = makeSession(QStringLiteral("voxtide"), authorizeURL, 1);
    ASSERT_TRUE(unshown->start()) << "the page may still be opened by hand";
    EXPECT_FALSE(unshown->showedPage());
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(inbox.deliver(callbackURL)) << "the browser opened by hand comes back through the desktop's link";
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].session, 1);
    EXPECT_EQ(outcomes[0].url, callbackURL);
}

TEST_F(BrowserSessionTest, DoesNotStartWithAnUnusableAddress)
{
    // In turn: no page address, no scheme, no redirect address, and a redirect whose https scheme
    // is not the voxtide one the session waits for.
    for (auto &unusable : {makeSession(QStringLiteral("voxtide"), QUrl()), makeSession(QString()),
                           makeSession(QStringLiteral("voxtide"), authorizeURL, 0, QUrl()),
                           makeSession(QStringLiteral("voxtide"), authorizeURL, 0,
                                       QUrl(QStringLiteral("https://app.example.test/oauth/callback")))})
        EXPECT_FALSE(unusable->start());
    EXPECT_TRUE(opened.empty()) << "nothing unusable reaches the browser";
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(BrowserSessionTest, TheNewestSessionTakesTheCallback)
{
    auto older = makeSession(QStringLiteral("voxtide"), authorizeURL, 1);
    auto newer = makeSession(QStringLiteral("voxtide"), authorizeURL, 2);
    ASSERT_TRUE(older->start());
    ASSERT_TRUE(newer->start());

    // Both sessions wait for the same address. The one started last wins, and one delivery
    // completes one session only.
    EXPECT_TRUE(inbox.deliver(callbackURL));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].session, 2);
    // The older one is still registered until its owner cancels it.
    EXPECT_TRUE(inbox.hasWaiter(callbackURL));
    older->cancel();
    EXPECT_FALSE(inbox.deliver(callbackURL));
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(BrowserSessionTest, TheCompletionMayDestroyTheSession)
{
    // Declared outside the completion so that the completion can reset it. The session is then
    // destroyed while its own callback is running, so neither it nor the inbox may touch it after
    // that call.
    std::unique_ptr<WebAuthenticationSession> session;
    int completions = 0;
    const WebAuthenticationSessionFactory factory = makeSystemBrowserSessionFactory(
        [this](QUrl url) {
            opened.push_back(url);
            return true;
        },
        inbox);
    session = factory(authorizeURL, QStringLiteral("voxtide"), redirectURI,
                      [&](std::optional<QUrl> url, std::exception_ptr) {
                          ++completions;
                          EXPECT_EQ(url, callbackURL);
                          session.reset(); // what a sign-in manager does once it has its answer
                      });
    ASSERT_TRUE(session->start());
    EXPECT_TRUE(inbox.deliver(callbackURL));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(session, nullptr);
    ASSERT_EQ(opened.size(), 1u);
}

TEST(CallbackURLInbox, ADroppedURLIsLoggedWithoutItsQuery)
{
    // Static, because a lambda that captures nothing is needed for the plain function pointer Qt
    // takes. Cleared in case the test runs again in the same process.
    static QStringList messages;
    messages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("com.voxtide.auth.info=true"));
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });

    CallbackURLInbox inbox;
    const bool taken =
        inbox.deliver(QUrl(QStringLiteral("voxtide://user:pw@oauth:99/callback?code=secret-code&state=s9#frag")));

    // Restored before the checks, since a failing ASSERT leaves the test at once and later tests
    // would then log into this list.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(taken);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("voxtide://oauth/callback"))) << messages[0].toStdString();
    for (const char *secret : {"secret-code", "s9", "code=", "pw", "frag"})
        EXPECT_FALSE(messages[0].contains(QLatin1String(secret))) << messages[0].toStdString();
}

} // namespace
