#pragma once

#include "style/WorkbenchStyle.h"

#include <optional>

class QPainter;
class QRect;
class QWidget;

// The plain colour a host lays under a view that redraws often (the pulsing dot, the
// rolling clock, the caption list). With one, the view fills its own pixels with it before
// it draws and is marked opaque, so each of its frames repaints the view alone instead of
// every widget behind it. Without one the view stays transparent: it may sit on a button,
// a card with rounded corners or a gradient, which only the host can draw. The colour is
// resolved for the view's appearance at each paint, so a change of appearance needs no
// new backdrop. Main thread only.
class PaintedBackdrop final
{
public:
    // Sets the colour (none: transparent) and marks `view` opaque while there is one.
    void set(QWidget &view, std::optional<WorkbenchStyle::AdaptiveColor> color);
    [[nodiscard]] const std::optional<WorkbenchStyle::AdaptiveColor> &color() const { return m_color; }
    // Fills `area` of `view` with the colour, if there is one.
    void fill(QPainter &painter, const QWidget &view, const QRect &area) const;

private:
    std::optional<WorkbenchStyle::AdaptiveColor> m_color;
};
