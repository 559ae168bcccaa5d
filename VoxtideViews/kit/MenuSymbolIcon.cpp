/*
 * Builds a menu entry's icon by drawing a symbol into a transparent pixmap, inside a callback
 * handed to deferredIcon. The callback holds copies of its arguments, as it may outlive the call.
 */
#include "kit/MenuSymbolIcon.h"

#include "kit/DeferredIcon.h"
#include "kit/SymbolIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int menuIconSide = 16;

} // namespace

QIcon menuSymbolIcon(const QString &symbol, const QColor &color)
{
    return deferredIcon([symbol, color] {
        constexpr qreal scale = 2;
        // 32 pixels a side at a ratio of 2, so the painter below still works in 16 units.
        QPixmap pixmap(QSize(menuIconSide, menuIconSide) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(0, 0, menuIconSide, menuIconSide), symbol, color);
        painter.end();
        return QIcon(pixmap);
    });
}
