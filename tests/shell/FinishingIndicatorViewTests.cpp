// The indicator shown while a stopped session is being wrapped up, in light and dark,
// with its spinner and with the still hourglass of Reduce Motion.

#include "kit/FinishingIndicator.h"
#include "kit/TextStyle.h"
#include "support/ScreenshotStage.h"

#include <gtest/gtest.h>

namespace {

const QString finishingText = QStringLiteral("Finishing recording…");

// The darkest (light) or lightest (dark) pixel in a rectangle: where ink was drawn.
int strongestInk(const QImage &image, QRectF area, bool dark)
{
    // The search starts at the value that any ink beats: 0 when looking for the lightest pixel,
    // 255 when looking for the darkest. A rectangle with nothing drawn in it on a pure black or
    // white ground gives that start value back, and so does one that misses the image.
    int best = dark ? 0 : 255;
    // Callers measure in points while the image is in device pixels, so corner and size are both
    // scaled. Clipping to the image keeps pixel() within valid coordinates; an empty result makes
    // the loops run zero times.
    const QRect pixels = QRectF(area.topLeft() * ScreenshotStage::scale, area.size() * ScreenshotStage::scale)
                             .toRect()
                             .intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const int level = qGray(image.pixel(x, y));
            best = dark ? std::max(best, level) : std::min(best, level);
        }
    }
    return best;
}

struct IndicatorScene
{
    // Both tests that look at pixels and those that look at state need the indicator after it has
    // gone to the stage, so the scene keeps the bare pointer and never deletes it itself.
    ScreenshotStage stage{QSize(260, 44)};
    FinishingIndicator *indicator = new FinishingIndicator(finishingText);

    IndicatorScene()
    {
        indicator->setFont(textStyleFont(TextStyle::body));
        stage.setContent(indicator);
    }
};

TEST(FinishingIndicatorView, ScreenshotsWithTheSpinnerInLightAndDark)
{
    IndicatorScene scene;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const bool dark = appearance == Appearance::dark;
        const QImage image = scene.stage.shoot(QStringLiteral("finishing-indicator"), appearance);
        EXPECT_TRUE(scene.indicator->showsSpinner());
        EXPECT_EQ(scene.indicator->accessibleName(), finishingText);

        // The mark sits left of the text, 8 pt before it; both are drawn in the label colour.
        const QRect box = scene.indicator->geometry();
        // The mark is expected to be a square as high as the font. QFontInfo reports the resolved
        // pixel size, where QFont::pixelSize() gives -1 for a font set in points.
        const int side = QFontInfo(scene.indicator->font()).pixelSize();
        // Mark, gap and text are centred as one row, so half of the spare width lies to its left:
        // a box 260 wide with a hint of 160 would start its mark 50 from the edge.
        const qreal left = box.left() + (box.width() - scene.indicator->sizeHint().width()) / 2.0;
        const QRectF mark(left, box.center().y() - side / 2.0, side, side);
        const QRectF text(mark.right() + FinishingIndicator::spacing, box.top(),
                          scene.indicator->fontMetrics().horizontalAdvance(finishingText), box.height());
        const int ink = strongestInk(image, mark, dark);
        EXPECT_TRUE(dark ? ink > 160 : ink < 90) << "spinner ink " << ink;
        const int textInk = strongestInk(image, text, dark);
        EXPECT_TRUE(dark ? textInk > 180 : textInk < 70) << "text ink " << textInk;
        // The strip is drawn in by one point at each side, so that soft edges of the mark or the
        // first letter don't count. The exact match below also needs a pure black or pure white
        // background.
        const QRectF gap(mark.right() + 1, box.top(), FinishingIndicator::spacing - 2, box.height());
        EXPECT_EQ(strongestInk(image, gap, dark), dark ? 0 : 255)
            << "nothing is drawn in the gap";
    }
}

TEST(FinishingIndicatorView, ReduceMotionShowsTheHourglassWithTheSameTextAndLabel)
{
    IndicatorScene scene;
    scene.stage.desktop().setReduceMotion(true);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        (void)scene.stage.shoot(QStringLiteral("finishing-indicator-reduced-motion"), appearance);
        EXPECT_FALSE(scene.indicator->showsSpinner());
        EXPECT_EQ(scene.indicator->text(), finishingText);
        EXPECT_EQ(scene.indicator->accessibleName(), finishingText);
    }
    scene.stage.desktop().setReduceMotion(false);
    EXPECT_TRUE(scene.indicator->showsSpinner());
}

TEST(FinishingIndicatorView, AWindowOffScreenStopsTheSpinner)
{
    IndicatorScene scene;
    (void)scene.stage.shoot(QStringLiteral("finishing-indicator-on-screen"), Appearance::light);
    // Later checks compare with this count instead of a fixed number, so other subscribers don't
    // matter as long as they stay the same.
    const int running = AnimationTicker::frames().subscriberCount();
    EXPECT_GE(running, 1) << "the spinner follows the frame schedule";

    scene.stage.environment().setWindowOnScreen(false);
    EXPECT_FALSE(scene.indicator->showsSpinner());
    EXPECT_EQ(AnimationTicker::frames().subscriberCount(), running - 1) << "no animation off screen";

    // Coming back on screen has to restore the subscription first; otherwise the drop after hide()
    // would prove nothing about hiding.
    scene.stage.environment().setWindowOnScreen(true);
    EXPECT_EQ(AnimationTicker::frames().subscriberCount(), running);
    scene.stage.window().hide();
    EXPECT_EQ(AnimationTicker::frames().subscriberCount(), running - 1) << "nor while hidden";
}

} // namespace
