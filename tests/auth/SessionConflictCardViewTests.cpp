// The session conflict card, idle and resolving, for a named and an unnamed conflict,
// in light and dark; and its sheet, which follows the model's resolution.

#include "auth/RedPopupCardStage.h"
#include "auth/SessionConflictCard.h"
#include "auth/SessionConflictSheet.h"
#include "kit/FinishingIndicator.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Renders the conflict card in three forms, then works its buttons and keys, and last drives the
// sheet that hosts it. Clicks and keys come out as stopRequested and dismissRequested, which the
// tests count with signal spies. The tests play the model's part: they set the resolving state
// through setResolving or setConflict and take the sheet down by passing nullopt. The texts below
// are what the rendered card is compared with, stopHere for an idle or resolving named session and
// stopThere for one without an ID.
const QString title = QStringLiteral("Another recording is active");
const QString reason =
    QStringLiteral("This account is already recording, on another device or in a session that did not end properly.");
const QString stopHere =
    QStringLiteral("Stop that recording and start here. If it is still streaming, this can take up to a minute.");
const QString stopThere =
    QStringLiteral("Stop it on that device, or wait a few minutes for it to end on its own, then try again.");

// One form of the card and what it should show. The last three flags say whether each button is
// visible and enabled; the progress row needs no flag because it follows isResolving.
struct StateCase
{
    const char *screenshot;
    std::optional<QString> activeSessionID;
    bool isResolving;
    QString explanation;
    bool notNow;
    bool stop;
    bool cancel;
};

TEST(SessionConflictCardView, IdleAndResolvingInLightAndDark)
{
    // Without an ID there is no session to name in a stop request, so the unnamed form has no stop
    // button and explains how to end the recording elsewhere.
    const StateCase cases[] = {
        {"session-conflict-named", QStringLiteral("sess_42"), false, stopHere, true, true, false},
        {"session-conflict-unnamed", std::nullopt, false, stopThere, true, false, false},
        // Resolving shows the progress row and "Cancel" only, even for a named session.
        {"session-conflict-resolving", QStringLiteral("sess_42"), true, stopHere, false, false, true},
    };
    for (const StateCase &c : cases) {
        SCOPED_TRACE(c.screenshot);
        // Each form gets a new card, and that one card is then shot in light and in dark. The
        // second pass therefore also checks that a card already on the stage takes on the other
        // appearance.
        CardStage scene(new SessionConflictCard(SessionConflict::make(c.activeSessionID), c.isResolving));
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const QImage image = scene.stage->shoot(QString::fromUtf8(c.screenshot), appearance);
            const RedPopupCard &card = *scene.card->card();
            expectCardShows(image, card, title, reason, c.explanation);
            EXPECT_FALSE(card.isReasonSelectable());

            EXPECT_EQ(isUsable(scene.card->notNowButton()), c.notNow);
            EXPECT_EQ(isUsable(scene.card->stopButton()), c.stop);
            EXPECT_EQ(isUsable(scene.card->cancelButton()), c.cancel);
            EXPECT_EQ(scene.card->notNowButton()->text(), QStringLiteral("Not Now"));
            EXPECT_EQ(scene.card->stopButton()->text(), QStringLiteral("Stop It and Start Here"));
            EXPECT_EQ(scene.card->cancelButton()->text(), QStringLiteral("Cancel"));

            // The first button stands at the leading edge of the body.
            const WorkbenchButton *first = c.isResolving ? scene.card->cancelButton() : scene.card->notNowButton();
            EXPECT_EQ(first->mapTo(&card, QPoint(0, 0)).x(), RedPopupCard::bodyPadding);
            EXPECT_EQ(first->controlSize(), ControlSize::large);
            if (c.stop) {
                const WorkbenchButton &stop = *scene.card->stopButton();
                // QRect::right is the last column inside the button, x + width - 1, so a larger x
                // means the two buttons do not overlap.
                EXPECT_GT(stop.x(), scene.card->notNowButton()->geometry().right()) << "after Not Now";
                // The sample lies 3 points in from the left edge at half height, and isNear allows
                // each colour channel to be off by 3 of 255.
                EXPECT_TRUE(
                    isNear(colorOn(image, stop, QPointF(3, stop.height() / 2.0)), WorkbenchStyle::destructiveRed()));
            }

            const FinishingIndicator &progress = *scene.card->progressRow();
            // Visibility is asked relative to the card, so the state of the window around it does
            // not matter.
            EXPECT_EQ(progress.isVisibleTo(scene.card), c.isResolving);
            if (c.isResolving) {
                EXPECT_EQ(progress.text(), QStringLiteral("Stopping the other recording…"));
                EXPECT_EQ(progress.accessibleName(), progress.text()) << "one element to assistive technology";
                EXPECT_EQ(progress.markSpacing(), 12);
                EXPECT_EQ(progress.mapTo(&card, QPoint(0, 0)).x(), RedPopupCard::bodyPadding);
                // The row and the buttons are 12 + 8 points apart, as the explanation and the row.
                EXPECT_EQ(first->mapTo(&card, QPoint(0, 0)).y() - progress.mapTo(&card, QPoint(0, progress.height())).y(),
                          RedPopupCard::bodySpacing + RedPopupCard::footerRowExtraSpace);
            }
        }
    }
}

TEST(SessionConflictCardView, KeysFollowTheButtonsThatShow)
{
    SessionConflictCard named(SessionConflict::make(QStringLiteral("sess_42")), false);
    QSignalSpy stop(&named, &SessionConflictCard::stopRequested);
    QSignalSpy dismiss(&named, &SessionConflictCard::dismissRequested);
    // The key is sent to "Not Now" on purpose: Return must ask for the stop even then, instead of
    // pressing the button that receives it.
    QTest::keyClick(named.notNowButton(), Qt::Key_Return);
    EXPECT_EQ(stop.count(), 1) << "Return is \"Stop It and Start Here\"";
    QTest::keyClick(named.notNowButton(), Qt::Key_Escape);
    EXPECT_EQ(dismiss.count(), 1) << "Escape is \"Not Now\"";
    named.stopButton()->click();
    named.notNowButton()->click();
    // One key press and one click each make a total of 2, so neither way of asking emits twice.
    EXPECT_EQ(stop.count(), 2);
    EXPECT_EQ(dismiss.count(), 2);

    // While resolving only "Cancel" answers: Escape cancels, Return does nothing.
    named.setResolving(true);
    QTest::keyClick(named.cancelButton(), Qt::Key_Return);
    QTest::keyClick(named.cancelButton(), Qt::Key_Escape);
    named.cancelButton()->click();
    // The counts run on from above. Stop stays at 2, as Return did nothing, while dismiss goes
    // from 2 to 4 through Escape and the click: "Cancel" emits the same signal as "Not Now".
    EXPECT_EQ(stop.count(), 2);
    EXPECT_EQ(dismiss.count(), 4);

    // An unnamed session cannot be stopped from here: Return does nothing.
    SessionConflictCard unnamed(SessionConflict::make(std::nullopt), false);
    QSignalSpy unnamedStop(&unnamed, &SessionConflictCard::stopRequested);
    QTest::keyClick(unnamed.notNowButton(), Qt::Key_Return);
    EXPECT_EQ(unnamedStop.count(), 0);
}

TEST(SessionConflictSheetView, FollowsTheResolutionAndClosesOnlyThroughTheCard)
{
    QWidget window;
    window.resize(1180, 760);
    window.show();
    // The sheet takes the window by reference and is declared after it, so it is destroyed first.
    SessionConflictSheet sheet(window);
    QSignalSpy stop(&sheet, &SessionConflictSheet::stopRequested);
    QSignalSpy dismiss(&sheet, &SessionConflictSheet::dismissRequested);

    const auto conflict = SessionConflict::make(QStringLiteral("sess_42"));
    sheet.setConflict(conflict, false);
    ASSERT_TRUE(sheet.isPresented());
    QDialog &dialog = *sheet.sheet().dialog();
    EXPECT_EQ(dialog.width(), RedPopupSheet::width);
    // Kept for the end of the resolution, when the dialog must shrink back to exactly this height.
    const int idleHeight = dialog.height();
    EXPECT_EQ(idleHeight, sheet.card()->heightForWidth(RedPopupSheet::width));

    // Either call would normally end a QDialog. Here neither may hide the sheet or emit
    // dismissRequested, or the sheet and the model would disagree about whether a conflict is
    // open.
    dialog.close();
    dialog.reject();
    EXPECT_TRUE(sheet.isPresented());
    EXPECT_EQ(dismiss.count(), 0);

    sheet.card()->stopButton()->click();
    EXPECT_EQ(stop.count(), 1);
    // The pointer is kept across the next two calls to setConflict, which is valid only because
    // the same conflict updates its card in place. The dialog reference taken above relies on the
    // dialog staying as well.
    SessionConflictCard *card = sheet.card();
    sheet.setConflict(conflict, true);
    EXPECT_EQ(sheet.card(), card) << "the same conflict keeps its card";
    EXPECT_TRUE(card->isResolving());
    EXPECT_GT(dialog.height(), idleHeight) << "room for the progress row";
    EXPECT_EQ(dialog.height(), card->heightForWidth(RedPopupSheet::width));

    // The retries gave up: the first form again.
    sheet.setConflict(conflict, false);
    EXPECT_FALSE(card->isResolving());
    EXPECT_EQ(dialog.height(), idleHeight);

    // "Not Now" reports the wish once, and passing nullopt, as the model would in answer, is what
    // must leave the sheet closed.
    sheet.card()->notNowButton()->click();
    EXPECT_EQ(dismiss.count(), 1);
    sheet.setConflict(std::nullopt, false);
    EXPECT_FALSE(sheet.isPresented());
}

} // namespace
