// The red pop-up card itself: its band, mark and texts with a title long enough to
// wrap, in light and dark.

#include "auth/RedPopupCardStage.h"
#include "kit/ViewEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(RedPopupCardView, TheBandWrapsALongTitleInWhiteBesideTheMark)
{
    const QString title = QStringLiteral("Your institution's licence for live translation has ended for this term");
    const QString reason = QStringLiteral("The licence <ended> on 31 December & was not renewed.");
    const QString explanation = QStringLiteral("Recordings and notes stay yours to view, export and delete.");
    CardStage scene(new RedPopupCard(title, reason, explanation, false));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = scene.stage->shoot(QStringLiteral("red-popup-card"), appearance);
        const RedPopupCard &card = *scene.card;
        expectCardShows(image, card, title, reason, explanation);

        // The title wraps onto a second line instead of being cut off, and the band
        // grows with it: 16 points above and below.
        const PlainTextLabel &titleLabel = *card.titleLabel();
        EXPECT_GE(titleLabel.height(), 2 * QFontMetrics(titleLabel.font()).height() - 2);
        EXPECT_EQ(card.band()->height(), titleLabel.height() + 2 * RedPopupCard::bandVerticalPadding);
        EXPECT_TRUE(titleLabel.font().bold());

        // The mark sits 24 points in from the leading edge, 12 before the title, in white.
        const int side = QFontInfo(titleLabel.font()).pixelSize();
        EXPECT_EQ(titleLabel.x(), RedPopupCard::bandHorizontalPadding + side + RedPopupCard::bandSpacing);
        int whitePixels = 0;
        for (int y = 0; y < QFontMetrics(titleLabel.font()).height(); ++y) {
            for (int x = 0; x < side; ++x) {
                const QColor seen = colorOn(image, *card.band(),
                                            QPointF(RedPopupCard::bandHorizontalPadding + x,
                                                    RedPopupCard::bandVerticalPadding + y));
                whitePixels += seen.red() > 240 && seen.green() > 240 && seen.blue() > 240 ? 1 : 0;
            }
        }
        EXPECT_GT(whitePixels, 4) << "the mark is drawn";

        // The reason in the label colour, the explanation in the secondary one.
        const ViewEnvironment &environment = ViewEnvironment::of(&card);
        EXPECT_EQ(card.reasonLabel()->palette().color(QPalette::WindowText),
                  environment.labelColor(ViewEnvironment::LabelLevel::primary));
        EXPECT_EQ(card.explanationLabel()->palette().color(QPalette::WindowText),
                  environment.labelColor(ViewEnvironment::LabelLevel::secondary));
        EXPECT_EQ(card.reasonLabel()->x(), RedPopupCard::bodyPadding);
        EXPECT_EQ(card.reasonLabel()->mapTo(&card, QPoint(0, 0)).y(),
                  card.band()->height() + RedPopupCard::bodyPadding);
    }
}

} // namespace
