// The main window's account sheets signed in at the stand-in: the e-mail preferences sheet
// loading, loaded and after a failed change, and the account deletion's warning and sheet,
// which sends the deletion once however often it is asked; with screenshots.

#include "account/AccountDeletionSheet.h"
#include "account/AccountSheetsPresenter.h"
#include "account/EmailPreferencesCopy.h"
#include "account/EmailPreferencesSheet.h"
#include "auth/HostedAuthManager.h"
#include "captions/LiveCaptionsTestSupport.h"
#include "kit/DestructiveConfirmation.h"
#include "kit/WorkbenchButton.h"
#include "settings/SettingsFormSwitch.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"
#include "workspace/ModelTestAccess.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace {

using namespace WorkbenchWindowTest;

const QByteArray settingsPath = "/api/v1/account/email-preferences";
const QByteArray accountPath = "/api/v1/account";

class AccountSheetsView : public LiveCaptionsTest::LiveCaptionsWindowTest
{
protected:
    // Points the window at the same backend whose requests and answers the tests control.
    [[nodiscard]] QUrl apiBaseURL() const override { return backend.apiBaseURL(); }

    // The order matters: the window finishes its initial load, the server learns the address, and
    // only then does the sign-in happen. The last wait makes sure the preferences fetched after
    // signing in have arrived, so that fetch cannot use up an answer a test holds later.
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal assertion leaves only the function it is in, so a failed base set-up has to be
        // noticed here before the window is used.
        if (HasFatalFailure())
            return;
        window->resize(1180, 760);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->hasCompletedInitialLoad(); }, 10000));
        backend.onServerThread([](StandInServer &, StandInState &state) {
            state.account.account(s("user-1")).email = s("ada@example.test");
        });
        signIn(AccountIdentity::make(s("Ada Lovelace"), s("ada@example.test")));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitUntil([&] { return model().account().state().emailPreferences.get().has_value(); }));
    }

    [[nodiscard]] AccountSheetsPresenter &sheets() { return window->accountSheets(); }

    // Holds back the next answer to this method and path until release is called with the same
    // object. The change is made on the server's thread, where the answers are given.
    void hold(const QByteArray &method, const QByteArray &path, const std::shared_ptr<StandInHold> &held)
    {
        backend.onServerThread([&](StandInServer &server, StandInState &) { server.holdNextAnswer(method, path, held); });
    }
    void release(const std::shared_ptr<StandInHold> &held)
    {
        backend.onServerThread([&](StandInServer &, StandInState &) { held->release(); });
    }

    // What another computer signed in to the same account reads.
    [[nodiscard]] std::optional<EmailPreferences> readElsewhere()
    {
        // A separate manager and client read the value from the server, not from the window's
        // model. The manager is declared first because the client's session points to it and must
        // not outlive it.
        QNetworkAccessManager manager;
        const SessionAPIClient other{backend.apiBaseURL(), std::nullopt, token, HTTPSession(&manager)};
        return runCoro(other.fetchEmailPreferences());
    }
};

// Every wrapping text the sheet shows has room for all of its lines at the width it has.
void expectWholeTexts(QWidget &sheet)
{
    // Labels that are hidden, empty or on a single line are passed over, since they have no
    // wrapped height to compare.
    for (const QLabel *label : sheet.findChildren<QLabel *>()) {
        if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty())
            continue;
        // For a wrapping label heightForWidth gives the height its text needs at that width; a
        // label 32 high whose text needs 48 would fail here.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "cut: \"" << label->text().toStdString() << "\" at " << label->width();
    }
}

TEST_F(AccountSheetsView, TheEmailPreferencesSheetLoadsSavesASwitchAndShowsAFailedChange)
{
    // Loading: nothing known yet while the service has not answered.
    ModelTestAccess::state(model().account()).emailPreferences.set(std::nullopt);
    const auto loading = std::make_shared<StandInHold>();
    // Set-up had already loaded the preferences, hence the reset above; this hold then keeps the
    // sheet's own fetch unanswered.
    hold("GET", settingsPath, loading);
    window->routeLibraryHandoff(LibraryHandoff::emailPreferences());
    settle();
    EmailPreferencesSheet *sheet = sheets().emailPreferencesSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    // While loading, the sheet shows the same notice as for unavailable preferences, and no
    // switch.
    EXPECT_EQ(sheet->noticeLabel()->text(), EmailPreferencesCopy::unavailable());
    EXPECT_FALSE(sheet->promotionsSwitch()->isVisible());
    for (const Appearance appearance : appearances)
        shoot(s("email-preferences-loading"), appearance, sheet);
    expectWholeTexts(*sheet);

    release(loading);
    ASSERT_TRUE(waitUntil([&] { return sheet->promotionsSwitch()->isVisible(); }));
    EXPECT_EQ(sheet->addressLabel()->text(), s("Emails are sent to ada@example.test"));
    // The account starts with reminders on and offers off; the steps below try to flip each of
    // them once.
    EXPECT_TRUE(sheet->balanceRemindersSwitch()->isChecked());
    EXPECT_FALSE(sheet->promotionsSwitch()->isChecked());
    EXPECT_EQ(sheet->promotionsSwitch()->accessibleName(), s("News and offers"));
    for (const Appearance appearance : appearances)
        shoot(s("email-preferences-loaded"), appearance, sheet);
    expectWholeTexts(*sheet);

    // Turning news and offers on: both switches wait while it is saved, the one turned shows
    // its new place, and another computer then reads it.
    const auto saving = std::make_shared<StandInHold>();
    // Without the hold the save could finish before the checks on the waiting switches run.
    hold("PUT", settingsPath, saving);
    sheet->promotionsSwitch()->click();
    settle();
    EXPECT_TRUE(sheet->promotionsSwitch()->isChecked());
    EXPECT_FALSE(sheet->promotionsSwitch()->isEnabled());
    EXPECT_FALSE(sheet->balanceRemindersSwitch()->isEnabled());
    release(saving);
    ASSERT_TRUE(waitUntil([&] { return sheet->promotionsSwitch()->isEnabled(); }));
    EXPECT_TRUE(sheet->promotionsSwitch()->isChecked());
    const std::optional<EmailPreferences> elsewhere = readElsewhere();
    ASSERT_TRUE(elsewhere);
    EXPECT_TRUE(elsewhere->promotions);
    // Counted before the second switch is touched, because that click sends a PUT of its own.
    EXPECT_EQ(backend.requests("PUT", settingsPath).size(), 1);

    // A refused change says why, and the switch goes back.
    backend.queueAnswer("PUT", settingsPath, StandInAnswer::json(429, R"({"error":"rate_limited"})"));
    // This click asks to turn reminders off; the queued 429 answers it, so the switch has to
    // return to on.
    sheet->balanceRemindersSwitch()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->failureRow()->isVisible(); }));
    EXPECT_EQ(sheet->failureLabel()->text(), EmailPreferencesCopy::rateLimited());
    EXPECT_TRUE(sheet->balanceRemindersSwitch()->isChecked());
    for (const Appearance appearance : appearances)
        shoot(s("email-preferences-failed"), appearance, sheet);
    expectWholeTexts(*sheet);

    // Return is "Done".
    QTest::keyClick(sheet, Qt::Key_Return);
    settle();
    EXPECT_FALSE(window->presentations().isEmailPreferencesPresented);
    // The presentation flag is cleared first and the sheet object may go a little later, so its
    // end is waited for.
    EXPECT_TRUE(waitUntil([&] { return sheets().emailPreferencesSheet() == nullptr; }));
}

TEST_F(AccountSheetsView, TheDeletionAsksForDeleteAndIsSentOnceThenTheWorkspaceIsSignedOut)
{
    window->routeLibraryHandoff(LibraryHandoff::deleteAccount());
    settle();
    DestructiveConfirmation *warning = sheets().deletionWarning();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->question(), s("Delete your Voxtide account?"));
    EXPECT_EQ(warning->confirmButton()->text(), s("Continue to permanent deletion"));
    for (const Appearance appearance : appearances)
        shoot(s("account-deletion-warning"), appearance, warning);
    expectWholeTexts(*warning);
    warning->confirmButton()->click();
    settle();
    AccountDeletionSheet *sheet = sheets().deletionSheet();
    ASSERT_NE(sheet, nullptr);
    // Continuing replaces the warning with the sheet; the two are not open together.
    EXPECT_EQ(sheets().deletionWarning(), nullptr);

    // Only the word itself, exactly, lets the button work.
    for (const char *typed : {"delete", "Delete", "DELETE ", " DELETE"}) {
        // Typed keys are added to what the field holds: without clearing, the second round would
        // test "deleteDelete".
        sheet->confirmationField()->clear();
        QTest::keyClicks(sheet->confirmationField(), s(typed));
        // The four words differ from the right one only in case or in a space at either end, so
        // neither may be ignored in the comparison.
        EXPECT_FALSE(sheet->submitButton()->isEnabled()) << typed;
    }
    sheet->confirmationField()->clear();
    QTest::keyClicks(sheet->confirmationField(), s("DELETE"));
    ASSERT_TRUE(sheet->submitButton()->isEnabled());
    for (const Appearance appearance : appearances)
        shoot(s("account-deletion-confirmation"), appearance, sheet);
    expectWholeTexts(*sheet);

    // Pressed twice, Return pressed, the sheet closed and opened again: one request.
    const auto deleting = std::make_shared<StandInHold>();
    // The unanswered request keeps the deletion running through all the presses and the reopening
    // that follow.
    hold("DELETE", accountPath, deleting);
    // Starts the count afresh, so the single DELETE expected at the end covers everything from
    // here on.
    backend.clearRequests();
    sheet->submitButton()->click();
    sheet->submitButton()->click();
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !backend.requests("DELETE", accountPath).isEmpty(); }));
    EXPECT_EQ(sheet->submitButton()->text(), s("Deleting\u2026"));
    EXPECT_FALSE(sheet->submitButton()->isEnabled());
    // Cancel closes the sheet but does not call back the deletion, which still completes after the
    // release below.
    sheet->cancelButton()->click();
    settle();
    window->routeLibraryHandoff(LibraryHandoff::deleteAccount());
    settle();
    ASSERT_NE(sheets().deletionWarning(), nullptr);
    sheets().deletionWarning()->confirmButton()->click();
    settle();
    // The earlier sheet was closed, so the pointer has to be taken again from the presenter.
    sheet = sheets().deletionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->submitButton()->isEnabled()) << "the deletion still runs";
    // click() on a disabled Qt button does nothing, so this press must not add a second request.
    sheet->submitButton()->click();

    release(deleting);
    // Both conditions are awaited together, because the checks below need the workspace changed
    // and the deletion finished.
    ASSERT_TRUE(waitUntil([&] { return model().account().isAnonymousWorkspace() && !session->isDeletingAccount(); }));
    EXPECT_EQ(backend.requests("DELETE", accountPath).size(), 1);
    EXPECT_FALSE(session->auth().accessToken());
    EXPECT_TRUE(session->auth().state().is(HostedAuthManager::State::Case::signedOut));
    EXPECT_FALSE(window->presentations().isAccountDeletionPresented);
    EXPECT_TRUE(waitUntil([&] { return sheets().deletionSheet() == nullptr; }));
}

TEST_F(AccountSheetsView, AFailedDeletionKeepsTheWordShowsWhyAndStaysSignedIn)
{
    window->routeLibraryHandoff(LibraryHandoff::deleteAccount());
    settle();
    ASSERT_NE(sheets().deletionWarning(), nullptr);
    sheets().deletionWarning()->confirmButton()->click();
    settle();
    AccountDeletionSheet *sheet = sheets().deletionSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->confirmationField(), s("DELETE"));
    backend.queueAnswer("DELETE", accountPath, StandInAnswer::json(500, R"({"error":"internal"})"));
    sheet->submitButton()->click();

    ASSERT_TRUE(waitUntil([&] { return sheet->errorLabel()->isVisible(); }));
    EXPECT_FALSE(sheet->errorLabel()->text().isEmpty());
    // The word stays in the field and the button stays enabled, so trying again takes one press.
    EXPECT_EQ(sheet->confirmationField()->text(), s("DELETE"));
    EXPECT_TRUE(sheet->submitButton()->isEnabled());
    EXPECT_TRUE(session->auth().accessToken());
    EXPECT_FALSE(model().account().isAnonymousWorkspace());

    // Opened again from the warning, the sheet starts afresh.
    sheet->cancelButton()->click();
    settle();
    window->routeLibraryHandoff(LibraryHandoff::deleteAccount());
    settle();
    sheets().deletionWarning()->confirmButton()->click();
    settle();
    ASSERT_NE(sheets().deletionSheet(), nullptr);
    // The word survives a failure within one sheet, but not closing that sheet and opening
    // another.
    EXPECT_TRUE(sheets().deletionSheet()->confirmationField()->text().isEmpty());
    EXPECT_FALSE(sheets().deletionSheet()->errorLabel()->isVisible());
}

} // namespace
