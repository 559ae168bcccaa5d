#pragma once

#include <QList>
#include <QObject>
#include "foundation/RefreshScheduler.h"

#include <QPointer>

class AppPreferences;
class QWidget;
class SettingsFormText;
class SettingsMenuPicker;
class SettingsSwitch;
class WorkbenchModel;

// The controls with which the user chooses the languages and the subject glossary of new
// recordings and switches AI-enhanced translation on or off, as five views in order: the
// "Source language" picker, the "Subject glossary" picker, the glossary line (only while
// the model holds the glossary catalogue), the "Target language" picker, and the "AI-
// enhanced translation" toggle with its explanation. The settings pane lays them out as
// the rows of a card, the toolbar's languages popover as a column.
//
// Every choice goes to the model (the capture settings, which the model saves) or to the
// preferences at once; the views follow the model's capture and insights areas and the
// preferences, once per event-loop turn however many changes arrive.
//
// Main thread only; the model outlives the pickers.
class TranslationSettingsPickers final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TranslationSettingsPickers)

public:
    // The views are children of `host`, which lays them out; the pickers are its child.
    TranslationSettingsPickers(WorkbenchModel &model, QWidget &host);
    ~TranslationSettingsPickers() override;

    // In their order.
    [[nodiscard]] QList<QWidget *> views() const { return m_views; }

    [[nodiscard]] SettingsMenuPicker &sourcePicker() const { return *m_source; }
    [[nodiscard]] SettingsMenuPicker &subjectPicker() const { return *m_subject; }
    [[nodiscard]] SettingsFormText &glossaryLine() const { return *m_glossaryLine; }
    [[nodiscard]] SettingsMenuPicker &targetPicker() const { return *m_target; }
    [[nodiscard]] SettingsSwitch &enhancedTranslationToggle() const { return *m_enhanced; }

private:
    void refresh();
    void followPreferences();
    void refillTargets();

    void chooseSource(int index);
    void chooseSubject(int index);
    void chooseTarget(int index);
    void chooseEnhancedTranslation(bool on);

    WorkbenchModel &m_model;
    SettingsMenuPicker *m_source;
    SettingsMenuPicker *m_subject;
    SettingsFormText *m_glossaryLine;
    SettingsMenuPicker *m_target;
    SettingsSwitch *m_enhanced;
    QList<QWidget *> m_views;
    QPointer<AppPreferences> m_followedPreferences;
    // Coalesces the changes the view follows into one refresh per turn of the event loop.
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};
