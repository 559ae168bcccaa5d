/*
 * Puts the translation pickers as rows into the single section of a settings form and locks that
 * section while a recording runs. The pickers keep their own values current, so the pane itself
 * follows only the session's recording state.
 */
#include "settings/TranslationPane.h"

#include "settings/SettingsForm.h"
#include "settings/TranslationSettingsPickers.h"
#include "workbench/WorkbenchModel.h"

#include <QVBoxLayout>

TranslationPane::TranslationPane(WorkbenchModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_form(new SettingsForm(this))
    , m_section(m_form->addSection())
    , m_pickers(new TranslationSettingsPickers(model, *m_section))
{
    for (QWidget *view : m_pickers->views())
        m_section->addRow(view);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_form);

    connect(&model.live().session(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    refresh();
}

TranslationPane::~TranslationPane() = default;

void TranslationPane::refresh()
{
    const bool recording = m_model.live().session().isRecording.get();
    m_section->setNote(recording ? QStringLiteral("Stop recording to change the languages.")
                                 : QStringLiteral("New recordings start with these. The toolbar's language button "
                                                  "changes the same settings."));
    // Disabling a widget disables its children too, so this one call locks all the picker rows in
    // the section.
    m_section->setEnabled(!recording);
}
