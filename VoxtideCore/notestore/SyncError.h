#pragma once

#include "model/AccountRestriction.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// Why a note sync run stopped.
class SyncError final : public std::exception
{
public:
    enum class Kind {
        serverRejected,      // the pull was refused with an HTTP status
        accountRestricted,   // the account is suspended, banned or signed out everywhere
        invalidResponse,     // the server's answer does not fit the request
        alreadyRunning,      // another run is under way
        cursorDidNotAdvance, // a page with changes repeated the cursor it was asked for
        accountChanged,      // the access token changed during the run
    };

    [[nodiscard]] static SyncError serverRejected(int status);
    [[nodiscard]] static SyncError accountRestricted(AccountRestriction restriction);
    [[nodiscard]] static SyncError invalidResponse() { return SyncError(Kind::invalidResponse); }
    [[nodiscard]] static SyncError alreadyRunning() { return SyncError(Kind::alreadyRunning); }
    [[nodiscard]] static SyncError cursorDidNotAdvance() { return SyncError(Kind::cursorDidNotAdvance); }
    [[nodiscard]] static SyncError accountChanged() { return SyncError(Kind::accountChanged); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] std::optional<int> status() const;
    [[nodiscard]] const std::optional<AccountRestriction> &restriction() const { return m_restriction; }

    // What the user sees; never empty.
    [[nodiscard]] QString errorDescription() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const SyncError &a, const SyncError &b)
    {
        return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_restriction == b.m_restriction;
    }

private:
    explicit SyncError(Kind kind, int status = 0, std::optional<AccountRestriction> restriction = std::nullopt);

    Kind m_kind;
    int m_status;
    std::optional<AccountRestriction> m_restriction;
    QByteArray m_what;
};

// The account restriction a failure carries: a restriction thrown as such, an APIClientError
// of the HTTP-status case, or a SyncError of the account-restricted case. It lives beside
// SyncError because it has to know every error that carries a refusal; this is the one
// place that decides what counts as a restriction.
[[nodiscard]] std::optional<AccountRestriction> accountRestriction(const std::exception_ptr &error);
