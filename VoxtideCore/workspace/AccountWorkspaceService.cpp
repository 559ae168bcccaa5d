// The signed-in account's own settings with the service: its e-mail settings, read and saved
// one change at a time so that an answer which arrives after a newer change, or after an
// account switch, changes nothing; and the account's deletion.

#include "account/EmailPreferencesFailure.h"
#include "model/APIClientError.h"
#include "notestore/SyncError.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/ErrorClassifiers.h"

namespace {

using Outcome = EmailPreferencesChangeOutcome;

// Settings the screen cannot act on are kept as none.
std::optional<EmailPreferences> shownSettings(const std::optional<EmailPreferences> &answer)
{
    if (answer && answer->available)
        return answer;
    return std::nullopt;
}

// Any setting other than balanceReminders reads as promotions, so a third setting would need a
// case of its own here.
bool valueOf(const EmailPreferences &settings, EmailPreferencesChange::Setting setting)
{
    return setting == EmailPreferencesChange::Setting::balanceReminders ? settings.balanceReminders
                                                                        : settings.promotions;
}

} // namespace

QCoro::Task<void> AccountWorkspace::loadEmailPreferences()
{
    if (!hasAPICredentials()) {
        m_state.emailPreferences.set(std::nullopt);
        co_return;
    }
    const ResumeGuard guard = this->guard(this);
    const EmailPreferencesRead read = co_await readEmailPreferences();
    // A restriction has already cleared the settings inside the read. A cancelled or dropped read
    // leaves what is shown, since it says nothing about the account's settings.
    if (guard.alive() && read.kind == EmailPreferencesRead::Kind::failed)
        m_state.emailPreferences.set(std::nullopt);
}

QCoro::Task<AccountWorkspace::EmailPreferencesRead> AccountWorkspace::readEmailPreferences()
{
    using Read = EmailPreferencesRead;
    const ResumeGuard guard = this->guard(this);
    // Both counters are taken before the request goes out. On return, a different epoch means
    // another account, and a different count means a change moved on meanwhile, so the answer may
    // be out of date.
    const qint64 epoch = m_accountEpoch;
    const qint64 count = m_emailPreferencesChangeCount;
    const SessionAPIClient client = m_apiClient;
    std::exception_ptr error;
    std::optional<EmailPreferences> answer;
    try {
        answer = co_await client.fetchEmailPreferences();
    } catch (...) {
        error = std::current_exception();
    }
    if (!guard.alive())
        co_return Read{};
    if (!error) {
        if (m_accountEpoch != epoch || !hasAPICredentials() || m_emailPreferencesChangeCount != count)
            co_return Read{};
        m_state.emailPreferences.set(shownSettings(answer));
        co_return Read{Read::Kind::answered, m_state.emailPreferences.get()};
    }
    if (m_accountEpoch != epoch || !hasAPICredentials())
        co_return Read{};
    // The restriction comes before the count check because it concerns the account whatever change
    // was made meanwhile, whereas an ordinary failure of an outdated read is dropped.
    if (const std::optional<AccountRestriction> restriction = accountRestriction(error)) {
        (void)recordRestriction(*restriction);
        m_state.emailPreferences.set(std::nullopt);
        co_return Read{Read::Kind::restricted, std::nullopt};
    }
    if (m_emailPreferencesChangeCount != count)
        co_return Read{};
    co_return Read{isCancellationError(error) ? Read::Kind::cancelled : Read::Kind::failed, std::nullopt};
}

QCoro::Task<EmailPreferencesChangeOutcome> AccountWorkspace::changeEmailPreferences(EmailPreferencesChange change)
{
    // One change runs at a time, and only on settings already shown; otherwise nothing is sent.
    if (!hasAPICredentials() || !m_state.emailPreferences.get() || m_state.emailPreferencesSaving.get())
        co_return Outcome::of(Outcome::Kind::superseded);
    const ResumeGuard guard = this->guard(this);
    const qint64 epoch = m_accountEpoch;
    // The new count makes reads already under way drop their answers, and the same number names
    // this change. From count 4 the ticket is 5; the answer raises the count to 6 and finishing to
    // 7, while the ticket stays 5.
    const qint64 ticket = ++m_emailPreferencesChangeCount;
    m_emailPreferencesSavingTicket = ticket;
    m_state.emailPreferencesSaving.set(change);

    const SessionAPIClient client = m_apiClient;
    std::exception_ptr error;
    std::optional<EmailPreferences> answer;
    try {
        answer = co_await client.updateEmailPreferences(EmailPreferencesUpdate::forChange(change, EmailPreferenceSource::macos));
    } catch (...) {
        // Kept for later because a handler cannot contain co_await, and deciding on the error may
        // need another read.
        error = std::current_exception();
    }
    if (!guard.alive())
        co_return Outcome::of(Outcome::Kind::superseded);

    const Outcome outcome = co_await decideEmailPreferencesChange(change, epoch, ticket, answer, error);
    if (guard.alive())
        finishEmailPreferencesChange(ticket, epoch);
    co_return outcome;
}

// Arguments come by value because the coroutine may suspend for the reread, and its frame must own
// them until it resumes.
QCoro::Task<EmailPreferencesChangeOutcome>
AccountWorkspace::decideEmailPreferencesChange(EmailPreferencesChange change, qint64 epoch, qint64 ticket,
                                               std::optional<EmailPreferences> answer, std::exception_ptr error)
{
    using Read = EmailPreferencesRead;
    if (m_accountEpoch != epoch || !hasAPICredentials() || !m_state.emailPreferencesSaving.get()
        || m_emailPreferencesSavingTicket != ticket)
        co_return Outcome::of(Outcome::Kind::superseded);
    // Reads begun while the save was pending hold the old count and are dropped. This has to
    // precede the reread below, which takes the count afresh and would otherwise be dropped too.
    ++m_emailPreferencesChangeCount;
    if (!error) {
        m_state.emailPreferences.set(shownSettings(answer));
        co_return Outcome::of(Outcome::Kind::saved);
    }
    if (const std::optional<AccountRestriction> restriction = accountRestriction(error)) {
        (void)recordRestriction(*restriction);
        co_return Outcome::of(Outcome::Kind::restricted);
    }
    if (isCancellationError(error))
        co_return Outcome::of(Outcome::Kind::superseded);

    const EmailPreferencesFailure failure = EmailPreferencesFailure::fromException(error);
    if (!failure.rereads)
        co_return Outcome::failed(failure.message);
    const ResumeGuard guard = this->guard(this);
    // The error alone does not settle whether the change took hold, so the settings are read back.
    // If promotions was to become true and the reread shows true, the outcome is saved despite the
    // error; if false, it is failed.
    const EmailPreferencesRead reread = co_await readEmailPreferences();
    if (!guard.alive())
        co_return Outcome::of(Outcome::Kind::superseded);
    switch (reread.kind) {
    case Read::Kind::answered:
        if (reread.settings)
            co_return valueOf(*reread.settings, change.setting) == change.value ? Outcome::of(Outcome::Kind::saved)
                                                                                 : Outcome::failed(failure.message);
        // The account has no settings at all now: there is nothing left to report.
        if (isNotFoundError(error))
            co_return Outcome::of(Outcome::Kind::superseded);
        co_return Outcome::failed(failure.message);
    case Read::Kind::restricted:
        co_return Outcome::of(Outcome::Kind::restricted);
    case Read::Kind::failed:
    case Read::Kind::cancelled:
        co_return Outcome::failed(failure.message);
    case Read::Kind::dropped:
        break;
    }
    co_return Outcome::of(Outcome::Kind::superseded);
}

void AccountWorkspace::finishEmailPreferencesChange(qint64 ticket, qint64 epoch)
{
    // Another change may own the saving state by now, or it may have been cleared; only the holder
    // of the ticket ends it.
    if (!m_state.emailPreferencesSaving.get() || m_emailPreferencesSavingTicket != ticket)
        return;
    m_state.emailPreferencesSaving.set(std::nullopt);
    // Drops reads that started between the answer and this point. After an account switch the
    // count is left alone, so the new account's reads are not disturbed.
    if (m_accountEpoch == epoch)
        ++m_emailPreferencesChangeCount;
}

// Without credentials it throws a 401 before any request goes out. A failed request is not caught
// here, so the exception reaches the awaiting caller.
QCoro::Task<void> AccountWorkspace::deleteAccount()
{
    if (!hasAPICredentials())
        throw APIClientError::httpStatus(401, QStringLiteral("Sign in to delete your account"));
    const SessionAPIClient client = m_apiClient;
    co_await client.deleteAccount();
}
