/*
 * Paints a list row's background in two layers, with the measures taken from WorkbenchStyle and
 * the colours resolved in the given environment.
 */
#include "kit/ListRowBackground.h"

#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QPainter>
#include <QPainterPath>

void paintListRowBackground(QPainter &painter, const QRectF &row, bool isSelected,
                            const ViewEnvironment &environment)
{
    const WorkbenchStyle::ListRowBackground background = WorkbenchStyle::listRowSelectionBackground(isSelected);
    // The delegate goes on using this painter, so the antialiasing hint must not outlast the call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(row, environment.color(background.underlay));
    QPainterPath shape;
    // Only the sides are inset: at an inset of 8, a row 200 wide gets a shape 184 wide at full
    // height.
    shape.addRoundedRect(row.adjusted(background.horizontalInset, 0, -background.horizontalInset, 0),
                         background.cornerRadius, background.cornerRadius);
    painter.fillPath(shape, environment.color(background.fill));
    painter.restore();
}
