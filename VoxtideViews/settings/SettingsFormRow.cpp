#include "settings/SettingsFormRow.h"

#include "settings/SettingsFormStyle.h"
#include "settings/SettingsFormSwitch.h"
#include "settings/SettingsFormText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SettingsRow::SettingsRow(const QString &label, QWidget *control, QWidget *parent)
    : QWidget(parent)
    , m_label(new SettingsFormText(SettingsFormText::Role::label, label, this))
    , m_control(control)
{
    control->setParent(this);
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    m_label->setBuddy(control);
    // The label takes the free width and stays at the left edge; the flexible space is
    // the part of it the text does not cover, so the space itself is only its minimum.
    QSizePolicy labelPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    labelPolicy.setHeightForWidth(m_label->wordWrap());
    m_label->setSizePolicy(labelPolicy);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(SettingsFormStyle::rowSpacing);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    // A box layout puts no spacing beside a spacer, so the spacer holds the flexible
    // space's minimum and the spacing on its far side.
    row->addSpacing(SettingsFormStyle::rowMinimumFlexibleSpace + SettingsFormStyle::rowSpacing);
    row->addWidget(control, 0, Qt::AlignVCenter);
}

SettingsRow::~SettingsRow() = default;

SettingsSwitchRow::SettingsSwitchRow(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_switch(new SettingsSwitch)
    , m_row(new SettingsRow(label, m_switch, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_row);
}

SettingsSwitchRow::~SettingsSwitchRow() = default;

SettingsFormText &SettingsSwitchRow::label() const
{
    return m_row->label();
}
