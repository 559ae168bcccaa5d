// The caption stage's scroll bar: its backdrop, when it has one, lies under every pixel and
// the knob is drawn over it.

#include "captions/CaptionStageScrollBar.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(CaptionStageScrollBar, DrawsItsKnobOverItsBackdrop)
{
    struct Case
    {
        const char *name;
        bool backdrop;
        bool scrolls;
    };
    const Case cases[] = {
        {"a backdrop and something to scroll", true, true},
        {"a backdrop and nothing to scroll", true, false},
        {"clear, something to scroll", false, true},
        {"clear, nothing to scroll", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaptionStageScrollBar bar;
        bar.resize(14, 240);
        bar.setRange(0, c.scrolls ? 1000 : 0);
        bar.setPageStep(200);
        if (c.backdrop)
            bar.setBackdrop(WorkbenchStyle::paperShade());

        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The bar's own drawing alone, without the window's background.
        bar.render(&image, {}, {}, QWidget::RenderFlags());

        // The knob sits at the top: the bottom corner shows what lies under it.
        const QRgb under = image.pixel(0, image.height() - 1);
        EXPECT_EQ(qAlpha(under), c.backdrop ? 255 : 0);
        int knobPixels = 0;
        int clearPixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                knobPixels += image.pixel(x, y) != under ? 1 : 0;
                clearPixels += qAlpha(image.pixel(x, y)) < 255 ? 1 : 0;
            }
        }
        if (c.scrolls) {
            EXPECT_GT(knobPixels, 0) << "the knob is drawn, and not covered by the backdrop";
        } else {
            EXPECT_EQ(knobPixels, 0) << "no knob without something to scroll";
        }
        if (c.backdrop) {
            EXPECT_EQ(clearPixels, 0) << "the backdrop covers every pixel, under the knob too";
        }
    }
}
