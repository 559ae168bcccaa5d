#pragma once

#include <QString>
#include <optional>

// An account-wide refusal: the back end has suspended or banned the account, or
// signed it out everywhere. Recognised in any refusal the client receives.
struct AccountRestriction
{
    enum class Kind {
        suspended,
        banned,
        signedOut,
    };

    Kind kind = Kind::signedOut;
    QString reason; // never empty

    // Reads the refusal body ({"error", "message"}); nil for every other answer.
    [[nodiscard]] static std::optional<AccountRestriction> fromResponse(int httpStatus, const QString &bodyText);

    [[nodiscard]] static QString shortSentence(Kind kind);
    [[nodiscard]] QString errorDescription() const { return reason; }

    friend bool operator==(const AccountRestriction &, const AccountRestriction &) = default;
};
