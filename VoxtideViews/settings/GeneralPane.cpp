/*
 * Connects the general settings' controls to the session's preferences and to the desktop's login
 * item. Most controls write a preference straight away and are set again by refresh() when the
 * store reports a change. Launch at login takes a longer path: LoginItemToggleModel deals with the
 * service, its result is stored as the preference, and the switch shows the model's state, not the
 * preference. The service is asked when the pane is shown, when the application becomes active, on
 * a click and on a reset. Resetting goes through a confirmation and then touches preferences,
 * audio sources and login item in that order.
 */
#include "settings/GeneralPane.h"

#include "app/AppSession.h"
#include "app/LoginItemService.h"
#include "kit/ConfirmationDialog.h"
#include "kit/WorkbenchButton.h"
#include "settings/AppPreferences.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsFormMenuPicker.h"
#include "settings/SettingsFormRow.h"
#include "settings/SettingsFormSwitch.h"
#include "settings/SettingsFormText.h"
#include "workbench/WorkbenchModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace {

// Between the login item's message and its button.
constexpr int messageSpacing = 4;

} // namespace

GeneralPane::GeneralPane(AppSession &session, LoginItemService &loginItem, URLOpener openURL, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_loginItemService(loginItem)
    , m_openURL(std::move(openURL))
{
    auto *form = new SettingsForm(this);

    SettingsFormSection *startup = form->addSection();
    SettingsSwitchRow *launchRow = startup->addToggle(QStringLiteral("Launch at login"));
    m_launchAtLogin = &launchRow->toggle();
    m_launchAtLogin->setObjectName(QStringLiteral("launch-at-login"));
    m_launchAtLogin->setAccessibleDescription(
        QStringLiteral("Opens Voxtide in the menu bar, with no window, when you log in"));
    // clicked is emitted for the user's press but not for setChecked(), so refresh() can move the
    // switch without asking the desktop for a change.
    connect(m_launchAtLogin, &QAbstractButton::clicked, this, &GeneralPane::chooseLaunchAtLogin);

    m_loginItemMessageRow = new QWidget;
    auto *messageColumn = new QVBoxLayout(m_loginItemMessageRow);
    messageColumn->setContentsMargins(0, 0, 0, 0);
    messageColumn->setSpacing(messageSpacing);
    m_loginItemMessage = new SettingsFormText(SettingsFormText::Role::note, {}, m_loginItemMessageRow);
    m_loginItemMessage->setObjectName(QStringLiteral("login-item-message"));
    messageColumn->addWidget(m_loginItemMessage);
    m_openLoginItems = new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Open Login Items"),
                                           m_loginItemMessageRow);
    m_openLoginItems->setControlSize(ControlSize::small);
    m_openLoginItems->setAccessibleName(m_openLoginItems->text());
    m_openLoginItems->setAccessibleDescription(QStringLiteral("Opens System Settings at Login Items"));
    connect(m_openLoginItems, &QAbstractButton::clicked, this, [this] {
        // An empty std::function throws when called, so without an opener the button does nothing.
        // The address is asked for at the click, not when the pane is built.
        if (m_openURL)
            m_openURL(m_loginItemService.settingsURL());
    });
    messageColumn->addWidget(m_openLoginItems, 0, Qt::AlignLeft);
    // Message and button share this row, so refresh() shows or hides them together. It starts
    // hidden because there is no message until the login item has been asked.
    m_loginItemMessageRow->hide();
    startup->addRow(m_loginItemMessageRow);

    SettingsSwitchRow *iconRow = startup->addToggle(QStringLiteral("Show menu bar icon"));
    m_menuBarIcon = &iconRow->toggle();
    m_menuBarIcon->setObjectName(QStringLiteral("show-menu-bar-icon"));
    connect(m_menuBarIcon, &QAbstractButton::clicked, this,
            [this](bool on) { m_session.preferences().setShowsMenuBarIcon(on); });
    m_menuBarIconNote = new SettingsFormText(
        SettingsFormText::Role::note,
        QStringLiteral("Always shown while Voxtide launches at login, which opens no window."));
    m_menuBarIconNote->hide();
    startup->addRow(m_menuBarIconNote);

    SettingsFormSection *look = form->addSection();
    m_appearance = new SettingsMenuPicker;
    m_appearance->setObjectName(QStringLiteral("appearance-picker"));
    // The tags are the enum's values; the handler below casts the tag back and refresh() selects
    // by it.
    m_appearance->addOption(QStringLiteral("System"), int(AppearanceChoice::system));
    m_appearance->addOption(QStringLiteral("Light"), int(AppearanceChoice::light));
    m_appearance->addOption(QStringLiteral("Dark"), int(AppearanceChoice::dark));
    connect(m_appearance, &QComboBox::activated, this, [this](int index) {
        m_session.preferences().setAppearance(AppearanceChoice(m_appearance->tagAt(index)));
    });
    look->addLabeledRow(QStringLiteral("Appearance"), m_appearance);
    m_confirmsBeforeStopping = &look->addToggle(QStringLiteral("Confirm before stopping a recording"))->toggle();
    m_confirmsBeforeStopping->setObjectName(QStringLiteral("confirm-before-stopping"));
    connect(m_confirmsBeforeStopping, &QAbstractButton::clicked, this,
            [this](bool on) { m_session.preferences().setConfirmsBeforeStopping(on); });

    SettingsFormSection *reset = form->addSection();
    m_reset = new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Reset all settings…"));
    m_reset->setObjectName(QStringLiteral("reset-all-settings"));
    m_reset->setAccessibleName(m_reset->text());
    m_reset->setAccessibleDescription(QStringLiteral("Returns every setting on this computer to its default"));
    connect(m_reset, &QAbstractButton::clicked, this, &GeneralPane::askToReset);
    auto *resetRow = new QWidget;
    auto *resetLayout = new QHBoxLayout(resetRow);
    resetLayout->setContentsMargins(0, 0, 0, 0);
    resetLayout->addWidget(m_reset);
    resetLayout->addStretch();
    reset->addRow(resetRow);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(form);

    // Connected directly, so refresh() may run in the middle of a setter called from this pane.
    // That can't loop, since refresh() writes no preference.
    connect(&session.preferences(), &AppPreferences::changed, this, &GeneralPane::refresh);
    // The force for this launch has a signal of its own, and refresh() must run for it too,
    // because it decides there whether the icon switch is enabled.
    connect(&session.preferences(), &AppPreferences::forcesMenuBarIconForThisLaunchChanged, this,
            &GeneralPane::refresh);
    // The user may have changed the login item in the system's settings while another application
    // was in front. With the pane as context object, the connection ends when the pane is
    // destroyed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshLoginItem();
    });
    // Shows the preferences at once, but the login item only in its initial state: the service
    // isn't asked before showEvent().
    refresh();
}

GeneralPane::~GeneralPane() = default;

void GeneralPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshLoginItem();
}

// Copies the held state to the controls without asking the desktop, which makes it cheap enough to
// run on every change. Callers that need a new answer from the service update m_loginItem first.
void GeneralPane::refresh()
{
    const AppPreferences &preferences = m_session.preferences();
    m_launchAtLogin->setChecked(m_loginItem.isOn);
    // Without a message the label is emptied as well as hidden, so no old text remains for the
    // next time the row appears.
    m_loginItemMessage->setText(m_loginItem.message.value_or(QString()));
    m_loginItemMessageRow->setVisible(m_loginItem.message.has_value());

    // While the icon is required the switch still shows the preference's value but can't be moved,
    // and the note beneath gives the reason.
    const bool required = preferences.isMenuBarIconRequired();
    m_menuBarIcon->setChecked(preferences.showsMenuBarIcon());
    m_menuBarIcon->setEnabled(!required);
    m_menuBarIconNote->setVisible(required);

    m_appearance->selectTag(int(preferences.appearance()));
    m_confirmsBeforeStopping->setChecked(preferences.confirmsBeforeStopping());
}

// The desktop's state wins over the stored preference. If the user removed the login item outside
// the application, isOn turns false and a stored true is overwritten with false.
void GeneralPane::refreshLoginItem()
{
    m_loginItem.refresh(m_loginItemService);
    AppPreferences &preferences = m_session.preferences();
    // Writes only on a difference, so merely showing the pane or returning to the application
    // doesn't touch the store when both agree.
    if (preferences.launchAtLogin() != m_loginItem.isOn)
        preferences.setLaunchAtLogin(m_loginItem.isOn);
    refresh();
}

void GeneralPane::chooseLaunchAtLogin(bool on)
{
    // apply() runs before the setter, being its argument, so the preference receives what came of
    // the attempt and not what the user asked for. If turning on yields false, false is stored.
    m_session.preferences().setLaunchAtLogin(m_loginItem.apply(on, m_loginItemService));
    // The click has already flipped the switch. This call puts it back to the model's state even
    // where the preference kept its value and no change is reported.
    refresh();
}

void GeneralPane::askToReset()
{
    // One confirmation at a time. The QPointer turns null when the closed dialog is deleted, which
    // lets the next click open a new one.
    if (m_resetConfirmation)
        return;
    m_resetConfirmation = new ConfirmationDialog(
        window(), QStringLiteral("Reset all settings?"),
        QStringLiteral("Every setting on this computer returns to its default, launch at login included. Your "
                       "account, recordings and notes are kept."),
        {{QStringLiteral("Reset"), ConfirmationDialog::Button::Role::destructive},
         {QStringLiteral("Cancel"), ConfirmationDialog::Button::Role::cancel}});
    m_resetConfirmation->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_resetConfirmation, &ConfirmationDialog::buttonChosen, this, [this](int index) {
        // The index follows the order of the button list above: 0 is Reset, 1 is Cancel.
        // Reordering the list means changing this test.
        if (index == 0)
            resetAllSettings();
    });
    m_resetConfirmation->open();
}

void GeneralPane::resetAllSettings()
{
    AppPreferences &preferences = m_session.preferences();
    preferences.resetAll();
    // The recording's audio sources are held by the live model, not just in the preferences, so
    // they are reset separately.
    m_session.model().live().resetAudioSourcesToDefaults();
    // Clearing the preference alone would leave the login item registered with the desktop. The
    // result is stored after resetAll(), so if the item stays on, the preference says so.
    preferences.setLaunchAtLogin(m_loginItem.apply(false, m_loginItemService));
    refresh();
}
