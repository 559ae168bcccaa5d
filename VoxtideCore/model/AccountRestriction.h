#pragma once

#include "foundation/RawEnum.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <exception>
#include <optional>

// An account-wide refusal: the back end has suspended or banned the account, or
// signed it out everywhere. The same value stands for the refusal wherever it is met
// (REST answers, sign-in endpoints, token refresh, note sync), and it is thrown as an
// error by the code that meets it.
//
// The fields are private so that the reason can never be blank and what() never
// disagrees with it.
class AccountRestriction final : public std::exception
{
public:
    enum class Kind {
        suspended,
        banned,
        signedOut,
    };

    // The error body of a refusal. Both members are optional strings; a member of
    // another type makes the whole body unreadable, as strict decoding does.
    struct RefusalBody
    {
        std::optional<QString> error;
        std::optional<QString> message;

        [[nodiscard]] static std::optional<RefusalBody> fromBytes(const QByteArray &bytes);
    };

    // The reason is trimmed; a blank one, or the server's standard wording for the
    // kind, becomes the kind's standard reason.
    AccountRestriction(Kind kind, std::optional<QString> reason);
    [[nodiscard]] static AccountRestriction make(Kind kind, std::optional<QString> reason = std::nullopt);

    // The recognisers below answer with no restriction for anything they do not
    // recognise, and never throw.

    // 401 "session_revoked", 423 "account_suspended" / "account_banned"; codes match exactly.
    [[nodiscard]] static std::optional<AccountRestriction> fromResponse(int httpStatus, const QByteArray &body);
    [[nodiscard]] static std::optional<AccountRestriction> fromResponse(int httpStatus, const QString &bodyText);
    // The account's standing as the server reports it: only "account_suspended" and
    // "account_banned" restrict.
    [[nodiscard]] static std::optional<AccountRestriction> fromCode(const std::optional<QString> &code,
                                                                    const std::optional<QString> &message);

    [[nodiscard]] static QString title(Kind kind);
    [[nodiscard]] static bool signsOut(Kind kind);
    [[nodiscard]] static QString explanation(Kind kind);
    [[nodiscard]] static QString standardReason(Kind kind);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &reason() const { return m_reason; }

    // Kind raw value, a line feed, then the reason: a new reason is a new card.
    [[nodiscard]] QString id() const;
    // "Account suspended: This account is suspended." for status lines, banners and menus.
    [[nodiscard]] QString titleAndReason() const;
    [[nodiscard]] const QString &errorDescription() const { return m_reason; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const AccountRestriction &a, const AccountRestriction &b)
    {
        return a.m_kind == b.m_kind && a.m_reason == b.m_reason;
    }

private:
    Kind m_kind;
    QString m_reason;
    QByteArray m_what;
};

template <>
struct RawValues<AccountRestriction::Kind>
{
    static constexpr std::array values{
        std::pair{AccountRestriction::Kind::suspended, std::string_view{"suspended"}},
        std::pair{AccountRestriction::Kind::banned, std::string_view{"banned"}},
        std::pair{AccountRestriction::Kind::signedOut, std::string_view{"signedOut"}},
    };
};

[[nodiscard]] inline size_t qHash(const AccountRestriction &restriction, size_t seed = 0) noexcept
{
    return qHashMulti(seed, rawValue(restriction.kind()), restriction.reason());
}
