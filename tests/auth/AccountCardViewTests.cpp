// The account card in each of its states, light and dark, and its menu: opened by the
// mouse and from the keyboard, read under the card, its entries handed to the host.

#include "auth/AccountCard.h"
#include "auth/AccountCardSummary.h"
#include "auth/RedPopupCardStage.h"
#include "kit/TextStyle.h"
#include "style/WorkbenchStyle.h"
#include "support/AccessibleMenus.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The width of the sidebar's footer, less its 8 on each side.
constexpr int cardWidth = 244;

// Goes through AccountCardSummary::make, so the name, badge and status line given to the card
// follow from the identity and the restriction instead of being written by hand.
std::optional<AccountCardSummary> signedIn(std::optional<QString> name, std::optional<QString> email,
                                           std::optional<AccountRestriction> restriction = std::nullopt)
{
    return AccountCardSummary::make(HostedAuthManager::State::signedIn(),
                                    AccountIdentity::make(std::move(name), std::move(email)), restriction);
}

// The card at the footer's width, as tall as it asks to be there, 8 from the window's edges.
struct CardScene
{
    // Created without a parent; adding it to the column's layout in the constructor makes it the
    // column's child, so the scene does not delete it.
    AccountCard *card = new AccountCard;
    std::unique_ptr<ScreenshotStage> stage;

    // `room` to the right of the footer, where an open menu may stand.
    explicit CardScene(int height, int room = 0)
        : stage(std::make_unique<ScreenshotStage>(QSize(cardWidth + 16 + room, height)))
    {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        // The right margin grows with `room`, so the card stays 244 wide: with a room of 200 the
        // window is 460, less 8 on the left and 208 on the right.
        layout->setContentsMargins(8, 8, 8 + room, 8);
        layout->addWidget(card);
        // Takes up the height left over, so the card is not stretched and the checks on its bottom
        // edge hold.
        layout->addStretch(1);
        stage->setContent(column, Qt::Alignment());
        // With no offers but with dividers the menu holds Privacy Policy, Terms of Use, a divider
        // and Sign out, the four entries the menu test counts on.
        card->setMenuEntries(accountMenuEntries({}, true));
    }
};

TEST(AccountCardView, EachStateInLightAndDark)
{
    struct Case
    {
        const char *screenshot;
        std::optional<AccountCardSummary> account;
        bool signingIn;
        QString label;
        bool initialShown; // the avatar holds a letter, not the person symbol
    };
    const Case cases[] = {
        {"account-card-signed-out", std::nullopt, false, s("Account: Not signed in"), false},
        {"account-card-signing-in", std::nullopt, true, s("Account: Not signed in"), false},
        {"account-card-signed-in", signedIn(s("Ada Lovelace"), s("ada.lovelace@cs.university.test")), false,
         s("Account: Ada Lovelace"), true},
        {"account-card-relay-address", signedIn(std::nullopt, s("x7rq2@privaterelay.appleid.com")), false,
         s("Account: Signed in"), false},
        {"account-card-suspended",
         signedIn(s("Ada Lovelace"), s("ada@uni.test"), AccountRestriction::make(AccountRestriction::Kind::suspended)),
         false, s("Account: Ada Lovelace, Account suspended"), true},
        {"account-card-banned-with-reason",
         signedIn(s("王小明"), std::nullopt,
                  AccountRestriction::make(AccountRestriction::Kind::banned,
                                           s("Repeated abuse of the live translation service was reported"))),
         false, s("Account: 王小明, Account banned, Repeated abuse of the live translation service was reported"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screenshot);
        // A fresh scene for each row, so nothing of an earlier account stays in the card. Within a
        // row one card is shot in both appearances and has to change its colours in place.
        CardScene scene(200);
        AccountCard &card = *scene.card;
        card.setAccount(c.account);
        card.setSigningIn(c.signingIn);
        for (const Appearance appearance : appearances) {
            SCOPED_TRACE(nameOf(appearance));
            const QImage image = scene.stage->shoot(QString::fromUtf8(c.screenshot), appearance);
            const bool dark = appearance == Appearance::dark;
            EXPECT_EQ(card.accessibleName(), c.label);
            EXPECT_EQ(card.width(), cardWidth);

            // The card's fill inside its border, and the border itself.
            const QColor fill = colorOn(image, card, QPointF(4, card.height() - 4));
            // Each appearance is checked both ways: a dark fill must be black and not above 250, a
            // light one above 250 and not black.
            EXPECT_EQ(isBlack(fill), dark) << "field fill";
            EXPECT_EQ(fill.lightness() > 250, !dark) << "field fill";
            // Reads a single pixel at the card's left edge, halfway down, in window coordinates
            // because the image shows the window.
            const int border = ScreenshotStage::strongestInk(
                image, QRectF(QPointF(card.mapTo(card.window(), QPoint(0, card.height() / 2))), QSizeF(1, 1)), dark);
            // A band, not a limit, so the border can be seen against the fill yet stays fainter
            // than the avatar's letter: 31 to 119 passes in dark and 151 to 234 in light, where
            // the letter needs more than 200 or less than 60.
            EXPECT_TRUE(dark ? border > 30 && border < 120 : border > 150 && border < 235) << "the idle border";

            if (!c.account) {
                QAbstractButton &signIn = *card.signInButton();
                EXPECT_TRUE(signIn.isVisibleTo(&card));
                EXPECT_EQ(signIn.isEnabled(), !c.signingIn) << "Sign in waits while a sign-in runs";
                EXPECT_EQ(signIn.text(), s("Sign in"));
                EXPECT_EQ(signIn.width(), cardWidth - 2 * AccountCard::padding) << "across the card";
                // The button's lower edge plus one padding must be the card's height, so nothing
                // may follow the button.
                EXPECT_EQ(signIn.mapTo(&card, QPoint(0, signIn.height())).y() + AccountCard::padding, card.height());
                EXPECT_FALSE(card.menuButton()->isVisibleTo(&card));
                // The checks below dereference c.account, which is empty here.
                continue;
            }
            EXPECT_FALSE(card.signInButton()->isVisibleTo(&card));
            QAbstractButton &menu = *card.menuButton();
            EXPECT_TRUE(isUsable(&menu));
            EXPECT_EQ(menu.accessibleName(), s("Account"));
            EXPECT_EQ(menu.toolTip(), s("Account"));
            EXPECT_EQ(menu.mapTo(&card, QPoint(menu.width(), 0)).x() + AccountCard::padding, card.width())
                << "the \u2026 button at the trailing edge";
            const QWidget &identity = *card.identityBlock();
            EXPECT_EQ(identity.mapTo(&card, QPoint(0, 0)).x(), AccountCard::padding);
            EXPECT_EQ(identity.accessibleName(), c.account->displayName);
            // A missing address, as in the banned row, becomes an empty string, so the description
            // must then be empty too.
            EXPECT_EQ(identity.accessibleDescription(), c.account->email.value_or(QString()));
            // The avatar: a faint circle, with the letter or the person in the label colour.
            const int ink = ScreenshotStage::strongestInk(
                image, QRectF(identity.mapTo(identity.window(), QPoint(8, identity.height() / 2 - 6)), QSizeF(12, 12)),
                dark);
            EXPECT_TRUE(dark ? ink > 200 : ink < 60) << "the avatar's letter or symbol is drawn";

            const QWidget &badge = *card.badgeRow();
            EXPECT_EQ(badge.isVisibleTo(&card), c.account->badge.has_value());
            if (!c.account->badge)
                continue;
            // Without a status line the middle of the row hits the pill. The row with a reason has
            // one too long to fit beside the pill, so it sits underneath and the sample point
            // moves up by 12 to stay on the red.
            EXPECT_TRUE(
                isNear(colorOn(image, badge, QPointF(12, badge.height() / 2.0 - (c.account->statusLine ? 12 : 0))),
                       WorkbenchStyle::destructiveRed(), 8))
                << "the red pill";
            // The content ends the card's padding above its bottom.
            EXPECT_EQ(badge.mapTo(&card, QPoint(0, badge.height())).y() + AccountCard::padding, card.height());
        }
    }
}

// A status line that does not fit beside the pill in the footer moves under it and wraps to
// at most three lines; a short one stays beside it.
TEST(AccountCardView, ALongStatusLineMovesUnderTheBadgeAndWrapsToThreeLines)
{
    const auto banned = [](const QString &reason) {
        return signedIn(s("N"), std::nullopt, AccountRestriction::make(AccountRestriction::Kind::banned, reason));
    };
    CardScene scene(220);
    AccountCard &card = *scene.card;
    card.setAccount(banned(s("Spam")));
    scene.stage->shoot(s("account-card-short-reason"), Appearance::light);
    // This reference is kept across the next setAccount, so the test relies on the card reusing
    // its badge row. The height is copied below because it changes with the account.
    const QWidget &badge = *card.badgeRow();
    const int oneRow = badge.height();

    card.setAccount(banned(s("Repeated abuse of the service was reported by several members of your course, so the "
                             "account stays closed while the reports are reviewed by the support team")));
    // Shot again before the height is read, so that the card is laid out for the new reason.
    scene.stage->shoot(s("account-card-long-reason"), Appearance::light);
    const QFontMetrics caption(textStyleFont(TextStyle::caption));
    // With a caption line of, say, 14, the row must grow by more than 28 and by at most 48. Two
    // lines with little spacing fall short, and a fourth line, at 56, goes over.
    EXPECT_GT(badge.height(), oneRow + 2 * caption.height()) << "under the pill, on several lines";
    EXPECT_LE(badge.height(), oneRow + 4 + 3 * caption.height() + 2) << "at most three lines";
}

// The menu opens under the "…" button from a click, Space and Return on it, and the menu
// key or Shift+F10 anywhere in the card; what is chosen goes to the host. Signed out there
// is no menu.
TEST(AccountCardView, TheMenuOpensFromTheMouseAndTheKeyboardAndHandsOnWhatIsChosen)
{
    CardScene scene(120);
    AccountCard &card = *scene.card;
    card.setAccount(signedIn(s("Ada"), std::nullopt));
    // The clicks and keys below need a window that is shown, and processing events lets it appear
    // first.
    scene.stage->window().show();
    QApplication::processEvents();
    // One reference serves the whole test, so the card has to keep the same QMenu between openings
    // and after the account is gone.
    QMenu &menu = *card.menu();
    QStringList titles;
    for (const QAction *action : menu.actions())
        titles.append(action->isSeparator() ? s("-") : action->text());
    EXPECT_EQ(titles, (QStringList{s("Privacy Policy"), s("Terms of Use (EULA)"), s("-"), s("Sign out")}));

    struct Case
    {
        const char *name;
        std::function<void()> open;
    };
    QAbstractButton &button = *card.menuButton();
    const Case cases[] = {
        {"a click", [&] { QTest::mouseClick(&button, Qt::LeftButton); }},
        {"Space", [&] { QTest::keyClick(&button, Qt::Key_Space); }},
        {"Return", [&] { QTest::keyClick(&button, Qt::Key_Return); }},
        {"Down", [&] { QTest::keyClick(&button, Qt::Key_Down); }},
        {"the menu key",
         [&] {
             QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2));
             // sendEvent delivers at once, which is why the event may live on the stack.
             QApplication::sendEvent(&button, &event);
         }},
        {"Shift+F10", [&] { QTest::keyClick(&button, Qt::Key_F10, Qt::ShiftModifier); }},
        {"a right click on the name",
         [&] {
             // The same point is given twice, local to the identity block and mapped to the
             // screen, so the event's two positions agree.
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 5),
                                     card.identityBlock()->mapToGlobal(QPoint(10, 5)));
             QApplication::sendEvent(card.identityBlock(), &event);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An open menu can take the focus, so each way of opening starts with it back on the
        // button.
        button.setFocus();
        c.open();
        // Events keep running during the wait, so a menu that opens a little after the input still
        // passes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 2000));
        // A screen reader finds it under the card, beside the button, entry by entry.
        QAccessibleInterface *open = openMenuUnder(&card);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->text(QAccessible::Name), s("Account"));
        // The divider counts as a child too: two legal entries, the divider and Sign out make
        // four, which puts Sign out at index 3.
        ASSERT_EQ(open->childCount(), 4);
        EXPECT_EQ(open->child(3)->text(QAccessible::Name), s("Sign out"));
        EXPECT_TRUE(open->child(3)->state().focusable);
        // Left open, the menu would satisfy the next pass's visibility check without that pass's
        // input having done anything.
        menu.hide();
        EXPECT_EQ(openMenuUnder(&card), nullptr);
    }

    // Set up after the loop, so it counts only the choice made here.
    QSignalSpy chosen(&card, &AccountCard::entryChosen);
    for (QAction *action : menu.actions())
        if (action->text() == s("Sign out"))
            action->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front().front().value<AccountMenuEntry>().action, AccountMenuEntry::Action::signOut);

    // The entries are not set again, so the missing account must be what keeps the menu shut, both
    // for a direct call and for the menu key sent to the card itself.
    card.setAccount(std::nullopt);
    card.openMenu();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2));
    QApplication::sendEvent(&card, &event);
    // Gives an opening that is delayed through the event queue its chance to happen before the
    // check.
    QApplication::processEvents();
    EXPECT_FALSE(menu.isVisible()) << "signed out there is no account menu";
}

// The open menu under the card, as a person sees it.
TEST(AccountCardView, TheOpenMenuInLightAndDark)
{
    CardScene scene(200, 200);
    AccountCard &card = *scene.card;
    card.setAccount(signedIn(s("Ada Lovelace"), s("ada@uni.test")));
    for (const Appearance appearance : appearances) {
        // Taken with the menu closed. An open QMenu is a window of its own, so it is painted into
        // this image afterwards.
        QImage image = scene.stage->shoot(s("account-card-menu"), appearance);
        card.openMenu();
        QApplication::processEvents();
        QMenu &menu = *card.menu();
        ASSERT_TRUE(menu.isVisible());
        QPainter painter(&image);
        // Carries the menu's top-left corner from screen to window coordinates, so it lands in the
        // picture where it stands on the screen.
        menu.render(&painter, scene.stage->window().mapFromGlobal(menu.mapToGlobal(QPoint(0, 0))));
        painter.end();
        image.save(QDir(ScreenshotStage::directory())
                       .filePath(s("account-card-menu-") + QString::fromLatin1(nameOf(appearance)) + s(".png")));
        // 128 splits the 0 to 255 lightness range in half, and each appearance must fall on its
        // own side.
        EXPECT_EQ(menu.palette().color(QPalette::Window).lightness() < 128, appearance == Appearance::dark)
            << "the menu takes the window's appearance";
        if (appearance == Appearance::dark) {
            EXPECT_NE(menu.palette().color(QPalette::Window), scene.stage->window().palette().color(QPalette::Window))
                << "on a raised surface, so that its edge and dividers show on the black page";
        }
        // Closed so that the next appearance starts from a shot without the menu and opens it
        // anew.
        menu.hide();
    }
}

} // namespace
