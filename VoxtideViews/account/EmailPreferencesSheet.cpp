/*
 * Builds a sheet with two e-mail switches and redraws it from the workspace's state. A user's flip
 * goes through toggled() to the workspace as one change, and its outcome shows a failure, redraws
 * the sheet or closes it. refresh() sets the switches, texts and visibility together, and runs at
 * construction, on state changes and around a save. The first show starts loading the settings,
 * and an account restriction with an alert closes the sheet.
 */
#include "account/EmailPreferencesSheet.h"

#include "account/EmailPreferencesContent.h"
#include "account/EmailPreferencesCopy.h"
#include "kit/FinishingIndicator.h"
#include "kit/PlainTextLabel.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"
#include "settings/SettingsFormSwitch.h"
#include "workspace/AccountWorkspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace Copy = EmailPreferencesCopy;

EmailPreferencesSheet::EmailPreferencesSheet(QWidget *window, AccountWorkspace &account, CloseAction onClose)
    : LibrarySheet(window, sheetWidth, QStringLiteral("Done"), std::move(onClose))
    , m_account(account)
    , m_notice(new PlainTextLabel)
    , m_address(makeSecondaryText(QString()))
    , m_balanceReminders(new SettingsSwitch)
    , m_promotions(new SettingsSwitch)
{
    addHeading(Copy::title());

    m_notice->setWordWrap(true);
    m_notice->setAccessibleName(QString());
    addContent(m_notice);
    m_address->setFont(textStyleFont(TextStyle::callout));
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    addContent(m_address);

    m_balanceCaptions.append(makeSecondaryText(Copy::balanceRemindersDetail()));
    m_balanceRow = makeToggleRow(m_balanceReminders, Copy::balanceRemindersTitle(), m_balanceCaptions);
    addContent(m_balanceRow);
    // Two blank labels are made up front; refresh() fills them by index, so the row is never
    // rebuilt when the consent text changes.
    m_consentLines = {makeSecondaryText(QString()), makeSecondaryText(QString())};
    m_promotionsRow = makeToggleRow(m_promotions, Copy::promotionsTitle(), m_consentLines);
    addContent(m_promotionsRow);

    addFailureAndButtons();
    // A flip is saved as it is made, so there is nothing to cancel, and the confirm button just
    // dismisses the sheet.
    cancelButton()->hide();
    confirmButton()->setObjectName(QStringLiteral("email-preferences-done"));

    // Toggled, not clicked: a screen reader's toggle action flips the switch without a click.
    // The sheet's own settings of the switches are made with their signals blocked.
    connect(m_balanceReminders, &QAbstractButton::toggled, this,
            [this](bool on) { toggled(EmailPreferencesChange::balanceReminders(on)); });
    connect(m_promotions, &QAbstractButton::toggled, this,
            [this](bool on) { toggled(EmailPreferencesChange::promotions(on)); });
    // Redrawing comes first, then the check for a restriction, which may dismiss the sheet.
    connect(&m_account.state(), &WorkbenchStateArea::changed, this, [this] {
        refresh();
        closeForRestrictionAlert();
    });
    refresh();
}

EmailPreferencesSheet::~EmailPreferencesSheet() = default;

// Lays out the title and captions in a column with the switch at its right. The caller keeps the
// caption list, through which refresh() can later change the consent texts.
QWidget *EmailPreferencesSheet::makeToggleRow(SettingsSwitch *toggle, const QString &title, QList<QLabel *> &captions)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(captionSpacing);
    auto *titleLabel = new PlainTextLabel(title);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    for (QLabel *caption : std::as_const(captions)) {
        caption->setFont(textStyleFont(TextStyle::caption));
        column->addWidget(caption);
    }
    layout->addLayout(column, 1);
    layout->addWidget(toggle, 0, Qt::AlignTop);
    // A button that is not checkable never emits toggled, the signal the saving hangs on.
    toggle->setCheckable(true);
    toggle->setAccessibleName(title);
    return row;
}

void EmailPreferencesSheet::refresh()
{
    const WorkbenchAccountState &state = m_account.state();
    const EmailPreferencesContent content = EmailPreferencesContent::of(state.emailPreferences.get());
    const std::optional<EmailPreferencesChange> &saving = state.emailPreferencesSaving.get();

    // The not-available notice gives way to the failure line that says the same and more.
    const bool showsNotice = content.notice && !(*content.notice == Copy::unavailable() && failure().message);
    m_notice->setText(content.notice.value_or(QString()));
    m_notice->setAccessibleName(m_notice->text());
    m_notice->setVisible(showsNotice);

    // This follows the notice itself, not whether it is visible. With the unavailable notice and a
    // failure message both present, showsNotice and showsSettings are both false, and the failure
    // line stands alone.
    const bool showsSettings = !content.notice;
    m_address->setText(showsSettings ? Copy::addressLine(content.address) : QString());
    m_address->setAccessibleName(m_address->text());
    m_address->setVisible(showsSettings);
    m_balanceRow->setVisible(showsSettings);
    m_promotionsRow->setVisible(showsSettings);
    // Labels without a line are blanked, so no old text stays behind: with one consent line, the
    // first label shows it and the second becomes empty.
    for (qsizetype i = 0; i < m_consentLines.size(); ++i)
        m_consentLines[i]->setText(i < content.consentLines.size() ? content.consentLines[i] : QString());
    m_promotions->setAccessibleDescription(content.consentLines.join(QLatin1Char(' ')));
    m_balanceReminders->setAccessibleDescription(Copy::balanceRemindersDetail());

    {
        // Without the blockers, setChecked() would emit toggled and send a change the user never
        // made. They end with this block, so later flips by the user are heard again.
        const QSignalBlocker balanceBlocker(m_balanceReminders);
        const QSignalBlocker promotionsBlocker(m_promotions);
        m_balanceReminders->setChecked(
            shownEmailPreference(EmailPreferencesChange::Setting::balanceReminders, content, saving));
        m_promotions->setChecked(shownEmailPreference(EmailPreferencesChange::Setting::promotions, content, saving));
    }
    // Both switches wait while either one is saved, so that one change is under way at a time.
    m_balanceReminders->setEnabled(!saving);
    m_promotions->setEnabled(!saving);
    progressIndicator()->setVisible(saving.has_value());
    // The rows' own layouts keep the heights they worked out for the captions they had.
    m_balanceRow->layout()->invalidate();
    m_promotionsRow->layout()->invalidate();
    // Comes last, since the height depends on the texts and visibility set above and on the row
    // layouts just invalidated.
    fitHeight();
}

void EmailPreferencesSheet::showEvent(QShowEvent *event)
{
    LibrarySheet::showEvent(event);
    // A widget can get several show events, for instance when its window is restored, but the
    // settings are loaded once per sheet.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    // A restriction waiting to be alerted closes the sheet at once.
    QTimer::singleShot(0, this, &EmailPreferencesSheet::closeForRestrictionAlert);
    (void)m_account.loadEmailPreferences();
}

void EmailPreferencesSheet::toggled(EmailPreferencesChange change)
{
    // The switches are disabled during a save, but a toggle that still gets here must not start a
    // second change.
    if (m_account.state().emailPreferencesSaving.get()) {
        refresh(); // the switch goes back to where the saved value puts it
        return;
    }
    // The last failure belongs to an earlier change. It goes before the new one starts, and the
    // refresh() below then judges the notice without it.
    clearFailureMessage();
    // With the sheet as context, the outcome is dropped if the sheet is destroyed before the save
    // ends, so the callback never touches a dead sheet.
    QCoro::connect(m_account.changeEmailPreferences(change), this,
                   [this](const EmailPreferencesChangeOutcome &outcome) {
                       switch (outcome.kind) {
                       case EmailPreferencesChangeOutcome::Kind::failed:
                           // The message is set before refresh(), which reads it to decide whether
                           // the notice gives way and then fits the height.
                           showFailure(outcome.message);
                           refresh();
                           return;
                       case EmailPreferencesChangeOutcome::Kind::restricted:
                           dismiss();
                           return;
                       case EmailPreferencesChangeOutcome::Kind::saved:
                       case EmailPreferencesChangeOutcome::Kind::superseded:
                           refresh();
                           return;
                       }
                   });
    // Redraws at once instead of waiting for the outcome, so a save already recorded in the state
    // disables the switches and shows the spinner.
    refresh();
}

void EmailPreferencesSheet::closeForRestrictionAlert()
{
    if (m_account.state().accountRestrictions.get().alert())
        dismiss();
}
