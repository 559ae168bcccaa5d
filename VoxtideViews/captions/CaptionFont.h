#pragma once

#include "kit/TextStyle.h"

#include <QFont>

// The font of a caption line in `style`, scaled by the caption style's text size: source
// lines use callout, translations title 3.
[[nodiscard]] QFont captionFont(TextStyle style, double scale);
