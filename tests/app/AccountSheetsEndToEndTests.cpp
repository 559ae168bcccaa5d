// A signed-in student's account sheets, read through the accessibility bus and worked with
// the keys: the account menu's "Email preferences…" turns news and offers on, which another
// computer then reads; "Delete account…" asks, takes DELETE and deletes the account once at
// the stand-in, and the app is signed out. One launch for all of it.
//
// Keys go to the focused X window, and there is no window manager here: where one would
// focus a sheet that opens, the test does.

#include "app/ScreenReaderTest.h"

#include "api/SessionAPIClient.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using namespace AppEndToEnd;

namespace {

const QString student = s("e2e-user");

const AccessibleNode *accountCard(const AccessibleNode &app)
{
    return app.find([](const AccessibleNode &node) { return node.name.startsWith(s("Account: ")); });
}

const AccessibleNode *showingDialog(const AccessibleNode &app, const QString &name)
{
    return app.find([&](const AccessibleNode &node) {
        return node.role == s("dialog") && node.name == name && node.has("showing");
    });
}

class AccountSheetsEndToEnd : public AppEndToEnd::ScreenReaderTest
{
protected:
    // Opens the account card's menu from the keyboard and puts its focus on `entry`, going
    // down from the top (`down`) or up from the bottom.
    [[nodiscard]] bool focusAccountMenuEntry(const QString &entry, const char *direction, int presses)
    {
        if (!tabUntil([](const AccessibleNode &app) {
                const AccessibleNode *card = accountCard(app);
                const AccessibleNode *focused = card ? card->focused() : nullptr;
                return focused && focused->name == s("Account");
            }))
            return false;
        // Qt keeps an open menu off the tree, so the reader follows it by its focus.
        const std::size_t heard = bus.events().size();
        press("space");
        for (int i = 0; i < presses; ++i)
            press(direction);
        return spinUntil([&] {
            const std::vector<AccessibleEvent> &events = bus.events();
            return std::any_of(events.begin() + std::ptrdiff_t(heard), events.end(), [&](const AccessibleEvent &event) {
                return event.type == s("object:state-changed:focused") && event.detail1 == 1
                       && event.role == s("menu item") && event.name == entry;
            });
        });
    }

    // What another computer signed in to the same account reads.
    [[nodiscard]] std::optional<EmailPreferences> readElsewhere()
    {
        QNetworkAccessManager manager;
        const SessionAPIClient other{backend.apiBaseURL(), std::nullopt, backend.acceptToken(student),
                                     HTTPSession(&manager)};
        return runCoro(other.fetchEmailPreferences());
    }
};

TEST_F(AccountSheetsEndToEnd, TheEmailPreferencesAreSavedAndTheDeletionSignsOut)
{
    backend.onServerThread([](StandInServer &, StandInState &state) {
        state.account.account(student).email = s("ada@example.test");
    });
    ASSERT_TRUE(storeSignedInSession()) << "the keyring refused the session";
    launchBootstrapped();
    const std::vector<std::pair<QString, Geometry>> windows = waitForWindows(1);
    ASSERT_EQ(windows.size(), 1u) << diagnostics();
    const QString mainWindow = windows.front().first;
    focusWindow(mainWindow);
    std::optional<AccessibleNode> tree =
        treeOnce([](const AccessibleNode &app) { return accountCard(app) && accountCard(app)->name == s("Account: Ada"); });
    ASSERT_TRUE(tree && accountCard(*tree)) << dump(tree);

    // "Email preferences…" is the menu's first entry once the settings are known.
    ASSERT_TRUE(focusAccountMenuEntry(s("Email preferences\u2026"), "Down", 1)) << dump(bus.tree());
    press("Return");
    tree = treeOnce([](const AccessibleNode &app) { return showingDialog(app, s("Email preferences")) != nullptr; });
    ASSERT_TRUE(tree && showingDialog(*tree, s("Email preferences"))) << dump(tree);
    ASSERT_TRUE(showingDialog(*tree, s("Email preferences"))->find([](const AccessibleNode &node) {
        return node.name == s("Emails are sent to ada@example.test");
    })) << dump(tree);
    const QString preferences = sheetWindow();
    ASSERT_FALSE(preferences.isEmpty()) << diagnostics();
    focusWindow(preferences);
    ASSERT_TRUE(bus.press(s("check box"), s("News and offers"))) << dump(bus.tree());
    ASSERT_TRUE(spinUntil([&] {
        bool on = false;
        backend.onServerThread([&](StandInServer &, StandInState &state) { on = state.account.account(student).promotions; });
        return on;
    })) << dump(bus.tree());
    const std::optional<EmailPreferences> elsewhere = readElsewhere();
    ASSERT_TRUE(elsewhere);
    EXPECT_TRUE(elsewhere->promotions);
    (void)screenshot(s("e2e-email-preferences"));
    // Return is "Done".
    press("Return");
    tree = treeOnce([](const AccessibleNode &app) { return showingDialog(app, s("Email preferences")) == nullptr; });
    ASSERT_TRUE(tree && !showingDialog(*tree, s("Email preferences"))) << dump(tree);

    // "Delete account…" is the last entry: the warning, then the sheet that asks for DELETE.
    focusWindow(mainWindow);
    ASSERT_TRUE(focusAccountMenuEntry(s("Delete account\u2026"), "Up", 1)) << dump(bus.tree());
    press("Return");
    tree = treeOnce([](const AccessibleNode &app) { return showingDialog(app, s("Delete your Voxtide account?")) != nullptr; });
    ASSERT_TRUE(tree && showingDialog(*tree, s("Delete your Voxtide account?"))) << dump(tree);
    focusWindow(sheetWindow());
    ASSERT_TRUE(bus.press(s("push button"), s("Continue to permanent deletion"))) << dump(tree);
    tree = treeOnce([](const AccessibleNode &app) {
        const AccessibleNode *sheet = showingDialog(app, s("Delete account permanently"));
        const AccessibleNode *focused = app.focused();
        return sheet && focused && focused->name == s("Type DELETE to confirm");
    });
    ASSERT_TRUE(tree && showingDialog(*tree, s("Delete account permanently"))) << dump(tree);
    focusWindow(sheetWindow());
    backend.clearRequests();
    type(s("DELETE"));
    (void)screenshot(s("e2e-account-deletion"));
    press("Return");
    press("Return");

    tree = treeOnce([](const AccessibleNode &app) {
        const AccessibleNode *card = accountCard(app);
        return card && card->name == s("Account: Not signed in") && !showingDialog(app, s("Delete account permanently"));
    }, 60s);
    ASSERT_TRUE(tree && accountCard(*tree)) << dump(tree);
    EXPECT_EQ(accountCard(*tree)->name, s("Account: Not signed in"));
    EXPECT_EQ(backend.requests("DELETE", "/api/v1/account").size(), 1);
    bool deleted = false;
    backend.onServerThread(
        [&](StandInServer &, StandInState &state) { deleted = state.account.deletedSubjects.contains(student); });
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
