#pragma once

#include "style/StyleColor.h"

#include <QWidget>

#include <optional>

// A symbol that stands in a row of body text (a banner's warning triangle, the find bar's
// magnifying glass): a square as tall as a line of the text, the symbol centred in it at a
// part of that height, so that it lines up with the text and reads as large as its
// glyphs. In the secondary grey of the appearance unless given a colour. Main thread only.
class LineSymbol final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineSymbol)

public:
    explicit LineSymbol(QWidget *parent = nullptr);

    // `scale` is the symbol's side as a part of the line's height.
    void setSymbol(const QString &name, qreal scale);
    // None draws in the secondary grey.
    void setColor(std::optional<StyleColor> color);

    [[nodiscard]] QSize sizeHint() const override;

    // Where a symbol at `scale` of a line of `widget`'s font stands, centred in it.
    [[nodiscard]] static QRectF symbolRect(const QWidget &widget, qreal scale);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    qreal m_scale = 1;
    std::optional<StyleColor> m_color;
};
