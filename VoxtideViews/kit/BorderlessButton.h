#pragma once

#include "kit/PaintedButton.h"

#include <QColor>

#include <optional>

// A borderless button on glass (the banners' buttons, the find bar's arrows and close
// button): its title, or a symbol in a square as tall as a line of body text, in the
// window's tint; dimmed while pressed and more while disabled. The focus ring shows only
// when the keyboard brought the focus, not after a click or the window's first focus.
// Takes the keyboard focus by Tab alone. Main thread only.
class BorderlessButton final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BorderlessButton)

public:
    explicit BorderlessButton(QWidget *parent = nullptr);

    // Shows `symbol` instead of the title, drawn at `scale` of the line's height: a
    // symbol reads as large as a glyph of the text beside it when a little smaller than
    // the line.
    void setSymbol(const QString &symbol, qreal scale);
    // Draws in `color` instead of the window's tint; none: the tint again.
    void setForeground(std::optional<QColor> color);
    [[nodiscard]] const std::optional<QColor> &foreground() const { return m_foreground; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_symbolScale = 1;
    std::optional<QColor> m_foreground;
};
