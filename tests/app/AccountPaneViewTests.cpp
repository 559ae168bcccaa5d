// The settings window's account pane on an application session over the stand-in: the card
// and the legal pages signed out, the account's actions signed in, and where each goes.

#include "AppSessionHarness.h"

#include "auth/AccountCard.h"
#include "auth/AuthManagerTestSupport.h"
#include "auth/LegalLink.h"
#include "kit/WorkbenchButton.h"
#include "settings/AccountPane.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/ScreenshotStage.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Each test starts signed out as a guest, with the pane shown on a stage and its two ways out
// replaced by callbacks that record what was asked for.
class AccountPaneTest : public ::testing::Test, protected AppSessionHarness
{
protected:
    AccountPaneTest()
        : AppSessionHarness(s("guest:0b7f4c3e-5a55-4f6e-9d3c-000000000003"))
    {
    }

    // The order counts: the session is built and bootstrapped before the pane is made on it, so
    // the pane starts from a guest session that has finished starting up.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        build({HostedAuthProvider::email});
        runCoro(session->bootstrap());
        // Tall enough for the signed-in pane, its five actions under the card.
        stage = std::make_unique<ScreenshotStage>(QSize(520, 440));
        // The first callback stands for showing a main window: it counts the call and names window
        // 7, which the sign-in request must then carry. The second keeps the address in place of
        // opening a browser.
        pane = new AccountPane(
            *session,
            [this] {
                ++mainWindowsShown;
                return MainWindowRequest::Target::window(7);
            },
            [this](const QUrl &address) { opened.append(address); });
        stage->setContent(pane, Qt::Alignment());
    }

    // Labels in the pane's own order, which the tests also rely on when they press a button by its
    // position.
    [[nodiscard]] QStringList formTitles() const
    {
        QStringList titles;
        for (const WorkbenchButton *button : pane->formButtons())
            titles.append(button->text());
        return titles;
    }

    std::unique_ptr<ScreenshotStage> stage;
    AccountPane *pane = nullptr;
    int mainWindowsShown = 0;
    QList<QUrl> opened;
};

} // namespace

TEST_F(AccountPaneTest, SignedOutItOffersTheLegalPagesAndSignInGoesToAMainWindow)
{
    for (const Appearance appearance : appearances)
        stage->shoot(s("account-pane-signed-out"), appearance);
    EXPECT_FALSE(pane->card().account());
    EXPECT_EQ(formTitles(), (QStringList{s("Privacy Policy"), s("Terms of Use (EULA)")}));

    pane->formButtons().front()->click();
    EXPECT_EQ(opened, QList<QUrl>{LegalLinks::url(LegalLink::privacy)}) << "straight to the browser";
    EXPECT_EQ(mainWindowsShown, 0) << "without a main window";

    pane->card().signInButton()->click();
    EXPECT_EQ(mainWindowsShown, 1);
    // The pane does not sign in itself: it leaves a request with the session, aimed at the window
    // the callback named.
    ASSERT_TRUE(session->pendingPresentation());
    EXPECT_EQ(session->pendingPresentation()->presentation, MainWindowPresentation::signIn(SignInReason::account));
    EXPECT_EQ(session->pendingPresentation()->target, MainWindowRequest::Target::window(7));
}

TEST_F(AccountPaneTest, SignedInItOffersTheAccountsActionsAndSignsOutThroughTheSession)
{
    signInAsAda();
    // "Email preferences…" comes once the account's e-mail settings have been read.
    ASSERT_TRUE(waitUntil([&] { return session->model().account().state().emailPreferences.get().has_value(); }, 30s));
    // The model has changed since the pane was built, so it is refreshed before its buttons are
    // read.
    pane->refresh();
    for (const Appearance appearance : appearances)
        stage->shoot(s("account-pane-signed-in"), appearance);
    ASSERT_TRUE(pane->card().account());
    EXPECT_EQ(pane->card().account()->displayName, s("Ada Lovelace"));
    EXPECT_EQ(formTitles(), (QStringList{s("Email preferences\u2026"), s("Privacy Policy"), s("Terms of Use (EULA)"),
                                         s("Sign out"), s("Delete account\u2026")}));

    // "Delete account…" asks a main window for the deletion's warning.
    pane->formButtons().back()->click();
    ASSERT_TRUE(session->pendingPresentation());
    EXPECT_EQ(session->pendingPresentation()->presentation, MainWindowPresentation::deleteAccount());

    // Position 3 is "Sign out", by the titles checked above; "Delete account…" is the last, at 4.
    pane->formButtons()[3]->click();
    // Signing out is not finished when the click returns, so the test waits up to 30 seconds for
    // the guest workspace before it looks at the token.
    ASSERT_TRUE(waitUntil([&] { return session->model().account().isAnonymousWorkspace(); }, 30s));
    EXPECT_FALSE(session->auth().accessToken());
    pane->refresh();
    EXPECT_FALSE(pane->card().account());
    EXPECT_EQ(formTitles(), (QStringList{s("Privacy Policy"), s("Terms of Use (EULA)")}));
}
