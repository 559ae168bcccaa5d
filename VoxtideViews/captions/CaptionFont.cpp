#include "captions/CaptionFont.h"

#include <cmath>

QFont captionFont(TextStyle style, double scale)
{
    // The size of the text style, but always the regular weight: a caption in the
    // headline style is not bold.
    const int size = textStyleFont(style).pixelSize();
    return systemFont(std::max(1, int(std::lround(size * scale))), QFont::Normal);
}
