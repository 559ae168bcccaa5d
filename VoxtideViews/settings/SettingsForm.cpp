/*
 * Builds a settings pane as a column of sections on one painted background. A section stacks a
 * heading, a card and a note; labelled rows and toggles reach the card by the same addRow() that
 * takes a pane's own rows. The form keeps a stretch as the last item of its column, and
 * addSection() counts on it when placing a new section. The background colour is looked up while
 * painting, so a change of the view environment needs only a repaint.
 */
#include "settings/SettingsForm.h"

#include "kit/ViewEnvironment.h"
#include "settings/SettingsFormCard.h"
#include "settings/SettingsFormRow.h"
#include "settings/SettingsFormStyle.h"
#include "settings/SettingsFormText.h"

#include <QPainter>
#include <QVBoxLayout>

SettingsFormSection::SettingsFormSection(QWidget *parent)
    : QWidget(parent)
    , m_heading(new SettingsFormText(SettingsFormText::Role::heading, {}, this))
    , m_card(new SettingsFormCard(this))
    , m_note(new SettingsFormText(SettingsFormText::Role::note, {}, this))
{
    const int margin = SettingsFormStyle::textHorizontalMargin;
    m_heading->setContentsMargins(margin, 0, margin, 0);
    m_note->setContentsMargins(margin, 0, margin, 0);
    // Both texts start empty and therefore hidden; setHeading() and setNote() show them once they
    // have words and hide them again for an empty string.
    m_heading->hide();
    m_note->hide();

    // Hidden texts are skipped with their spacing, so an absent heading or note takes no
    // room.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SettingsFormStyle::sectionContentSpacing);
    column->addWidget(m_heading);
    column->addWidget(m_card);
    column->addWidget(m_note);
}

SettingsFormSection::~SettingsFormSection() = default;

void SettingsFormSection::setHeading(const QString &heading)
{
    m_heading->setText(heading);
    m_heading->setVisible(!heading.isEmpty());
}

void SettingsFormSection::setNote(const QString &note)
{
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void SettingsFormSection::addRow(QWidget *row)
{
    m_card->addRow(row);
}

SettingsRow *SettingsFormSection::addLabeledRow(const QString &label, QWidget *control)
{
    // Made without a parent: the card's layout gives the row one when it is added, and from then
    // on the card owns it.
    auto *row = new SettingsRow(label, control);
    addRow(row);
    return row;
}

SettingsSwitchRow *SettingsFormSection::addToggle(const QString &label)
{
    auto *row = new SettingsSwitchRow(label);
    addRow(row);
    return row;
}

SettingsForm::SettingsForm(QWidget *parent)
    : QWidget(parent)
    , m_sections(new QVBoxLayout(this))
{
    // As wide as it is given, also where its host aligns it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const int margin = SettingsFormStyle::formMargin;
    m_sections->setContentsMargins(margin, margin, margin, margin);
    m_sections->setSpacing(SettingsFormStyle::sectionSpacing);
    // Below the sections: a form taller than its content keeps them at the top.
    m_sections->addStretch(1);
}

SettingsForm::~SettingsForm() = default;

SettingsFormSection *SettingsForm::addSection(const QString &heading, const QString &note)
{
    auto *section = new SettingsFormSection(this);
    section->setHeading(heading);
    section->setNote(note);
    // The stretch stays last, so the section goes in just before it. With two sections the count
    // is 3 and the third section is inserted at index 2.
    m_sections->insertWidget(m_sections->count() - 1, section);
    return section;
}

void SettingsForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewEnvironment::of(this).color(SettingsFormStyle::background()));
}

bool SettingsForm::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QWidget::event(event);
}
