#pragma once

#include "kit/AccessibleRowCache.h"

#include <QAccessibleWidget>

class CaptionStageView;

// What assistive technologies see of the caption stage: one list, labelled "Listening
// content from … to …", whose items are the rows in view (each one element: its spoken
// label, the outline tag as its value, and "Play from here" when time stamps play), then
// the jump button while it shows. Rows out of view are not offered, as the list paints
// only the rows in view. The list takes the focus itself; the row the keyboard is on is
// its selected item, and the focused one while the list has the focus. Main thread only.
class CaptionStageAccessible final : public QAccessibleWidget
{
public:
    explicit CaptionStageAccessible(CaptionStageView *stage);
    ~CaptionStageAccessible() override;
    CaptionStageAccessible(const CaptionStageAccessible &) = delete;
    CaptionStageAccessible &operator=(const CaptionStageAccessible &) = delete;

    // Makes the accessibility framework build this for every caption stage; idempotent.
    static void install();

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override;
    // The keyboard's row, while the list has the focus and the row is in view.
    [[nodiscard]] QAccessibleInterface *focusChild() const override;

private:
    [[nodiscard]] CaptionStageView *stage() const;
    [[nodiscard]] QAccessibleInterface *rowInterface(qsizetype row) const;

    // The row interfaces handed out; dropped when rows change.
    mutable AccessibleRowCache m_rows;
};
