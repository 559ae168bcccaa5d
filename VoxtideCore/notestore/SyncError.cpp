/*
 * Builds the errors that stop a sync run and digs the account restriction out of a caught failure.
 * The factories share one constructor, which fixes the kind with its details and renders the
 * message at once, so what() only has to return stored bytes.
 */
#include "notestore/SyncError.h"

#include "model/APIClientError.h"

SyncError::SyncError(Kind kind, int status, std::optional<AccountRestriction> restriction)
    : m_kind(kind)
    , m_status(status)
    , m_restriction(std::move(restriction))
{
    // Comes after the initialisers because errorDescription() reads the members they set.
    m_what = errorDescription().toUtf8();
}

SyncError SyncError::serverRejected(int status)
{
    return SyncError(Kind::serverRejected, status);
}

SyncError SyncError::accountRestricted(AccountRestriction restriction)
{
    return SyncError(Kind::accountRestricted, 0, std::move(restriction));
}

std::optional<int> SyncError::status() const
{
    // Other kinds keep 0 in m_status, which must not pass for an HTTP status.
    if (m_kind == Kind::serverRejected)
        return m_status;
    return std::nullopt;
}

QString SyncError::errorDescription() const
{
    switch (m_kind) {
    case Kind::serverRejected:
        return QStringLiteral("Sync server rejected the request (HTTP %1).").arg(m_status);
    case Kind::accountRestricted:
        return m_restriction ? m_restriction->reason() : QString();
    case Kind::invalidResponse:
        return QStringLiteral("Sync server returned an invalid response.");
    case Kind::alreadyRunning:
        return QStringLiteral("A note sync is already running.");
    case Kind::cursorDidNotAdvance:
        return QStringLiteral("Sync server returned a page without advancing its cursor.");
    case Kind::accountChanged:
        return QStringLiteral("The signed-in account changed while notes were syncing.");
    }
    return {};
}

std::optional<AccountRestriction> accountRestriction(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it lets the catch clauses
        // choose by type, and unrelated types end in nullopt.
        std::rethrow_exception(error);
    } catch (const AccountRestriction &restriction) {
        return restriction;
    } catch (const APIClientError &apiError) {
        return apiError.accountRestriction();
    } catch (const SyncError &syncError) {
        return syncError.restriction();
    } catch (...) {
    }
    return std::nullopt;
}
