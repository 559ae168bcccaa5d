/*
 * Keeps the latest restriction apart from the alert waiting to be shown, and remembers the last
 * alerted one so that repeats stay quiet.
 */
#include "auth/AccountRestrictionState.h"

#include <utility>

namespace {

bool survivesWithoutStanding(const std::optional<AccountRestriction> &alert)
{
    return alert && AccountRestriction::signsOut(alert->kind());
}

} // namespace

bool AccountRestrictionState::record(const AccountRestriction &restriction)
{
    m_current = restriction;
    if (m_lastAlerted == restriction)
        return false;
    m_lastAlerted = restriction;
    m_alert = restriction;
    m_alertSignsOut = AccountRestriction::signsOut(restriction.kind());
    return true;
}

std::optional<AccountRestriction> AccountRestrictionState::takeAlert()
{
    std::optional<AccountRestriction> alert = std::exchange(m_alert, std::nullopt);
    m_alertSignsOut = false;
    return alert;
}

void AccountRestrictionState::clear()
{
    m_current.reset();
    // Forgetting this lets the same restriction be announced again if it returns.
    m_lastAlerted.reset();
    if (!survivesWithoutStanding(m_alert)) {
        m_alert.reset();
        m_alertSignsOut = false;
    }
}

void AccountRestrictionState::resetForAccountChange()
{
    std::optional<AccountRestriction> kept;
    if (survivesWithoutStanding(m_alert))
        kept = m_alert;
    *this = AccountRestrictionState();
    // The fresh state leaves m_alertSignsOut false, so only the card itself survives; with none
    // kept, the next restriction recorded is announced.
    m_alert = kept;
    m_lastAlerted = kept;
}
