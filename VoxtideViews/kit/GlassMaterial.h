#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;
class ViewEnvironment;

// The glass that floating controls stand on (the page banners, the find bar, the caption
// stage's jump button), drawn without the blur behind it: a grey of the appearance with a
// hairline edge, so the shape stands off what lies under it in both appearances.
//
// A plain value; painting is main thread only, as all painting is.
struct GlassMaterial final
{
    enum class Thickness {
        // Translucent with a faint edge: cards and bars over a page.
        regular,
        // Nearly opaque with the border shade as its edge: a label over moving captions
        // stays readable.
        thick,
    };

    Thickness thickness = Thickness::regular;
    // A soft shadow up to a point beside the shape and two below it; the bounds given to
    // paint must leave the widget that room.
    bool castsShadow = false;
    // The control on the glass is held down: brighter in the dark appearance, a shade
    // darker in the light one.
    bool pressed = false;

    [[nodiscard]] QColor fill(const ViewEnvironment &environment) const;
    [[nodiscard]] QColor edge(const ViewEnvironment &environment) const;

    // A rounded rectangle whose outer edge is `bounds` (the hairline sits half a point
    // inside it, so it is drawn sharp).
    void paint(QPainter &painter, const QRectF &bounds, qreal cornerRadius,
               const ViewEnvironment &environment) const;
    // A capsule: its ends are half circles, whatever its height.
    void paintCapsule(QPainter &painter, const QRectF &bounds, const ViewEnvironment &environment) const;

private:
    // No radius draws a capsule.
    void paintShape(QPainter &painter, const QRectF &bounds, std::optional<qreal> cornerRadius,
                    const ViewEnvironment &environment) const;
};
