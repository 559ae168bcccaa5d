#pragma once

#include "model/AccountRestriction.h"

#include <QObject>

#include <optional>

class AccountRestrictionCard;
class RedPopupSheet;
class QWidget;

// Shows the pending account restriction as its card in a sheet that only the card's
// "OK" closes. The host hands it the restriction to show, or none while nothing is
// pending or while something else modal is up, and acts on `okRequested`.
// Main thread only.
class AccountRestrictionSheet final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountRestrictionSheet)

public:
    explicit AccountRestrictionSheet(QWidget &window, QObject *parent = nullptr);

    void setRestriction(const std::optional<AccountRestriction> &restriction);

    [[nodiscard]] bool isPresented() const;
    [[nodiscard]] AccountRestrictionCard *card() const;
    [[nodiscard]] RedPopupSheet &sheet() const { return *m_sheet; }

Q_SIGNALS:
    // "OK", or the sheet going away by the system's doing.
    void okRequested();

private:
    RedPopupSheet *m_sheet;
};
