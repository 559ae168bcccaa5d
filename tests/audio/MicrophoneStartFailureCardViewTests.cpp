// The microphone failure card for the format-change failure and for any other, in
// light and dark; and its sheet, which every way of closing clears.

#include "audio/MicrophoneEngineError.h"
#include "audio/MicrophoneStartFailureCard.h"
#include "audio/MicrophoneStartFailureSheet.h"
#include "auth/RedPopupCardStage.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Both cases share this one title: the kind of failure changes the reason and the explanation, not
// the heading.
const QString title = QStringLiteral("The microphone could not start");

TEST(MicrophoneStartFailureCardView, EachFailureInLightAndDark)
{
    struct Case
    {
        const char *screenshot;
        MicrophoneStartFailure failure;
        QString reason;
        QString explanation;
    };
    // The two cases cover both branches at once. The named input has blanks on either side while
    // the expected sentence has none, so the name must be trimmed before it goes into the text.
    // With no name the sentence falls back to "The microphone".
    const Case cases[] = {
        {"microphone-failure-format-changed",
         MicrophoneStartFailure::make(MicrophoneEngineError::formatChangedWhileOpening,
                                      QStringLiteral("  Lecture Hall Headset  ")),
         QStringLiteral("Lecture Hall Headset did not start recording."),
         QStringLiteral("Its audio format changed while it was opening, as Bluetooth headphones such as AirPods do "
                        "when their microphone turns on. Try again, or choose another microphone, such as the "
                        "built-in one.")},
        {"microphone-failure-other", MicrophoneStartFailure::make(-3, std::nullopt),
         QStringLiteral("The microphone did not start recording."),
         QStringLiteral("The audio system could not open it. Try again, or choose another microphone, such as the "
                        "built-in one.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screenshot);
        // One card serves both appearances, so the dark pass also checks that a card already
        // painted in light changes over completely.
        CardStage scene(new MicrophoneStartFailureCard(c.failure));
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const QImage image = scene.stage->shoot(QString::fromUtf8(c.screenshot), appearance);
            const RedPopupCard &card = *scene.card->card();
            expectCardShows(image, card, title, c.reason, c.explanation);
            EXPECT_FALSE(card.isReasonSelectable());

            // "OK" alone, at the trailing edge, as the default action in the accent.
            const WorkbenchButton &ok = *scene.card->okButton();
            EXPECT_TRUE(isUsable(&ok));
            EXPECT_EQ(ok.text(), QStringLiteral("OK"));
            EXPECT_EQ(ok.controlSize(), ControlSize::large);
            // Mapping the point at the button's full width gives its right edge in card
            // coordinates. That edge has to sit one body padding in from the sheet's width.
            EXPECT_EQ(ok.mapTo(&card, QPoint(ok.width(), 0)).x(), RedPopupSheet::width - RedPopupCard::bodyPadding);
            // The sample is taken three points in from the left edge at half height, to hit the
            // button's fill and not the letters of its label.
            EXPECT_TRUE(isNear(colorOn(image, ok, QPointF(3, ok.height() / 2.0)), WorkbenchStyle::accent()));
            // 12 + 8 points below the explanation.
            const PlainTextLabel &explanation = *card.explanationLabel();
            // The gap runs from the bottom of the explanation to the top of the button, both in
            // card coordinates, so it holds however many lines the explanation wraps to.
            EXPECT_EQ(ok.mapTo(&card, QPoint(0, 0)).y() - explanation.mapTo(&card, QPoint(0, explanation.height())).y(),
                      RedPopupCard::bodySpacing + RedPopupCard::footerRowExtraSpace);
        }
    }
}

TEST(MicrophoneStartFailureSheetView, EveryWayOfClosingAsksToClearTheFailure)
{
    QWidget window;
    window.resize(1180, 760);
    window.show();
    MicrophoneStartFailureSheet sheet(window);
    // The spy is never cleared, so the counts below add up over the whole test: 2, then 3, then 4.
    QSignalSpy dismiss(&sheet, &MicrophoneStartFailureSheet::dismissRequested);
    const auto failure = MicrophoneStartFailure::make(MicrophoneEngineError::formatChangedWhileOpening, std::nullopt);

    sheet.setFailure(failure);
    ASSERT_TRUE(sheet.isPresented());
    EXPECT_EQ(sheet.sheet().dialog()->width(), RedPopupSheet::width);
    // The width is fixed and the height follows from the text: the dialog must be as tall as the
    // card needs at that width, with nothing cut off or left over.
    EXPECT_EQ(sheet.sheet().dialog()->height(), sheet.card()->heightForWidth(RedPopupSheet::width));

    // "OK" and Return: the host clears the failure, and that closes the sheet.
    sheet.card()->okButton()->click();
    // The click asks but does not close, so the button is still there to take Return, and two
    // requests are counted before the failure is cleared.
    QTest::keyClick(sheet.card()->okButton(), Qt::Key_Return);
    EXPECT_EQ(dismiss.count(), 2);
    // Clearing from the host's side must not ask again. The count of 3 after Escape below leaves
    // no room for a request from here.
    sheet.setFailure(std::nullopt);
    EXPECT_FALSE(sheet.isPresented());

    // Escape closes the sheet by itself and asks the same.
    sheet.setFailure(failure);
    ASSERT_TRUE(sheet.isPresented());
    QTest::keyClick(sheet.card()->okButton(), Qt::Key_Escape);
    EXPECT_FALSE(sheet.isPresented());
    EXPECT_EQ(dismiss.count(), 3);

    // So does the window's close button.
    sheet.setFailure(failure);
    // After Escape the failure was not cleared with an empty value, and now the same failure is
    // set again. The sheet must still open, so it may not skip a value merely because it equals
    // the last one.
    ASSERT_TRUE(sheet.isPresented());
    sheet.sheet().dialog()->close();
    EXPECT_FALSE(sheet.isPresented());
    EXPECT_EQ(dismiss.count(), 4);
    // This is the host answering the request after the sheet has already closed. It must stay
    // silent, or each answer would bring a new request.
    sheet.setFailure(std::nullopt);
    EXPECT_EQ(dismiss.count(), 4);
}

} // namespace
