/*
 * Keeps three dialogs in step with the flags in the window's presentations. refresh() reads the
 * flags, creates a sheet whose flag is on and which is not up yet, and takes down one whose flag
 * is off. A dialog's answer does not close it here: the callback writes the changed flags through
 * change(), and the sheet goes at the next refresh(). The deletion path runs from the warning
 * through warningAnswered() to the deletion sheet.
 */
#include "account/AccountSheetsPresenter.h"

#include "account/AccountDeletionSheet.h"
#include "account/EmailPreferencesSheet.h"
#include "kit/DestructiveConfirmation.h"
#include "kit/WorkbenchButton.h"
#include "shell/AccountDeletionFlow.h"

namespace {

// Takes a sheet off the screen; it is deleted once the events it is handling are done.
template <typename Sheet>
void takeDown(QPointer<Sheet> &sheet)
{
    if (!sheet)
        return;
    // The pointer is cleared before hiding, so a nested refresh() finds no sheet. Disconnecting
    // first also keeps a warning that is taken down from reaching warningAnswered() as if the user
    // had answered.
    Sheet *going = sheet;
    sheet = nullptr;
    going->disconnect();
    going->hide();
    going->deleteLater();
}

} // namespace

AccountSheetsPresenter::AccountSheetsPresenter(QWidget &window, AccountWorkspace &account,
                                               AccountDeletionFlow &deletion, ReadPresentations read,
                                               WritePresentations write)
    : QObject(&window)
    , m_window(window)
    , m_account(account)
    , m_deletion(deletion)
    , m_read(std::move(read))
    , m_write(std::move(write))
{
}

AccountSheetsPresenter::~AccountSheetsPresenter() = default;

EmailPreferencesSheet *AccountSheetsPresenter::emailPreferencesSheet() const
{
    return m_emailSheet;
}

DestructiveConfirmation *AccountSheetsPresenter::deletionWarning() const
{
    return m_warning;
}

AccountDeletionSheet *AccountSheetsPresenter::deletionSheet() const
{
    return m_deletionSheet;
}

void AccountSheetsPresenter::change(const std::function<void(WorkbenchPresentations &)> &edit)
{
    // The edit works on a copy, which is then written back whole, so flags it does not touch keep
    // their values.
    WorkbenchPresentations next = m_read();
    edit(next);
    m_write(next);
}

void AccountSheetsPresenter::refresh()
{
    const WorkbenchPresentations &shown = m_read();

    if (!shown.isEmailPreferencesPresented) {
        takeDown(m_emailSheet);
    } else if (!m_emailSheet) {
        m_emailSheet = new EmailPreferencesSheet(&m_window, m_account, [this] {
            change([](WorkbenchPresentations &p) { p.isEmailPreferencesPresented = false; });
        });
        m_emailSheet->show();
    }

    if (!shown.isAccountDeletionWarningPresented) {
        takeDown(m_warning);
    } else if (!m_warning) {
        m_warning = new DestructiveConfirmation(&m_window, QStringLiteral("Delete your Voxtide account?"),
                                                QStringLiteral("Continue to permanent deletion"));
        m_warning->setObjectName(QStringLiteral("account-deletion-warning"));
        m_warning->setMessage(QStringLiteral("This removes your cloud recordings, subtitles, notes, and translation "
                                             "balance. Local recordings and notes stay on this device."));
        connect(m_warning, &QDialog::finished, this,
                [this](int result) { warningAnswered(result == QDialog::Accepted); });
        m_warning->show();
    }

    if (!shown.isAccountDeletionPresented) {
        takeDown(m_deletionSheet);
    } else if (!m_deletionSheet) {
        // The sheet holds this callback. If the write leads straight to refresh(), the deferred
        // deletion in takeDown() keeps the callback alive for the sheetDismissed() call that
        // follows.
        m_deletionSheet = new AccountDeletionSheet(&m_window, m_deletion, [this] {
            change([](WorkbenchPresentations &p) { p.isAccountDeletionPresented = false; });
            m_deletion.sheetDismissed();
        });
        m_deletionSheet->show();
    }
}

void AccountSheetsPresenter::warningAnswered(bool proceed)
{
    // The flow begins before the flag that brings up its sheet is written, because the sheet draws
    // itself from the flow.
    if (proceed)
        m_deletion.begin();
    // Both flags change in one write: on a yes the warning goes off as the deletion sheet goes on,
    // and on a no the deletion flag is left as it was.
    change([proceed](WorkbenchPresentations &p) {
        p.isAccountDeletionWarningPresented = false;
        if (proceed)
            p.isAccountDeletionPresented = true;
    });
}
