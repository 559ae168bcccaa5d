// The account restriction card, alone and in its sheet, for each kind of restriction,
// in light and dark.

#include "auth/AccountRestrictionCard.h"
#include "auth/AccountRestrictionSheet.h"
#include "auth/RedPopupCardStage.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

struct KindCase
{
    AccountRestriction::Kind kind;
    const char *screenshot;
    const char *title;
    const char *reason;
    const char *explanation;
};

const KindCase kindCases[] = {
    {AccountRestriction::Kind::suspended, "account-restriction-suspended", "Account suspended",
     "This account is suspended.",
     "You can still view, export and delete your recordings and notes. Recording, live translation and new notes are "
     "unavailable until the account is restored."},
    {AccountRestriction::Kind::banned, "account-restriction-banned", "Account banned",
     "This account has been banned.",
     "This account can no longer be used. Contact support if you think this is a mistake."},
    {AccountRestriction::Kind::signedOut, "account-restriction-signed-out", "Signed out on all devices",
     "You have been signed out. Please sign in again.",
     "This account was signed out by an administrator. Sign in again to continue."},
};

TEST(AccountRestrictionCardView, EachKindInLightAndDark)
{
    for (const KindCase &c : kindCases) {
        SCOPED_TRACE(c.screenshot);
        // The server's long wording of a suspension becomes the short reason.
        const auto restriction = AccountRestriction::make(
            c.kind, c.kind == AccountRestriction::Kind::suspended
                        ? std::optional<QString>(QStringLiteral(
                              "This account is suspended. You can still view, export and delete your data."))
                        : std::nullopt);
        CardStage scene(new AccountRestrictionCard(restriction));
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const QImage image = scene.stage->shoot(QString::fromUtf8(c.screenshot), appearance);
            const RedPopupCard &card = *scene.card->card();
            expectCardShows(image, card, QString::fromUtf8(c.title), QString::fromUtf8(c.reason),
                            QString::fromUtf8(c.explanation));
            EXPECT_TRUE(card.isReasonSelectable()) << "the reason can be copied";

            // One red "OK" at the leading edge of the body.
            const WorkbenchButton &ok = *scene.card->okButton();
            EXPECT_TRUE(isUsable(&ok));
            EXPECT_EQ(ok.text(), QStringLiteral("OK"));
            EXPECT_EQ(ok.controlSize(), ControlSize::large);
            EXPECT_EQ(ok.mapTo(&card, QPoint(0, 0)).x(), RedPopupCard::bodyPadding);
            EXPECT_TRUE(isNear(colorOn(image, ok, QPointF(3, ok.height() / 2.0)), WorkbenchStyle::destructiveRed()));
            // Below it the card's padding, and nothing more: the card is as tall as it needs.
            EXPECT_EQ(scene.card->height() - ok.mapTo(scene.card, QPoint(0, ok.height())).y(),
                      RedPopupCard::bodyPadding);
        }
    }
}

// A restriction's reason is the server's text. Markup in it is shown as the characters
// it is made of: no bold, no image fetched, no link.
TEST(AccountRestrictionCardView, AReasonWithMarkupIsShownLiterally)
{
    const QString markup = QStringLiteral(R"(<b>x</b><img src="https://evil.test/pixel.png"><a href="https://evil.test">y</a>)");
    const auto restriction = AccountRestriction::make(AccountRestriction::Kind::banned, markup);
    ASSERT_EQ(restriction.reason(), markup);
    CardStage scene(new AccountRestrictionCard(restriction));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        (void)scene.stage->shoot(QStringLiteral("account-restriction-markup-reason"), appearance);
        const PlainTextLabel &reason = *scene.card->card()->reasonLabel();
        expectShownAsPlainText(reason, markup);
        EXPECT_FALSE(reason.openExternalLinks());
        // Laid out as those characters, which take two lines at the card's width; what a
        // rich-text label would have shown ("x", an image, a link "y") fits on one.
        const QFontMetrics metrics(reason.font());
        EXPECT_GE(reason.height(), 2 * metrics.height());
        QTextDocument rich;
        rich.setHtml(markup);
        EXPECT_LE(rich.toPlainText().size(), 3);
    }
}

// A reason longer than a server message may be (300 characters) gives way to the kind's
// standard reason, so the card stays as tall as a screen holds, with OK in reach; one at
// the limit is shown whole.
TEST(AccountRestrictionCardView, AnOverlongReasonKeepsTheCardAndItsOKOnScreen)
{
    const QString atLimit = QStringLiteral("Unpaid invoice ").repeated(20).left(300);
    struct Case
    {
        const char *name;
        QString reason;
        QString shown;
    };
    const Case cases[] = {
        {"100 kB of words", QStringLiteral("Unpaid invoice ").repeated(100000 / 15),
         AccountRestriction::standardReason(AccountRestriction::Kind::suspended)},
        {"100 kB without a break", QString(100000, u'x'),
         AccountRestriction::standardReason(AccountRestriction::Kind::suspended)},
        {"301 characters", atLimit + u'!', AccountRestriction::standardReason(AccountRestriction::Kind::suspended)},
        {"300 characters", atLimit, atLimit.trimmed()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CardStage scene(new AccountRestrictionCard(AccountRestriction::make(AccountRestriction::Kind::suspended, c.reason)));
        const QImage image = scene.stage->shoot(QStringLiteral("account-restriction-long-reason"), Appearance::light);
        EXPECT_EQ(scene.card->card()->reasonLabel()->text(), c.shown);
        EXPECT_LE(scene.stage->window().height(), 700) << "as tall as a laptop's screen holds";
        EXPECT_TRUE(isUsable(scene.card->okButton()));
        const QRect ok(scene.card->okButton()->mapTo(&scene.stage->window(), QPoint()),
                       scene.card->okButton()->size());
        EXPECT_TRUE(scene.stage->window().rect().contains(ok));
        EXPECT_FALSE(image.isNull());
    }

    // A word as long as a server message may be wraps inside the card rather than running
    // past its edge; assistive technology still reads the word.
    const QString word(300, u'x');
    CardStage scene(new AccountRestrictionCard(AccountRestriction::make(AccountRestriction::Kind::banned, word)));
    (void)scene.stage->shoot(QStringLiteral("account-restriction-long-word"), Appearance::dark);
    const PlainTextLabel &reason = *scene.card->card()->reasonLabel();
    EXPECT_EQ(scene.card->card()->reason(), word);
    EXPECT_EQ(reason.accessibleName(), word);
    EXPECT_EQ(QString(reason.text()).remove(QChar(0x200B)), word);
    EXPECT_LE(reason.geometry().right(), RedPopupSheet::width - RedPopupCard::bodyPadding);
    EXPECT_GE(reason.height(), reason.heightForWidth(reason.width()));
    EXPECT_GE(reason.height(), 3 * QFontMetrics(reason.font()).height()) << "wrapped onto several lines";
    EXPECT_TRUE(isUsable(scene.card->okButton()));
}

TEST(AccountRestrictionCardView, OKAndReturnAskForTheAcknowledgement)
{
    AccountRestrictionCard card(AccountRestriction::make(AccountRestriction::Kind::suspended));
    QSignalSpy ok(&card, &AccountRestrictionCard::okRequested);
    card.okButton()->click();
    EXPECT_EQ(ok.count(), 1);
    // Return reaches the card from whatever has the focus inside it.
    QTest::keyClick(card.okButton(), Qt::Key_Return);
    EXPECT_EQ(ok.count(), 2);
    QTest::keyClick(card.card()->reasonLabel(), Qt::Key_Enter);
    EXPECT_EQ(ok.count(), 3);
}

struct SheetScene
{
    QWidget window;
    AccountRestrictionSheet sheet{window};
    QSignalSpy ok{&sheet, &AccountRestrictionSheet::okRequested};

    SheetScene()
    {
        window.resize(1180, 760);
        window.show();
    }
};

// The sheet only goes through its "OK": Escape and the window's close button leave it,
// and the host's clearing closes it; once hidden it refuses no close.
TEST(AccountRestrictionSheetView, OnlyTheCardClosesTheSheet)
{
    SheetScene scene;
    const auto banned = AccountRestriction::make(AccountRestriction::Kind::banned);
    scene.sheet.setRestriction(banned);
    ASSERT_TRUE(scene.sheet.isPresented());
    QDialog &dialog = *scene.sheet.sheet().dialog();
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog.width(), RedPopupSheet::width);
    EXPECT_EQ(dialog.height(), scene.sheet.card()->heightForWidth(RedPopupSheet::width));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));

    QTest::keyClick(scene.sheet.card()->okButton(), Qt::Key_Escape);
    dialog.close();
    dialog.reject();
    EXPECT_TRUE(scene.sheet.isPresented());
    EXPECT_EQ(scene.ok.count(), 0);

    scene.sheet.card()->okButton()->click();
    EXPECT_EQ(scene.ok.count(), 1);
    EXPECT_TRUE(scene.sheet.isPresented()) << "the host's clearing closes it, not the button";
    scene.sheet.setRestriction(std::nullopt);
    EXPECT_FALSE(scene.sheet.isPresented());
    EXPECT_EQ(scene.ok.count(), 1);
    // Hidden, it takes a close (closing all windows at the app's end must not stop on it).
    EXPECT_TRUE(dialog.close());
    EXPECT_EQ(scene.ok.count(), 1);
}

// The host clears the alert from the OK button's own click; the card lives until the
// click is over.
TEST(AccountRestrictionSheetView, TheHostMayClearTheAlertFromTheClickOnOK)
{
    SheetScene scene;
    QObject::connect(&scene.sheet, &AccountRestrictionSheet::okRequested, &scene.sheet,
                     [&scene] { scene.sheet.setRestriction(std::nullopt); });
    scene.sheet.setRestriction(AccountRestriction::make(AccountRestriction::Kind::banned));
    QPointer<AccountRestrictionCard> card = scene.sheet.card();
    QTest::mouseClick(card->okButton(), Qt::LeftButton);
    EXPECT_EQ(scene.ok.count(), 1);
    EXPECT_FALSE(scene.sheet.isPresented());
    EXPECT_EQ(scene.sheet.card(), nullptr);
    EXPECT_FALSE(card.isNull()) << "not deleted under the button's own event handling";
    EXPECT_FALSE(card->isVisible());

    // Return, the same way.
    scene.sheet.setRestriction(AccountRestriction::make(AccountRestriction::Kind::signedOut));
    QTest::keyClick(scene.sheet.card()->okButton(), Qt::Key_Return);
    EXPECT_EQ(scene.ok.count(), 2);
    EXPECT_FALSE(scene.sheet.isPresented());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
}

// A restriction with another reason is another card; the same one keeps its card.
TEST(AccountRestrictionSheetView, ANewRestrictionReplacesTheCard)
{
    SheetScene scene;
    scene.sheet.setRestriction(AccountRestriction::make(AccountRestriction::Kind::suspended));
    AccountRestrictionCard *first = scene.sheet.card();
    scene.sheet.setRestriction(AccountRestriction::make(AccountRestriction::Kind::suspended));
    EXPECT_EQ(scene.sheet.card(), first);

    const QString longReason = QStringLiteral(
        "Your account was suspended after repeated payment failures on the institution's licence. Ask your "
        "department's administrator to renew it, then sign in again to continue recording lectures.");
    scene.sheet.setRestriction(AccountRestriction::make(AccountRestriction::Kind::suspended, longReason));
    ASSERT_NE(scene.sheet.card(), nullptr);
    EXPECT_EQ(scene.sheet.card()->card()->reason(), longReason);
    EXPECT_EQ(scene.sheet.sheet().dialog()->height(), scene.sheet.card()->heightForWidth(RedPopupSheet::width))
        << "the sheet grows with the longer reason";

    scene.sheet.card()->okButton()->click();
    EXPECT_EQ(scene.ok.count(), 1) << "only the card that shows answers";
}

} // namespace
