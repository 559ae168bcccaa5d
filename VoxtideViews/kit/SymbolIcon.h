#pragma once

#include <QBrush>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringView>

class QPainter;

// The views' symbols ("mic", "hourglass", …) drawn from the icon set under shell/icons,
// tinted with the colour of the moment: the files are single-colour line drawings, so
// one file serves every appearance and state. Main thread only.
class SymbolIcon final
{
public:
    SymbolIcon() = delete;

    // Whether the table knows the symbol.
    [[nodiscard]] static bool exists(QStringView symbolName);

    // Draws the symbol in `color`, as large as fits into `rect`, centred. An unknown
    // symbol draws nothing.
    static void paint(QPainter &painter, const QRectF &rect, QStringView symbolName, const QColor &color);
    // The same, filled with `brush` (a gradient given in the painter's coordinates).
    static void paint(QPainter &painter, const QRectF &rect, QStringView symbolName, const QBrush &brush);
};
