#pragma once

#include "model/AccountRestriction.h"

#include <optional>

// Decides when an account restriction is announced. The workbench model owns one and
// records every restriction it meets; the main window shows the pending alert. This
// value never signs anybody out itself: acknowledging the alert does, when
// alertSignsOut says so.
class AccountRestrictionState final
{
public:
    // Always the latest restriction. Returns whether it became a new alert: a
    // restriction equal to the one last alerted is not announced again, while a new
    // one replaces a pending alert.
    bool record(const AccountRestriction &restriction);
    // The pending alert, cleared; the restriction stays known so that meeting it
    // again raises no second alert.
    [[nodiscard]] std::optional<AccountRestriction> takeAlert();
    // The account's standing shows no restriction. A pending ban or revocation still
    // has to be acknowledged; a pending suspension no longer applies.
    void clear();
    // Another account, or none, is signed in. A pending ban or revocation card is
    // kept so the user learns why they were signed out, but acknowledging it must
    // not sign the new account out.
    void resetForAccountChange();

    // The restriction most recently met: what the rest of the app consults.
    [[nodiscard]] const std::optional<AccountRestriction> &current() const { return m_current; }
    // The restriction waiting to be shown.
    [[nodiscard]] const std::optional<AccountRestriction> &alert() const { return m_alert; }
    // Acknowledging the pending alert signs the user out.
    [[nodiscard]] bool alertSignsOut() const { return m_alertSignsOut; }
    [[nodiscard]] const std::optional<AccountRestriction> &lastAlerted() const { return m_lastAlerted; }

    friend bool operator==(const AccountRestrictionState &, const AccountRestrictionState &) = default;

private:
    std::optional<AccountRestriction> m_current;
    std::optional<AccountRestriction> m_alert;
    bool m_alertSignsOut = false;
    std::optional<AccountRestriction> m_lastAlerted;
};
