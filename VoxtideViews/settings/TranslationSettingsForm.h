#pragma once

#include <QWidget>

class TranslationSettingsPickers;
class WorkbenchModel;

// The languages, the subject glossary and AI-enhanced translation of new recordings, as
// the toolbar's languages popover shows them: the pickers in a column, 15 apart. Every
// choice goes straight to the model. The popover adds its margins and width, and
// disables the form while a recording runs.
//
// Main thread only; the model outlives the form.
class TranslationSettingsForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationSettingsForm)

public:
    explicit TranslationSettingsForm(WorkbenchModel &model, QWidget *parent = nullptr);
    ~TranslationSettingsForm() override;

    [[nodiscard]] TranslationSettingsPickers &pickers() const { return *m_pickers; }

    static constexpr int spacing = 15;

private:
    TranslationSettingsPickers *m_pickers;
};
