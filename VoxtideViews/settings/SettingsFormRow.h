#pragma once

#include <QWidget>

class SettingsFormText;
class SettingsSwitch;

// A labelled row of a settings form: the label at the left edge and the control at the
// right edge, both centred vertically, 36 apart at the least (the row's spacing on either
// side of a flexible space of at least 12). A long label wraps rather than pushing the
// control out. In a narrow card (the 300-wide language popover) a label that would fit on
// one line but for the flexible space keeps its line, the space giving way down to 4, so
// "Subject glossary" stays whole beside "Biology & Chemistry". The row takes the control;
// the control's accessible name is the label.
//
// Main thread only.
class SettingsRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsRow)

public:
    SettingsRow(const QString &label, QWidget *control, QWidget *parent = nullptr);
    ~SettingsRow() override;

    [[nodiscard]] SettingsFormText &label() const { return *m_label; }
    [[nodiscard]] QWidget &control() const { return *m_control; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The label's width in a row `width` wide.
    [[nodiscard]] int labelWidth(int width) const;
    [[nodiscard]] int labelOneLineWidth() const;
    [[nodiscard]] int labelHeight(int width) const;
    void place();

    SettingsFormText *m_label;
    QWidget *m_control;
};

// A toggle row of a settings form: the label at the left edge and a small switch at the
// right edge, laid out as a labelled row. Only the switch flips the toggle; the label
// has no action of its own.
class SettingsSwitchRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSwitchRow)

public:
    explicit SettingsSwitchRow(const QString &label, QWidget *parent = nullptr);
    ~SettingsSwitchRow() override;

    [[nodiscard]] SettingsFormText &label() const;
    [[nodiscard]] SettingsSwitch &toggle() const { return *m_switch; }

private:
    SettingsSwitch *m_switch;
    SettingsRow *m_row;
};
