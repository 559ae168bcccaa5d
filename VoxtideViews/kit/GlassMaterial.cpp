/*
 * Works out the colours of a glass surface from its thickness, its pressed state and the
 * appearance, and paints it as a rounded rectangle or a capsule. Both public paint methods end in
 * paintShape, which lays down the shadow first, then the fill and edge in one draw.
 */
#include "kit/GlassMaterial.h"

#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QPainter>

namespace {

// The capsule radius comes from the shape passed in, so each taller shadow ring gets its own half
// circles.
void drawRounded(QPainter &painter, const QRectF &shape, std::optional<qreal> cornerRadius)
{
    const qreal radius = cornerRadius.value_or(shape.height() / 2);
    painter.drawRoundedRect(shape, radius, radius);
}

} // namespace

QColor GlassMaterial::fill(const ViewEnvironment &environment) const
{
    QColor glass;
    if (thickness == Thickness::thick)
        glass = environment.isDark() ? QColor::fromRgbF(0.24f, 0.24f, 0.26f, 0.985f)
                                     : QColor::fromRgbF(0.985f, 0.985f, 0.99f, 0.985f);
    else
        glass = environment.isDark() ? QColor::fromRgbF(0.16f, 0.16f, 0.17f, 0.92f)
                                     : QColor::fromRgbF(0.955f, 0.955f, 0.96f, 0.92f);
    // A factor below 100 makes lighter() darken, so 95 takes about 5 percent off the brightness,
    // while 130 adds 30 percent. The alpha stays as it was.
    if (pressed)
        glass = glass.lighter(environment.isDark() ? 130 : 95);
    return glass;
}

QColor GlassMaterial::edge(const ViewEnvironment &environment) const
{
    if (thickness == Thickness::thick)
        return environment.color(WorkbenchStyle::borderShade());
    QColor edge = environment.color(WorkbenchStyle::faintShade());
    edge.setAlphaF(edge.alphaF() * 0.8f);
    return edge;
}

void GlassMaterial::paint(QPainter &painter, const QRectF &bounds, qreal cornerRadius,
                          const ViewEnvironment &environment) const
{
    paintShape(painter, bounds, cornerRadius, environment);
}

void GlassMaterial::paintCapsule(QPainter &painter, const QRectF &bounds, const ViewEnvironment &environment) const
{
    paintShape(painter, bounds, std::nullopt, environment);
}

void GlassMaterial::paintShape(QPainter &painter, const QRectF &bounds, std::optional<qreal> cornerRadius,
                               const ViewEnvironment &environment) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 wide pen is centred on the path: for bounds starting at 0 the path lies at 0.5 and the
    // line covers 0 to 1.
    const QRectF shape = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    if (castsShadow) {
        // Two rings, the wider one fainter, so the shadow fades out instead of ending in a line.
        painter.setPen(Qt::NoPen);
        // The wider ring goes first so that the narrower, stronger one lies over it. In the dark
        // appearance their alphas are 30 and 60, in the light one 11 and 22.
        for (int ring = 2; ring >= 1; --ring) {
            painter.setBrush(QColor(0, 0, 0, environment.isDark() ? 60 / ring : 22 / ring));
            drawRounded(painter, shape.adjusted(-ring / 2.0, 0, ring / 2.0, ring), cornerRadius);
        }
    }
    painter.setPen(QPen(edge(environment), 1));
    painter.setBrush(fill(environment));
    drawRounded(painter, shape, cornerRadius);
    painter.restore();
}
