#pragma once

#include "model/AccountRestriction.h"

#include <QWidget>

class RedPopupCard;
class WorkbenchButton;

// The card that tells the user the account was suspended, banned or signed out
// everywhere: the kind's title, the server's reason (selectable, shown as plain text),
// the kind's explanation and one red "OK" button, which Return also presses. What OK
// does (take the alert, sign out for a ban or a revocation) is the host's.
// Main thread only.
class AccountRestrictionCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountRestrictionCard)

public:
    explicit AccountRestrictionCard(const AccountRestriction &restriction, QWidget *parent = nullptr);

    [[nodiscard]] const AccountRestriction &restriction() const { return m_restriction; }
    [[nodiscard]] RedPopupCard *card() const { return m_card; }
    [[nodiscard]] WorkbenchButton *okButton() const { return m_ok; }

Q_SIGNALS:
    void okRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    AccountRestriction m_restriction;
    RedPopupCard *m_card = nullptr;
    WorkbenchButton *m_ok = nullptr;
};
