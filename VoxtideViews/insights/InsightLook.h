#pragma once

#include "kit/TextStyle.h"
#include "style/WorkbenchStyle.h"

#include <QLabel>
#include <QWidget>

#include <optional>

// The look the insights panel and its tabs share: the secondary text grey, the card, the
// divider and the labels of their texts. Main thread only.

// The secondary text: white at 0.62 in the dark appearance, black at 0.62 in the light.
[[nodiscard]] WorkbenchStyle::AdaptiveColor insightSecondaryText();

class QPainter;
class ViewEnvironment;

// The card's look in `bounds`, for a delegate that paints cards of its own.
void paintInsightCard(QPainter &painter, const QRectF &bounds, const ViewEnvironment &environment);

// A rounded rectangle (radius 8) in the paper colour with a 1 pt border stroked inside it;
// its content fills the width, aligned leading. Give it a layout.
class InsightCard : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightCard)

public:
    static constexpr qreal cornerRadius = 8;

    explicit InsightCard(QWidget *parent = nullptr);
    ~InsightCard() override = default;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A hairline across the width: the platform divider with the text colour over it at 0.08.
class InsightDivider final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightDivider)

public:
    explicit InsightDivider(QWidget *parent = nullptr);
    ~InsightDivider() override = default;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A plain-text label of the insights in a text style (in `weight` when given, else the
// style's own), wrapping to its full height, in the secondary grey when `secondary` (kept
// across appearance changes).
class InsightText : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightText)

public:
    explicit InsightText(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt, bool secondary = false,
                         QWidget *parent = nullptr);
    ~InsightText() override = default;

    // Lets the user select the text with the mouse, and copy it.
    void setSelectable();

protected:
    bool event(QEvent *event) override;

private:
    void applyColour();

    bool m_secondary;
};

// An insight text that screen readers find as a heading.
class InsightHeading final : public InsightText
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InsightHeading)

public:
    explicit InsightHeading(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt,
                            bool secondary = false, QWidget *parent = nullptr);
    ~InsightHeading() override = default;
};
