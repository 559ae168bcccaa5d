#pragma once

#include "foundation/RefreshScheduler.h"

#include <QWidget>

class SettingsForm;
class SettingsFormSection;
class TranslationSettingsPickers;
class WorkbenchModel;

// The Translation tab of the settings window: a settings form with one section, without
// a heading, whose card holds the translation pickers and whose note tells how the
// choices apply. While a recording runs the whole section is disabled and the note says
// to stop recording first.
//
// Main thread only; the model outlives the pane.
class TranslationPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationPane)

public:
    explicit TranslationPane(WorkbenchModel &model, QWidget *parent = nullptr);
    ~TranslationPane() override;

    [[nodiscard]] SettingsFormSection &section() const { return *m_section; }
    [[nodiscard]] TranslationSettingsPickers &pickers() const { return *m_pickers; }

private:
    void refresh();

    WorkbenchModel &m_model;
    SettingsForm *m_form;
    SettingsFormSection *m_section;
    TranslationSettingsPickers *m_pickers;
    // Coalesces the changes the view follows into one refresh per turn of the event loop.
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
