/*
 * Draws one row of a deleted item: a symbol, title and detail lines on the left, and on the right
 * either its action widgets or a progress text while it is being deleted. The label is no child
 * widget but is painted by paintEvent() into the width the trailing controls leave, so sizeHint(),
 * minimumSizeHint() and paintEvent() all count with trailingWidth() and minimumGap. m_isPurging
 * decides which trailing widget counts. Changes to the label or that state also refresh what a
 * screen reader is told.
 */
#include "library/TrashedItemRow.h"

#include "kit/AccessibleText.h"
#include "kit/FinishingIndicator.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The least room between the label and the trailing controls.
constexpr int minimumGap = 12;

QFont trashedTitleFont()
{
    return textStyleFont(TextStyle::body);
}

QFont trashedDetailFont()
{
    return textStyleFont(TextStyle::caption);
}

// Rounded up, and used by both height() and paint(), so the painted lines take exactly the height
// that was asked for.
qreal lineHeight(const QFont &font)
{
    return std::ceil(QFontMetricsF(font).height());
}

} // namespace

// One title line, then a gap and a line per detail: with lines of 17 and 14 and two details, 45
// plus twice lineSpacing.
qreal TrashedItemRowLabel::height() const
{
    return lineHeight(trashedTitleFont()) + qreal(details.size()) * (lineSpacing + lineHeight(trashedDetailFont()));
}

// The widest line decides: a title of 120.4 over a detail of 150.2 needs 151 beside the symbol's
// column. At this width nothing is elided.
qreal TrashedItemRowLabel::idealWidth() const
{
    qreal text = QFontMetricsF(trashedTitleFont()).horizontalAdvance(title);
    const QFontMetricsF detail(trashedDetailFont());
    for (const QString &line : details)
        text = std::max(text, detail.horizontalAdvance(line));
    return symbolWidth + symbolSpacing + std::ceil(text);
}

void TrashedItemRowLabel::paint(QPainter &painter, const QRectF &content, const ViewEnvironment &environment) const
{
    const QColor secondary = environment.labelColor(ViewEnvironment::LabelLevel::secondary);
    // Centres the block of lines: 30 high in 40 starts 5 down. In less room than it needs it
    // starts at the top, so the title is the last to be cut.
    const qreal top = content.top() + std::max<qreal>((content.height() - height()) / 2, 0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal side = lineHeight(trashedTitleFont());
    // Centred in its column and on the middle of the whole content, not on the title's line.
    const QRectF symbol(content.left() + (symbolWidth - side) / 2, content.center().y() - side / 2, side, side);
    SymbolIcon::paint(painter, symbol, systemImage, secondary);

    const qreal left = content.left() + symbolWidth + symbolSpacing;
    // Content narrower than the symbol's column would give a negative width; it becomes 0.
    const qreal width = std::max<qreal>(content.right() - left, 0);
    const QFontMetricsF titleMetrics(trashedTitleFont());
    painter.setFont(trashedTitleFont());
    painter.setPen(environment.labelColor(ViewEnvironment::LabelLevel::primary));
    // Drawing at a point places the baseline there, hence the ascent added to the line's top.
    painter.drawText(QPointF(left, top + titleMetrics.ascent()), titleMetrics.elidedText(title, Qt::ElideRight, width));

    const QFontMetricsF detailMetrics(trashedDetailFont());
    painter.setFont(trashedDetailFont());
    painter.setPen(secondary);
    // Steps down just as height() adds up: a gap, then a line, for each detail.
    qreal y = top + lineHeight(trashedTitleFont());
    for (const QString &line : details) {
        y += lineSpacing;
        painter.drawText(QPointF(left, y + detailMetrics.ascent()), detailMetrics.elidedText(line, Qt::ElideRight, width));
        y += lineHeight(trashedDetailFont());
    }
    painter.restore();
}

namespace {

// Returning null leaves the object to the other factories, which matters because Qt asks this one
// about objects of other classes too.
QAccessibleInterface *rowFactory(const QString &className, QObject *object)
{
    // A row of a list to a screen reader, holding its actions; its texts are the widget's.
    if (className == QLatin1String("TrashedItemRow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::ListItem);
    return nullptr;
}

} // namespace

TrashedItemRow::TrashedItemRow(TrashedItemRowLabel label, QWidget *parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_row(new QHBoxLayout(this))
    , m_actions(new QWidget)
    , m_actionRow(new QHBoxLayout(m_actions))
    , m_purging(new FinishingIndicator(deletingText.toString()))
{
    m_row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    m_row->setSpacing(0);
    m_actionRow->setContentsMargins(0, 0, 0, 0);
    m_actionRow->setSpacing(actionSpacing);
    m_purging->setFont(trashedDetailFont());
    m_purging->setSpacing(6);
    m_purging->hide();
    // The label is painted into the room the stretch leaves.
    m_row->addStretch(1);
    m_row->addWidget(m_actions, 0, Qt::AlignVCenter);
    m_row->addWidget(m_purging, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The factory serves the whole process, so the first row installs it and later rows skip this.
    static const bool installed = [] {
        QAccessible::installFactory(rowFactory);
        return true;
    }();
    (void)installed;
    refreshAccessibility();
    applyColors();
}

// Needed only for the indicator, a child that holds its text colour; the painted label asks for
// its colours at each paint.
void TrashedItemRow::applyColors()
{
    setTextColor(m_purging, ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
}

TrashedItemRow::~TrashedItemRow() = default;

// Other texts can change the size hint as well as the picture, so both a new layout and a repaint
// are asked for.
void TrashedItemRow::setLabel(TrashedItemRowLabel label)
{
    m_label = std::move(label);
    refreshAccessibility();
    updateGeometry();
    update();
}

// Actions stand from left to right in the order they are added. Each one widens the trailing part
// and so narrows the label's room.
void TrashedItemRow::addAction(QWidget *action)
{
    m_actionRow->addWidget(action, 0, Qt::AlignVCenter);
    updateGeometry();
}

void TrashedItemRow::setPurging(bool purging)
{
    // Set first, since the accessibility texts and the size hint below are worked out from it.
    m_isPurging = purging;
    m_actions->setVisible(!purging);
    m_purging->setVisible(purging);
    refreshAccessibility();
    updateGeometry();
}

// Taken from the size hint and not the current geometry, so that measuring and painting agree even
// before the row is laid out.
int TrashedItemRow::trailingWidth() const
{
    const QWidget *trailing = m_isPurging ? static_cast<const QWidget *>(m_purging) : m_actions;
    return trailing->sizeHint().width();
}

QSize TrashedItemRow::sizeHint() const
{
    const QWidget *trailing = m_isPurging ? static_cast<const QWidget *>(m_purging) : m_actions;
    // The taller side sets the height: a label of 45 beside controls of 28 gives 45 plus the
    // padding above and below.
    const int height = std::max(int(std::ceil(m_label.height())), trailing->sizeHint().height());
    return {int(std::ceil(m_label.idealWidth())) + minimumGap + trailingWidth(), height + 2 * verticalPadding};
}

// The texts may be elided away, but the symbol's column, the gap and the controls keep their
// width. The height stays ideal, as lines are shortened and never dropped.
QSize TrashedItemRow::minimumSizeHint() const
{
    const QSize ideal = sizeHint();
    return {int(TrashedItemRowLabel::symbolWidth + TrashedItemRowLabel::symbolSpacing) + minimumGap + trailingWidth(),
            ideal.height()};
}

void TrashedItemRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A row 300 wide with controls of 90 leaves 300 - 90 - 12 = 198 for the label; a row too
    // narrow leaves 0.
    const QRectF content(0, verticalPadding, std::max(width() - trailingWidth() - minimumGap, 0),
                         height() - 2 * verticalPadding);
    m_label.paint(painter, content, ViewEnvironment::of(this));
}

void TrashedItemRow::refreshAccessibility()
{
    // A copy, so the deleting text is read out after the details without becoming one of the
    // label's lines.
    QStringList lines = m_label.details;
    if (m_isPurging)
        lines.append(deletingText.toString());
    setAccessibleNameIfChanged(*this, m_label.title);
    setAccessibleDescriptionIfChanged(*this, lines.join(u'\n'));
}

bool TrashedItemRow::event(QEvent *event)
{
    // The event is still passed on to QWidget after the colours are renewed.
    if (event->type() == ViewEnvironment::changeEventType()) {
        applyColors();
        update();
    }
    return QWidget::event(event);
}
