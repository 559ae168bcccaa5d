/*
 * Draws a one-line title after a gradient icon that is as tall as the line. A new text updates the
 * accessible name, the size hint and the picture together, and a title too long for the widget
 * ends in an ellipsis.
 */
#include "insights/SparklesTitle.h"

#include "kit/AIGradient.h"
#include "kit/AccessibleText.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int iconSpacing = 5;

QFont titleFont()
{
    return textStyleFont(TextStyle::caption, QFont::DemiBold);
}

} // namespace

SparklesTitle::SparklesTitle(QWidget *parent)
    : QWidget(parent)
{
    setFont(titleFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

SparklesTitle::~SparklesTitle() = default;

void SparklesTitle::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleNameIfChanged(*this, text);
    updateGeometry();
    update();
}

QSize SparklesTitle::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int icon = metrics.height();
    return {icon + iconSpacing + metrics.horizontalAdvance(m_text), metrics.height()};
}

QSize SparklesTitle::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // Room for the icon alone: the text is elided, so a layout may squeeze it away.
    return {metrics.height(), metrics.height()};
}

void SparklesTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const QRectF icon(0, 0, metrics.height(), metrics.height());
    // The symbol is inset by 1 on each side, while the gradient still spans the whole square.
    SymbolIcon::paint(painter, icon.adjusted(1, 1, -1, -1), u"sparkles", QBrush(aiGradient(icon)));
    painter.setPen(ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
    const QRect text = rect().adjusted(int(icon.width()) + iconSpacing, 0, 0, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_text, Qt::ElideRight, text.width()));
}

bool SparklesTitle::event(QEvent *event)
{
    // The label colour is read while painting, so a repaint is enough to pick up a changed
    // environment.
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
