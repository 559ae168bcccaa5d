#include "kit/RoundedBorderField.h"

#include "kit/KeyboardFocus.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QPainter>

RoundedBorderField::RoundedBorderField(QWidget *parent)
    : QLineEdit(parent)
{
    // The outline is this field's own: the style draws only the text and the fill.
    setFrame(false);
    setTextMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
}

RoundedBorderField::~RoundedBorderField() = default;

QColor RoundedBorderField::borderColor() const
{
    return ViewEnvironment::of(this).color(WorkbenchStyle::borderShade());
}

void RoundedBorderField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A line of 1 inside the bounds, its centre half a point in.
    const QRectF line = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, cornerRadius, cornerRadius);
    // A field shows where typing goes however the focus came to it.
    if (hasFocus())
        paintKeyboardFocusRing(painter, QRectF(rect()), cornerRadius);
}
