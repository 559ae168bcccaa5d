/*
 * Scales a text style's font in whole pixels, at least one.
 */
#include "captions/views/CaptionFont.h"

QFont captionFont(TextStyle style, double scale)
{
    QFont font = textStyleFont(style);
    font.setPixelSize(qMax(1, qRound(font.pixelSize() * scale)));
    return font;
}
