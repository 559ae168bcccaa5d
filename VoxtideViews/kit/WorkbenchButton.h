#pragma once

#include "kit/PaintedButton.h"
#include "style/WorkbenchButtonMetrics.h"

class FinishingIndicator;

// A button of the workbench's own styles, painted from WorkbenchStyle:
// - primary: the main action of a sheet, a label in paper on an ink-filled rounded
//   rectangle;
// - secondary: an outlined rounded rectangle, filled with ink while `isOn`, its label in
//   the danger colour when destructive;
// - icon: a symbol in an outlined rounded rectangle, or in a circle of at least 44 × 44
//   that takes clicks in its whole square frame.
// All are dimmed to half when disabled and to 0.85 while pressed. The label is the
// button's text, its symbol (a SymbolIcon name, drawn at the font's size), or both.
class WorkbenchButton final : public PaintedButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchButton)

public:
    enum class Style {
        primary,
        secondary,
        icon,
    };

    explicit WorkbenchButton(Style style, const QString &text = {}, QWidget *parent = nullptr);

    [[nodiscard]] Style style() const { return m_style; }

    void setControlSize(ControlSize size);
    [[nodiscard]] ControlSize controlSize() const { return m_controlSize; }

    // Secondary only.
    void setOn(bool on);
    [[nodiscard]] bool isOn() const { return m_isOn; }
    void setDestructive(bool destructive);
    [[nodiscard]] bool isDestructive() const { return m_isDestructive; }
    // Secondary only: the label in a grey of its own (a placeholder's) instead of the
    // label colour; none for the label colour.
    void setLabelShade(std::optional<WorkbenchStyle::AdaptiveColor> shade);

    // Primary only: the platform's prominent button in a colour of its own (a red
    // destructive action, the accent of a sheet's default action), its label white,
    // instead of the ink fill.
    void setTint(std::optional<StyleColor> tint);
    [[nodiscard]] const std::optional<StyleColor> &tint() const { return m_tint; }

    // Primary only: a small spinning indicator before the label, 8 pt from it and
    // centred with it, while the button's action is under way. It spins only while it
    // can be seen and takes the label's colour and the button's dimming.
    void setShowsProgress(bool shows);
    [[nodiscard]] bool showsProgress() const;
    // The indicator, once the button has shown one.
    [[nodiscard]] FinishingIndicator *progressIndicator() const { return m_progress; }

    static constexpr int progressSide = 16; // the platform's small spinner
    static constexpr int progressSpacing = 8;

    // Secondary only: a small downward chevron after the label, the mark of a button that
    // opens a menu.
    void setShowsMenuIndicator(bool shows);
    [[nodiscard]] bool showsMenuIndicator() const { return m_showsMenuIndicator; }

    // Icon only.
    void setCircular(bool circular);
    [[nodiscard]] bool isCircular() const { return m_circular; }

    void setSymbol(const QString &symbolName);
    [[nodiscard]] const QString &symbol() const { return m_symbol; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &pos) const override;
    bool event(QEvent *event) override;

private:
    [[nodiscard]] int symbolSide() const;
    // The chevron's side, none without it.
    [[nodiscard]] int menuIndicatorSide() const;
    [[nodiscard]] QSize labelSize() const;
    [[nodiscard]] QSizeF contentPadding() const;
    [[nodiscard]] QPainterPath shape() const;
    [[nodiscard]] QColor labelColor() const;
    // Where the label's parts stand, centred as one group.
    [[nodiscard]] QRectF labelRect() const;
    // Moves the indicator to the head of the label and gives it the label's colour at
    // the button's opacity.
    void placeProgress(const QRectF &label, const QColor &color);
    void changeLayout();

    Style m_style;
    ControlSize m_controlSize = ControlSize::regular;
    bool m_isOn = false;
    bool m_isDestructive = false;
    std::optional<WorkbenchStyle::AdaptiveColor> m_labelShade;
    std::optional<StyleColor> m_tint;
    bool m_circular = false;
    bool m_showsMenuIndicator = false;
    QString m_symbol;
    FinishingIndicator *m_progress = nullptr; // made on first use
};
