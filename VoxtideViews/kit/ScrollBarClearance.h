#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QLayout;
class QWidget;

// Keeps a scroll area's content clear of its vertical scroll bar. The look these views were
// drawn for lays its scroll indicators over the content, taking no room, and pads nothing
// for them; here the bar takes a column of its own beside the content, and text or a row's
// fill that ran to the content's edge would touch it. While the bar shows, the content's
// layout keeps the style's gap between neighbouring controls free on its right; while it is
// hidden, none, so the content reaches the edge it reached before.
//
// A child of the area; main thread only.
class ScrollBarClearance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollBarClearance)

public:
    // `content` is the layout of the area's scrolled widget: the gap goes on top of the right
    // margin it has now.
    ScrollBarClearance(QAbstractScrollArea &area, QLayout &content);
    ~ScrollBarClearance() override = default;

    // The gap kept beside the bar, from `widget`'s style.
    [[nodiscard]] static int gap(const QWidget &widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QAbstractScrollArea &m_area;
    QPointer<QLayout> m_content;
    int m_baseRight;
};
