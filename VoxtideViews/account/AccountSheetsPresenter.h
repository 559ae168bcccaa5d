#pragma once

#include "workbench/WorkbenchPresentations.h"

#include <QObject>
#include <QPointer>

#include <functional>

class AccountDeletionFlow;
class AccountDeletionSheet;
class AccountWorkspace;
class DestructiveConfirmation;
class EmailPreferencesSheet;
class QWidget;

// Shows one main window's account sheets as its presentations ask: the e-mail preferences
// sheet, the warning "Delete your Voxtide account?" and, after "Continue to permanent
// deletion", the deletion sheet. Each is made when its presentation starts and goes when it
// ends; closing one ends its presentation.
//
// Main thread only; owned by the window, whose workspace and flow outlive it.
class AccountSheetsPresenter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountSheetsPresenter)

public:
    using ReadPresentations = std::function<const WorkbenchPresentations &()>;
    using WritePresentations = std::function<void(WorkbenchPresentations)>;

    AccountSheetsPresenter(QWidget &window, AccountWorkspace &account, AccountDeletionFlow &deletion,
                           ReadPresentations read, WritePresentations write);
    ~AccountSheetsPresenter() override;

    // Opens and closes the sheets to match the presentations.
    void refresh();

    // Null while not shown.
    [[nodiscard]] EmailPreferencesSheet *emailPreferencesSheet() const;
    [[nodiscard]] DestructiveConfirmation *deletionWarning() const;
    [[nodiscard]] AccountDeletionSheet *deletionSheet() const;

private:
    void change(const std::function<void(WorkbenchPresentations &)> &edit);
    void warningAnswered(bool proceed);

    QWidget &m_window;
    AccountWorkspace &m_account;
    AccountDeletionFlow &m_deletion;
    ReadPresentations m_read;
    WritePresentations m_write;
    QPointer<EmailPreferencesSheet> m_emailSheet;
    QPointer<DestructiveConfirmation> m_warning;
    QPointer<AccountDeletionSheet> m_deletionSheet;
};
