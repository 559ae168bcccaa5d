#include "kit/TextStyle.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont textStyleFont(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return systemFont(26);
    case TextStyle::title:
        return systemFont(22);
    case TextStyle::title2:
        return systemFont(17);
    case TextStyle::title3:
        return systemFont(15);
    case TextStyle::headline:
        return systemFont(13, QFont::DemiBold);
    case TextStyle::body:
        return systemFont(13);
    case TextStyle::callout:
        return systemFont(12);
    case TextStyle::subheadline:
        return systemFont(11);
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2:
        return systemFont(10);
    }
    return systemFont(13);
}

QFont textStyleFont(TextStyle style, QFont::Weight weight)
{
    QFont font = textStyleFont(style);
    font.setWeight(weight);
    return font;
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, color);
    widget->setPalette(palette);
}

namespace {

// Whether the ten digits of `font` take one width each, as the usual desktop sans fonts
// draw them unless asked for proportional figures.
bool hasTabularDigits(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero))
            return false;
    }
    return true;
}

} // namespace

QFont monospacedDigitsFont(TextStyle style)
{
    QFont font = textStyleFont(style);
    // The text stays in the system font when its digits already line up; only a font with
    // proportional figures gives way to the fixed one. Asked once, of the largest style,
    // where rounding to whole pixels cannot hide figures of different widths: fonts do not
    // change, and the answer must not hang on which style asked first.
    static const bool systemDigitsLineUp = hasTabularDigits(textStyleFont(TextStyle::largeTitle));
    if (systemDigitsLineUp)
        return font;
    font.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont monospacedDigitsFont(TextStyle style, QFont::Weight weight)
{
    QFont font = monospacedDigitsFont(style);
    font.setWeight(weight);
    return font;
}
