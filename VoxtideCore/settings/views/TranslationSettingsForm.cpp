#include "settings/views/TranslationSettingsForm.h"

// Placeholder until the translation settings land.
TranslationSettingsForm::TranslationSettingsForm(WorkbenchModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
}

TranslationSettingsForm::~TranslationSettingsForm() = default;
