#pragma once

#include "style/WorkbenchStyle.h"

#include <QColor>

class ViewEnvironment;

// The colours of the library's rows. A selected row is drawn inverted (a chip in the text
// colour), so its texts take the canvas colour: black on the dark appearance's white chip,
// white on the light appearance's black one.

// What every library page lies on: black in the dark appearance, white in the light one.
[[nodiscard]] WorkbenchStyle::AdaptiveColor libraryCanvasShade();

// The detail lines, times, the mode capsule and the naming mark: white (dark) or black
// (light) at 62 %; on a selected row the canvas shade at 62 %.
[[nodiscard]] WorkbenchStyle::AdaptiveColor rowSecondaryColor(bool isSelected);

// A row's title: the label colour, or the canvas shade on a selected row.
[[nodiscard]] QColor rowTitleColor(bool isSelected, const ViewEnvironment &environment);
