#pragma once

#include "kit/WorkbenchSheet.h"

#include <functional>

class AccountDeletionFlow;
class QLabel;
class QLineEdit;
class WorkbenchButton;

// The sheet that deletes the account for good: the warning triangle with "Delete account
// permanently" and "This cannot be undone.", a close button, what goes and what stays, the
// field in which the user types DELETE, the last failure in the danger colour, and "Cancel"
// with "Permanently delete" (Return) in the destructive red. The button runs only while the
// field holds exactly DELETE and no deletion runs; meanwhile it shows a spinner and
// "Deleting…". 440 wide.
//
// It shows its window's AccountDeletionFlow and hands it the user's typing and the submit;
// Cancel, the close button and Escape hand the dismissal to the presenter.
//
// Main thread only; the flow must outlive it.
class AccountDeletionSheet final : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountDeletionSheet)

public:
    static constexpr int sheetWidth = 440;
    static constexpr int padding = 24;
    static constexpr int spacing = 16;
    static constexpr int headerSpacing = 12;
    static constexpr int titleSpacing = 4;

    using CloseAction = std::function<void()>;

    AccountDeletionSheet(QWidget *window, AccountDeletionFlow &flow, CloseAction onClose);
    ~AccountDeletionSheet() override;

    // Sets every child from the flow.
    void refresh();

    [[nodiscard]] QLineEdit *confirmationField() const { return m_field; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] WorkbenchButton *submitButton() const { return m_submit; }
    [[nodiscard]] WorkbenchButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] WorkbenchButton *closeButton() const { return m_close; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyColors();

    AccountDeletionFlow &m_flow;
    CloseAction m_onClose;
    bool m_dismissing = false;
    QLabel *m_undone;
    QLabel *m_warning;
    QLabel *m_error;
    QLineEdit *m_field;
    WorkbenchButton *m_close;
    WorkbenchButton *m_cancel;
    WorkbenchButton *m_submit;
    std::optional<QString> m_lastAnnounced;
};
