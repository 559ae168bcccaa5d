#pragma once

#include <QFont>

class QColor;
class QWidget;

// The text styles the windows are described in, as sizes and weights of the system
// font. Sizes are in pixels at scale 1, the points of the layouts, so that a 13 pt body
// text is as tall as the layouts assume whatever the screen's dots per inch.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};

// The system font (the application's) in `style`.
[[nodiscard]] QFont textStyleFont(TextStyle style);
// The same in `weight` rather than the style's own.
[[nodiscard]] QFont textStyleFont(TextStyle style, QFont::Weight weight);
// Times that line up from row to row. This Qt cannot ask a font for monospaced digits:
// the system font serves when its digits are of one width already (as in the usual
// desktop fonts), else the fixed font at the style's size.
[[nodiscard]] QFont monospacedDigitsFont(TextStyle style);
[[nodiscard]] QFont monospacedDigitsFont(TextStyle style, QFont::Weight weight);
// The system font at `pixelSize` in `weight`.
[[nodiscard]] QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// Draws `widget`'s text in `color` whether the window is active, inactive or the widget
// disabled (a label's WindowText).
void setTextColor(QWidget *widget, const QColor &color);
