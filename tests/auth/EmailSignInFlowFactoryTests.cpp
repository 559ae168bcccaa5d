#include "AuthManagerTestSupport.h"
#include "auth/EmailAuthFailure.h"
#include "auth/EmailSignInFlowStore.h"
#include "support/RunCoro.h"

#include <gtest/gtest.h>

namespace {

using namespace AuthTest;
using Kind = EmailSignInFlow::Step::Kind;
using Surface = EmailSignInFlowStore::Surface;

// A sheet's flow talks to the manager's e-mail endpoints through its request loader, hands
// the session to the manager, and closes the sheet once signed in.
TEST(EmailSignInFlowFactory, SignsInThroughTheManagerAndClosesTheSheet)
{
    Harness h;
    int closed = 0;
    auto flow = makeEmailSignInFlow(*h.manager, h.clock, Surface::sheet, [&closed] { ++closed; });
    h.transport.answer(QStringLiteral("email/start"), json(200, {{"next", "password"}}));
    h.transport.answer(QStringLiteral("email/sign-in"),
                       tokens("a1", QStringLiteral("eml1.r"), 3600, jwt({{"email", "ada@example.test"}})));

    flow->setEmail(QStringLiteral("ada@example.test"));
    runCoro(flow->continueWithEmail());
    ASSERT_EQ(flow->step().kind, Kind::password);
    flow->setPassword(QStringLiteral("Abcdefghij1!"));
    runCoro(flow->signIn());

    ASSERT_EQ(h.transport.requests.size(), 2u);
    for (const HTTPRequest &request : h.transport.requests)
        EXPECT_TRUE(request.request.url().toString().startsWith(u"https://api.example.test/base/v1/auth/email/"))
            << request.request.url().toString().toStdString();
    EXPECT_EQ(h.manager->accessToken(), QStringLiteral("a1"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(flow->step().kind, Kind::email);
}

// The sheet's flow carries the line that a sign-in will not be remembered, from the moment
// the restore finds no secret store, also when the sheet was opened before.
TEST(EmailSignInFlowFactory, TheSheetSaysWhenASignInWillNotBeRemembered)
{
    Harness h;
    SignInDependencies dependencies = h.manager->dependencies();
    dependencies.canRememberSession = []() -> QCoro::Task<bool> { co_return false; };
    HostedAuthManager manager(Harness::configuration(), dependencies, h.clock);
    auto early = makeEmailSignInFlow(manager, h.clock, Surface::sheet, [] {});
    EXPECT_EQ(early->notice(), std::nullopt);
    int changes = 0;
    QObject::connect(early.get(), &EmailSignInFlow::noticeChanged, [&changes] { ++changes; });

    runCoro(manager.restoreStoredSession());
    EXPECT_EQ(early->notice(), HostedAuthManager::unrememberedSignInNotice);
    EXPECT_EQ(changes, 1);
    auto later = makeEmailSignInFlow(manager, h.clock, Surface::sheet, [] {});
    EXPECT_EQ(later->notice(), HostedAuthManager::unrememberedSignInNotice);

    // With a store, nothing is said.
    auto remembered = makeEmailSignInFlow(*h.manager, h.clock, Surface::sheet, [] {});
    runCoro(h.manager->restoreStoredSession());
    EXPECT_EQ(remembered->notice(), std::nullopt);
}

// An answer the manager cannot adopt is shown by the flow, and nothing closes.
TEST(EmailSignInFlowFactory, ARefusedSessionStaysOnTheStep)
{
    Harness h;
    int closed = 0;
    auto flow = makeEmailSignInFlow(*h.manager, h.clock, Surface::sheet, [&closed] { ++closed; });
    h.transport.answer(QStringLiteral("email/start"), json(200, {{"next", "password"}}));
    h.transport.answer(QStringLiteral("email/sign-in"), tokens("x", QStringLiteral("nat1.r")));
    flow->setEmail(QStringLiteral("ada@example.test"));
    runCoro(flow->continueWithEmail());
    flow->setPassword(QStringLiteral("Abcdefghij1!"));
    runCoro(flow->signIn());

    EXPECT_EQ(h.manager->accessToken(), std::nullopt);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(flow->step().kind, Kind::password);
    EXPECT_TRUE(flow->errorMessage().has_value());
}

} // namespace
