#pragma once

#include "style/AnimationTicker.h"

#include <QDateTime>
#include <QWidget>

class OnScreenActivity;

// Shown in place of the live controls while a stopped session is still being wrapped
// up: a spinning indicator and the message, 8 pt apart. Under Reduce Motion, or while
// its window is off screen, a still hourglass takes the spinner's place. To assistive
// technology it is one element named by the message. The text takes the widget's font.
class FinishingIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinishingIndicator)

public:
    // Between the mark and the text, unless set otherwise.
    static constexpr int spacing = 8;

    explicit FinishingIndicator(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    void setSpacing(int spacing);
    [[nodiscard]] int markSpacing() const { return m_spacing; }

    // False when the hourglass shows.
    [[nodiscard]] bool showsSpinner() const;
    // Shows the look of `tick`, as the frame schedule does at each tick.
    void showTick(const QDateTime &tick);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    [[nodiscard]] int markSide() const;
    void paintSpinner(QPainter &painter, const QRectF &bounds, const QColor &color) const;

    QString m_text;
    int m_spacing = spacing;
    QDateTime m_tick;
    AnimationTicker::Subscription m_ticks;
    OnScreenActivity *m_activity;
};
