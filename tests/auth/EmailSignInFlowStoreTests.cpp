#include "auth/EmailSignInFlowStore.h"
#include "auth/FakeAuthClock.h"
#include "support/RunCoro.h"
#include "InstantEmailAuthService.h"
#include "auth/EmailSignInTestTexts.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kind = EmailSignInFlow::Step::Kind;
using Surface = EmailSignInFlowStore::Surface;
using namespace std::chrono_literals;

using EmailSignInTest::goodPassword;

QCoro::Task<void> acceptSession(QByteArray) { co_return; }

class EmailSignInFlowStoreTest : public ::testing::Test
{
protected:
    // Makes a flow over the instant service and counts how many were made.
    EmailSignInFlowStore::Factory factory()
    {
        return [this](Surface) {
            ++made;
            auto flow = std::make_unique<EmailSignInFlow>(std::make_shared<InstantEmailAuthService>(), acceptSession,
                                                          clock);
            flow->setOnSignedIn(onSignedIn);
            return flow;
        };
    }

    // Takes the sheet's flow through a new account up to the name step.
    EmailSignInFlow &namingFlow()
    {
        EmailSignInFlow &flow = store.flow(Surface::sheet, factory());
        flow.setEmail(QStringLiteral("new@example.com"));
        runCoro(flow.continueWithEmail());
        flow.setPassword(goodPassword);
        runCoro(flow.createAccount());
        flow.setCode(QStringLiteral("123456"));
        runCoro(flow.verifyCode());
        return flow;
    }

    FakeAuthClock clock;
    EmailSignInFlowStore store;
    int made = 0;
    std::function<void()> onSignedIn;
};

TEST_F(EmailSignInFlowStoreTest, KeepsOneFlowPerSurfaceUntilRemoved)
{
    EXPECT_EQ(store.existingFlow(Surface::sheet), nullptr);
    EmailSignInFlow &first = store.flow(Surface::sheet, factory());
    EXPECT_EQ(first.step().kind, Kind::email);
    EXPECT_TRUE(first.email().isEmpty());

    // A rebuild asks again: the same flow, with what was typed and a running countdown.
    first.setEmail(QStringLiteral("new@example.com"));
    runCoro(first.continueWithEmail());
    first.setPassword(goodPassword);
    runCoro(first.createAccount());
    ASSERT_EQ(first.step().kind, Kind::code);
    clock.advance(10s);
    EmailSignInFlow &again = store.flow(Surface::sheet, factory());
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(again.resendAvailableIn(), EmailSignInFlow::resendWaitSeconds - 10);

    // Closing the surface drops it; the next opening starts at the email step, empty.
    store.remove(Surface::sheet);
    EXPECT_EQ(store.existingFlow(Surface::sheet), nullptr);
    store.remove(Surface::sheet); // nothing left to drop
    EmailSignInFlow &fresh = store.flow(Surface::sheet, factory());
    EXPECT_EQ(made, 2);
    EXPECT_EQ(fresh.step().kind, Kind::email);
    EXPECT_TRUE(fresh.email().isEmpty());
    EXPECT_EQ(fresh.resendAvailableIn(), 0);
}

TEST_F(EmailSignInFlowStoreTest, IsNamingOnlyWhileTheFlowWaitsForTheName)
{
    EXPECT_FALSE(store.isNaming(Surface::sheet)); // no flow yet
    EmailSignInFlow &flow = store.flow(Surface::sheet, factory());
    EXPECT_FALSE(store.isNaming(Surface::sheet)); // email step
    flow.setEmail(QStringLiteral("new@example.com"));
    runCoro(flow.continueWithEmail());
    EXPECT_FALSE(store.isNaming(Surface::sheet)); // create step

    EXPECT_EQ(&namingFlow(), &flow);
    ASSERT_EQ(flow.step().kind, Kind::name);
    EXPECT_TRUE(store.isNaming(Surface::sheet));

    store.remove(Surface::sheet);
    EXPECT_FALSE(store.isNaming(Surface::sheet));
}

// The hand-over after a sign-in closes the sheet, which drops the flow while its own
// step is still finishing.
TEST_F(EmailSignInFlowStoreTest, TheSignedInHandOverMayDropTheFlow)
{
    int closed = 0;
    onSignedIn = [this, &closed] {
        ++closed;
        store.remove(Surface::sheet);
    };
    EmailSignInFlow &flow = namingFlow();
    flow.setName(QStringLiteral("Ada"));
    runCoro(flow.saveName());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(store.existingFlow(Surface::sheet), nullptr);
    EXPECT_EQ(store.flow(Surface::sheet, factory()).step().kind, Kind::email);
}

} // namespace
