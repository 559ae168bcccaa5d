#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;
class SettingsFormCard;
class SettingsFormText;
class SettingsRow;
class SettingsSwitchRow;

// One section of a settings form: its heading (headline font, a heading to assistive
// technology), its card of rows and its note (caption font, section-note grey, wrapping),
// 8 apart. A section without a heading or note reserves no room for it.
//
// Rows are added in order; a pane gives the labelled rows and toggles through
// addLabeledRow() and addToggle(), which lay them out in the form's row and switch
// styles, so no pane styles a row itself.
//
// Main thread only.
class SettingsFormSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsFormSection)

public:
    explicit SettingsFormSection(QWidget *parent = nullptr);
    ~SettingsFormSection() override;

    // Empty: none.
    void setHeading(const QString &heading);
    void setNote(const QString &note);

    // A row of the card as the pane built it; the section takes it.
    void addRow(QWidget *row);
    // `label` at the left edge, `control` (which the section takes) at the right.
    SettingsRow *addLabeledRow(const QString &label, QWidget *control);
    // `label` at the left edge, a small switch at the right.
    SettingsSwitchRow *addToggle(const QString &label);

    [[nodiscard]] SettingsFormText &heading() const { return *m_heading; }
    [[nodiscard]] SettingsFormCard &card() const { return *m_card; }
    [[nodiscard]] SettingsFormText &note() const { return *m_note; }

private:
    SettingsFormText *m_heading;
    SettingsFormCard *m_card;
    SettingsFormText *m_note;
};

// A settings pane's form: its sections from the top, 24 apart, 24 in from every edge,
// as wide as the form, on the form's background (black in the dark appearance, white in
// the light one). It does not scroll.
//
// Main thread only.
class SettingsForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsForm)

public:
    explicit SettingsForm(QWidget *parent = nullptr);
    ~SettingsForm() override;

    // A new section below the others.
    SettingsFormSection *addSection(const QString &heading = {}, const QString &note = {});

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QVBoxLayout *m_sections;
};
