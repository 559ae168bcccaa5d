/*
 * Stacks the views of the translation pickers in one column, in the order the pickers hand them
 * over. The form is the pickers' host, and choices reach the model through them without passing
 * through this class.
 */
#include "settings/TranslationSettingsForm.h"

#include "settings/TranslationSettingsPickers.h"

#include <QVBoxLayout>

TranslationSettingsForm::TranslationSettingsForm(WorkbenchModel &model, QWidget *parent)
    : QWidget(parent)
    , m_pickers(new TranslationSettingsPickers(model, *this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget *view : m_pickers->views())
        column->addWidget(view);
    // Taller than its content, the column keeps to the top.
    column->addStretch(1);
}

TranslationSettingsForm::~TranslationSettingsForm() = default;
