/*
 * Stacks a card's rows with padding and separators and paints the card around them. The layout
 * measures and places only the items that are not empty, and setGeometry() records a rectangle for
 * each separator, which paintEvent() later fills, so the lines drawn are those of the last layout.
 * Height depends on width: both size hints settle a width first and then add up the rows at it.
 * stackHeight() and setGeometry() must count padding and separators alike, or the rows would not
 * match the height the card asks for.
 */
#include "settings/SettingsFormCard.h"

#include "kit/ViewEnvironment.h"
#include "settings/SettingsFormStyle.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// Lays the rows out as the card's stack: QBoxLayout has no per-item padding, and the
// separators must follow which rows are shown, which a hidden row's invalidation of the
// layout tells at once.
class SettingsFormCardLayout final : public QLayout
{
public:
    explicit SettingsFormCardLayout(QWidget *parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
    }

    ~SettingsFormCardLayout() override
    {
        // The layout owns its items, not the widgets in them, which belong to the card. takeAt()
        // returns null once the list is empty, and that ends the loop.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    // value() gives null for an index out of range, which is how code walking a QLayout finds the
    // end.
    [[nodiscard]] QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    [[nodiscard]] QLayoutItem *takeAt(int index) override
    {
        // QList::takeAt() requires a valid index, while a QLayout has to answer a bad one with
        // null.
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }

    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    [[nodiscard]] bool hasHeightForWidth() const override
    {
        // One shown row that wraps is enough to make the whole card's height depend on its width.
        return std::any_of(m_items.begin(), m_items.end(),
                           [](const QLayoutItem *item) { return !item->isEmpty() && item->hasHeightForWidth(); });
    }

    [[nodiscard]] int heightForWidth(int width) const override { return stackHeight(contentWidth(width)); }

    [[nodiscard]] QSize sizeHint() const override
    {
        int width = 0;
        for (const QLayoutItem *item : shownItems())
            width = std::max(width, item->sizeHint().width());
        // contentWidth() takes this padding off again, so the rows are measured at the width of
        // the widest: a widest row of 200 makes the card 224 and is measured at 200.
        width += 2 * SettingsFormStyle::rowHorizontalPadding;
        return {width, stackHeight(contentWidth(width))};
    }

    [[nodiscard]] QSize minimumSize() const override
    {
        int width = 0;
        for (const QLayoutItem *item : shownItems())
            width = std::max(width, item->minimumSize().width());
        width += 2 * SettingsFormStyle::rowHorizontalPadding;
        // This is the height the rows need at their narrowest, not the sum of their minimum
        // heights; with wrapped labels it can exceed the height of sizeHint().
        return {width, stackHeight(contentWidth(width))};
    }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        // Rebuilt on each pass, so the separator of a row hidden since the last one does not
        // linger.
        m_separators.clear();
        const int width = contentWidth(rect.width());
        int y = rect.top();
        bool first = true;
        for (QLayoutItem *item : shownItems()) {
            // The separator goes in front of each shown row but the first, so hidden rows at
            // either end or in between leave no stray line.
            if (!first) {
                m_separators.append(QRect(rect.left() + SettingsFormStyle::separatorHorizontalMargin, y,
                                          rect.width() - 2 * SettingsFormStyle::separatorHorizontalMargin,
                                          SettingsFormStyle::separatorThickness));
                y += SettingsFormStyle::separatorThickness;
            }
            first = false;
            const int height = rowHeight(*item, width);
            item->setGeometry(QRect(rect.left() + SettingsFormStyle::rowHorizontalPadding,
                                    y + SettingsFormStyle::rowVerticalPadding, width, height));
            // Two rows 22 high in a card starting at 0: the first sits at 10, y moves to 42, the
            // separator lies there, the second row sits at 53 and y ends at 85. stackHeight()
            // gives the same, 2 * (22 + 20) + 1.
            y += height + 2 * SettingsFormStyle::rowVerticalPadding;
        }
    }

    [[nodiscard]] const QList<QRect> &separators() const { return m_separators; }

private:
    [[nodiscard]] static int contentWidth(int cardWidth)
    {
        // A card narrower than its padding leaves the rows a width of 0, not a negative one.
        return std::max(0, cardWidth - 2 * SettingsFormStyle::rowHorizontalPadding);
    }

    [[nodiscard]] static int rowHeight(const QLayoutItem &item, int width)
    {
        const int height = item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
        // The upper bound is raised to the minimum where the maximum is smaller, because
        // std::clamp() is undefined when its bounds are reversed.
        return std::clamp(height, item.minimumSize().height(), std::max(item.minimumSize().height(),
                                                                        item.maximumSize().height()));
    }

    [[nodiscard]] QList<QLayoutItem *> shownItems() const
    {
        QList<QLayoutItem *> shown;
        for (QLayoutItem *item : m_items) {
            // A widget's item is empty when the widget was hidden explicitly, not merely because
            // the card is not on screen yet, so the card can be measured before it is shown.
            if (!item->isEmpty())
                shown.append(item);
        }
        return shown;
    }

    [[nodiscard]] int stackHeight(int width) const
    {
        const QList<QLayoutItem *> shown = shownItems();
        int height = 0;
        for (const QLayoutItem *item : shown)
            height += rowHeight(*item, width) + 2 * SettingsFormStyle::rowVerticalPadding;
        // Without the check a card with no shown rows would count -1 separators and get a negative
        // height instead of 0.
        if (!shown.isEmpty())
            height += int(shown.size() - 1) * SettingsFormStyle::separatorThickness;
        return height;
    }

    QList<QLayoutItem *> m_items;
    // Written by setGeometry() alone, so it describes the last layout, not rows added or hidden
    // since.
    QList<QRect> m_separators;
};

SettingsFormCard::SettingsFormCard(QWidget *parent)
    : QWidget(parent)
    , m_layout(new SettingsFormCardLayout(this))
{
    // Fixed vertically: the card takes the height of its rows, and spare height in the pane goes
    // elsewhere.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

SettingsFormCard::~SettingsFormCard() = default;

void SettingsFormCard::addRow(QWidget *row)
{
    m_layout->addWidget(row);
}

QList<QRect> SettingsFormCard::separatorRects() const
{
    return m_layout->separators();
}

void SettingsFormCard::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal radius = SettingsFormStyle::cardCornerRadius;
    QPainterPath surface;
    surface.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(surface, environment.color(SettingsFormStyle::background()));
    // Stroked half a point in, so that the whole line lies inside the card's edge.
    painter.setPen(QPen(environment.color(SettingsFormStyle::cardOutline()), 1));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half point as the rectangle, which keeps the outline parallel
    // to the filled corner.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor separator = environment.color(SettingsFormStyle::rowSeparator());
    for (const QRect &line : m_layout->separators())
        painter.fillRect(line, separator);
}

bool SettingsFormCard::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
