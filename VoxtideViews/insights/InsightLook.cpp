#include "insights/InsightLook.h"

#include "kit/ViewEnvironment.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

namespace {

using Shade = WorkbenchStyle::Shade;

// A QLabel is static text to assistive technology; a heading must be found as one, which
// Qt lets only an accessibility factory say.
class InsightHeadingAccessible final : public QAccessibleWidget
{
public:
    explicit InsightHeadingAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Heading)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *insightHeadingFactory(const QString &className, QObject *object)
{
    if (className != QLatin1StringView(InsightHeading::staticMetaObject.className()))
        return nullptr;
    return new InsightHeadingAccessible(static_cast<QWidget *>(object));
}

} // namespace

WorkbenchStyle::AdaptiveColor insightSecondaryText()
{
    return WorkbenchStyle::AdaptiveColor::shades(Shade{1, 0.62}, Shade{0, 0.62});
}

InsightCard::InsightCard(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void paintInsightCard(QPainter &painter, const QRectF &bounds, const ViewEnvironment &environment)
{
    constexpr qreal radius = InsightCard::cornerRadius;
    // Stroked inside the shape: the path runs half a point in from the edge.
    QPainterPath card;
    card.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.fillPath(card, environment.color(WorkbenchStyle::AdaptiveColor::shades(Shade{0, 1}, Shade{1, 1})));
    painter.setPen(QPen(environment.color(WorkbenchStyle::AdaptiveColor::shades(Shade{1, 0.24}, Shade{0, 0.22})), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(card);
}

void InsightCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintInsightCard(painter, QRectF(rect()), ViewEnvironment::of(this));
}

InsightDivider::InsightDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InsightDivider::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    // The platform's separator grey, then the text colour over it.
    painter.fillRect(rect(), environment.color(WorkbenchStyle::AdaptiveColor::shades(Shade{1, 0.1}, Shade{0, 0.1})));
    QColor overlay = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    overlay.setAlphaF(0.08f);
    painter.fillRect(rect(), overlay);
}

InsightText::InsightText(TextStyle style, std::optional<QFont::Weight> weight, bool secondary, QWidget *parent)
    : QLabel(parent)
    , m_secondary(secondary)
{
    // What the service wrote is shown as it is, never as markup.
    setTextFormat(Qt::PlainText);
    QFont font = textStyleFont(style);
    if (weight)
        font.setWeight(*weight);
    setFont(font);
    setWordWrap(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    applyColour();
}

void InsightText::setSelectable()
{
    // By mouse only: selectable by keyboard, every paragraph of a summary would be a stop
    // of the Tab key.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

bool InsightText::event(QEvent *event)
{
    // The environment is the window's: read again once the label sits in one.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Show)
        applyColour();
    return QLabel::event(event);
}

void InsightText::applyColour()
{
    if (m_secondary)
        setTextColor(this, ViewEnvironment::of(this).color(insightSecondaryText()));
}

InsightHeading::InsightHeading(TextStyle style, std::optional<QFont::Weight> weight, bool secondary,
                               QWidget *parent)
    : InsightText(style, weight, secondary, parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(&insightHeadingFactory);
        return true;
    }();
    (void)installed;
}
