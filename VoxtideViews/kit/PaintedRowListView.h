#pragma once

#include "kit/KeyboardFocus.h"

#include <QListView>

// A list whose rows a delegate paints, as tall as its rows (its host scrolls them), that takes
// the keyboard: a focus that arrives with no row current makes the first one current, and the
// delegate paints the keyboard's focus ring on the current row while `hasKeyboardFocusRing`.
//
// Main thread only.
class PaintedRowListView : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaintedRowListView)

public:
    explicit PaintedRowListView(QWidget *parent = nullptr);
    ~PaintedRowListView() override;

    [[nodiscard]] bool hasKeyboardFocusRing() const { return m_focusRing.isShown() && hasFocus(); }

protected:
    void updateGeometries() override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    KeyboardFocusRing m_focusRing;
};
