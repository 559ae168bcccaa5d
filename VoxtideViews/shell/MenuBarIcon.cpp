/*
 * Paints the tray icon's idle and recording images and hands them out as shared icons. The first
 * request draws both, so the label colour read then stays for the rest of the process.
 */
#include "shell/MenuBarIcon.h"

#include "kit/SymbolIcon.h"
#include "style/WorkbenchStyle.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

// Drawn at twice the size for high-density panels.
constexpr qreal density = 2;

QPixmap draw(bool isRecording)
{
    // 18 points at density 2 make a pixmap of 36 × 36 device pixels; with the ratio set, the
    // painter below still works in points.
    QPixmap pixmap(QSize(MenuBarIcon::side, MenuBarIcon::side) * density);
    pixmap.setDevicePixelRatio(density);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // There is no template image on this desktop: the symbol takes the label colour.
    const QColor label = QGuiApplication::palette().color(QPalette::WindowText);
    const QString symbol = SymbolIcon::exists(u"captions.bubble") ? QStringLiteral("captions.bubble") : QString();
    if (!symbol.isEmpty())
        SymbolIcon::paint(painter, QRectF(0, 0, MenuBarIcon::side, MenuBarIcon::side), symbol, label);
    if (isRecording) {
        const StyleColor red = WorkbenchStyle::recordingRed();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(float(red.red), float(red.green), float(red.blue), float(red.alpha)));
        // Flush with the top-right corner.
        constexpr int dot = MenuBarIcon::dotSide;
        // The dot's box runs from x = 18 - 7 = 11 to 18, and from y = 0 to 7.
        painter.drawEllipse(QRectF(MenuBarIcon::side - dot, 0, dot, dot));
    }
    return pixmap;
}

} // namespace

QIcon MenuBarIcon::image(bool isRecording)
{
    // Made inside the function, not at namespace scope, because a QPixmap needs the
    // QGuiApplication to exist first.
    static const QIcon idle(draw(false));
    static const QIcon recording(draw(true));
    return isRecording ? recording : idle;
}

QString MenuBarIcon::accessibilityDescription(bool isRecording)
{
    return isRecording ? QStringLiteral("Voxtide, recording") : QStringLiteral("Voxtide");
}
