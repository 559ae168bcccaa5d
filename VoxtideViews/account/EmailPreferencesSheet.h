#pragma once

#include "library/LibrarySheet.h"
#include "model/EmailPreferencesUpdate.h"

class AccountWorkspace;
class QLabel;
class SettingsSwitch;

// The sheet in which a signed-in student sees where the account's mail goes and turns
// balance reminders and news and offers on or off: "Email preferences", then the address
// with the two switches (the consent lines under news and offers), or the notice that says
// why there is nothing to change; the failure of the last change; and "Done" (Return),
// with a small spinner beside it while a change is saved. 440 wide.
//
// It reads the account's settings as it opens and follows the workspace's state; each
// switch saves one change, and while one is saved both switches wait. A refusal that
// carries an account restriction, now or at any time while it is up, closes it, so that the
// restriction's alert can be seen.
//
// Main thread only; the workspace must outlive it.
class EmailPreferencesSheet final : public LibrarySheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailPreferencesSheet)

public:
    static constexpr int sheetWidth = 440;
    static constexpr int captionSpacing = 4;

    EmailPreferencesSheet(QWidget *window, AccountWorkspace &account, CloseAction onClose);
    ~EmailPreferencesSheet() override;

    // Sets every child from the workspace's state.
    void refresh();

    [[nodiscard]] QLabel *noticeLabel() const { return m_notice; }
    [[nodiscard]] QLabel *addressLabel() const { return m_address; }
    [[nodiscard]] SettingsSwitch *balanceRemindersSwitch() const { return m_balanceReminders; }
    [[nodiscard]] SettingsSwitch *promotionsSwitch() const { return m_promotions; }

protected:
    [[nodiscard]] bool canConfirm() const override { return true; }
    void startConfirm() override { dismiss(); }
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeToggleRow(SettingsSwitch *toggle, const QString &title, QList<QLabel *> &captions);
    void toggled(EmailPreferencesChange change);
    void closeForRestrictionAlert();

    AccountWorkspace &m_account;
    bool m_loadStarted = false;
    QLabel *m_notice;
    QLabel *m_address;
    QWidget *m_balanceRow;
    QWidget *m_promotionsRow;
    SettingsSwitch *m_balanceReminders;
    SettingsSwitch *m_promotions;
    QList<QLabel *> m_balanceCaptions;
    QList<QLabel *> m_consentLines;
};
