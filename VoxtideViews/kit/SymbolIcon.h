#pragma once

#include <QBrush>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>

class QPainter;
class QThread;

// The views' symbols ("mic", "hourglass", …) drawn from the icon set under shell/icons,
// tinted with the colour of the moment: the files are single-colour line drawings, so
// one file serves every appearance and state. Each drawing is read once, the first time it
// is needed or when read ahead (read()); paint() is for the main thread only.
class SymbolIcon final
{
public:
    SymbolIcon() = delete;

    // Whether the table knows the symbol.
    [[nodiscard]] static bool exists(QStringView symbolName);

    // Reads the symbol's drawing now, unless it has been read, so that its first paint finds
    // it ready; `owner` (the main thread) gets the drawing. Safe on any thread: a window's
    // first symbols are read on a thread of their own while it is built (SymbolIconReadAhead).
    static void read(QStringView symbolName, QThread *owner);

    // The symbols whose drawings have been read, and forgetting them with what paint() kept,
    // for tests that look at what a paint reads. Main thread only, while nothing reads ahead.
    [[nodiscard]] static QStringList readSymbols();
    static void forgetReadSymbols();

    // Draws the symbol in `color`, as large as fits into `rect`, centred. An unknown
    // symbol draws nothing.
    static void paint(QPainter &painter, const QRectF &rect, QStringView symbolName, const QColor &color);
    // The same, filled with `brush` (a gradient in the painter's coordinates).
    static void paint(QPainter &painter, const QRectF &rect, QStringView symbolName, const QBrush &brush);
};
