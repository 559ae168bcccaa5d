#pragma once

#include "kit/PaintedBackdrop.h"
#include "style/AnimationTicker.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class OnScreenActivity;
class QPainter;
class QTextLayout;

// A clock text (minutes and seconds) whose changed digits roll into place: the new digit
// rises from 12 pt below while the old one rises out of the top and fades, for four
// ticks of the frame schedule. Every digit is as wide as a zero, so the text does not
// jitter as it counts. Inactive, or before its first change, it shows the text at once.
// The font is the widget's own (the toolbar clock gives monospaced digits). On a backdrop
// it paints its own background, so a frame of the roll repaints the text alone.
class RollingClockText final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RollingClockText)

public:
    explicit RollingClockText(QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    void setActive(bool active);
    // The plain colour under the text, when the host has one (see PaintedBackdrop).
    void setBackdrop(std::optional<WorkbenchStyle::AdaptiveColor> color);
    [[nodiscard]] bool isActive() const { return m_active; }

    // Shows the look of `tick`, as the frame schedule does at each tick.
    void showTick(const QDateTime &tick);
    [[nodiscard]] bool isRolling() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] double progress() const;
    // Draws `character` centred in `cell`, as drawText would, from a layout made once per
    // character and font: each frame of a roll draws every character again.
    void drawCharacter(QPainter &painter, const QRectF &cell, QChar character);
    // The width of a character's cell in the widget's font.
    [[nodiscard]] int cellWidth(QChar character) const;
    // The cells whose characters differ between the two texts; all of it when their
    // lengths differ.
    [[nodiscard]] QRect changedArea(const QString &from, const QString &to) const;

    QString m_text;
    QString m_previous;
    std::optional<QDateTime> m_changedAt; // none: the distant past, nothing rolls
    QDateTime m_tick;
    // What changed since the last tick, for the next one to repaint.
    QRect m_unrequested;
    bool m_active = false;
    QHash<QChar, std::shared_ptr<const QTextLayout>> m_characters;
    mutable QHash<QChar, int> m_cellWidths;
    PaintedBackdrop m_backdrop;
    AnimationTicker::Subscription m_ticks;
    OnScreenActivity *m_activity;
};
