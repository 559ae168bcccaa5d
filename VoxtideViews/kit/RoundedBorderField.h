#pragma once

#include <QLineEdit>

// A text field in the rounded-border style: the field on the page's own fill, framed by a
// rounded outline in the idle border grey (white at 24 % on the dark appearance, black at
// 22 % on the light one), and the focus ring while the keyboard is in it. The platform style's frame is drawn from the window
// colour and all but vanishes on a black page; this one reads the same in both appearances.
//
// Main thread only.
class RoundedBorderField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundedBorderField)

public:
    static constexpr qreal cornerRadius = 6;
    static constexpr int horizontalPadding = 7;
    static constexpr int verticalPadding = 4;

    explicit RoundedBorderField(QWidget *parent = nullptr);
    ~RoundedBorderField() override;

    // The outline's colour in the appearance the field is shown in.
    [[nodiscard]] QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
