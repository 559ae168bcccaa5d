#pragma once

#include "foundation/RawEnum.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The checks the e-mail sign-in applies to what the user typed before any server call.
// Pure functions, any thread.
//
// A "character" here is what the user sees as one (a grapheme cluster: a letter with its
// combining marks counts once), and white space is the Unicode White_Space property
// (QChar::isSpace, which covers it exactly).

// The rules a new or reset password must meet, in the order the checklist shows them.
enum class PasswordRule {
    length, // at least 12 characters
    upper,  // a character from "A" to "Z"
    lower,  // a character from "a" to "z"
    number, // a character from "0" to "9"
    symbol, // one of the 33 characters of the symbol set (the space among them)
};

template <>
struct RawValues<PasswordRule>
{
    static constexpr std::array values{
        std::pair{PasswordRule::length, std::string_view{"length"}},
        std::pair{PasswordRule::upper, std::string_view{"upper"}},
        std::pair{PasswordRule::lower, std::string_view{"lower"}},
        std::pair{PasswordRule::number, std::string_view{"number"}},
        std::pair{PasswordRule::symbol, std::string_view{"symbol"}},
    };
};

// Which rules a password meets.
class PasswordRuleResults
{
public:
    [[nodiscard]] bool operator[](PasswordRule rule) const { return m_met[std::size_t(rule)]; }
    void set(PasswordRule rule, bool met) { m_met[std::size_t(rule)] = met; }
    [[nodiscard]] bool allMet() const;

    friend bool operator==(const PasswordRuleResults &, const PasswordRuleResults &) = default;

private:
    std::array<bool, RawValues<PasswordRule>::values.size()> m_met{};
};

namespace EmailSignInFieldRules {

// The number of user-perceived characters.
[[nodiscard]] qsizetype characterCount(QStringView text);

// The 33 symbols, in the order the program lists them; built once per process.
[[nodiscard]] const QString &symbolSet();

// Checked on every redraw of the checklist, so once per rule and no more.
[[nodiscard]] PasswordRuleResults results(QStringView password);

// Every rule met, and neither the first nor the last character is white space.
[[nodiscard]] bool isAcceptablePassword(QStringView password);
// The message for a password that is not acceptable.
[[nodiscard]] QString passwordProblem(QStringView password);

// One "@" between a non-empty local part and a dotted domain, no white space anywhere
// (white space around the address is trimmed first).
[[nodiscard]] bool isValidEmail(QStringView email);

// The input filter of the code entry: the first six characters of `typed` that are a
// single digit "0"–"9" each. A digit carrying a combining mark is one character and no
// digit, so it is dropped whole. Never fails; no digits give the empty text.
[[nodiscard]] QString sanitizedCode(QStringView typed);

// The typed code without its white space, when that is exactly six digits "0"–"9".
[[nodiscard]] std::optional<QString> normalizedCode(QStringView code);

// The name trimmed of white space, when that is 1 to 50 characters long.
[[nodiscard]] std::optional<QString> normalizedName(QStringView name);

} // namespace EmailSignInFieldRules
