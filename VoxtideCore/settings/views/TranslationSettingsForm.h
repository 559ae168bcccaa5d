#pragma once

#include <QWidget>

class WorkbenchModel;

// The languages, the subject glossary and AI-enhanced translation of new recordings, as
// the toolbar's languages popover shows them: the pickers in a column. Every choice goes
// straight to the model. Main thread only; the model outlives the form.
class TranslationSettingsForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationSettingsForm)

public:
    explicit TranslationSettingsForm(WorkbenchModel &model, QWidget *parent = nullptr);
    ~TranslationSettingsForm() override;

private:
    WorkbenchModel &m_model;
};
