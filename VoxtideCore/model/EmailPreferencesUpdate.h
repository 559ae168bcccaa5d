#pragma once

#include "foundation/RawEnum.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The platform a preference change comes from; this application sends macos.
enum class EmailPreferenceSource {
    macos,
    ios,
};

template <>
struct RawValues<EmailPreferenceSource>
{
    using E = EmailPreferenceSource;
    static constexpr std::array values{
        std::pair{E::macos, std::string_view{"macos"}},
        std::pair{E::ios, std::string_view{"ios"}},
    };
};

// One switch the user flipped, with its new value.
struct EmailPreferencesChange
{
    enum class Setting {
        balanceReminders,
        promotions,
    };

    Setting setting = Setting::promotions;
    bool value = false;

    [[nodiscard]] static EmailPreferencesChange balanceReminders(bool on) { return {Setting::balanceReminders, on}; }
    [[nodiscard]] static EmailPreferencesChange promotions(bool on) { return {Setting::promotions, on}; }

    friend bool operator==(const EmailPreferencesChange &, const EmailPreferencesChange &) = default;
};

// The body of a change request. Unset members are left out, never sent as null.
struct EmailPreferencesUpdate
{
    std::optional<bool> balanceReminders;
    std::optional<bool> promotions;
    EmailPreferenceSource source = EmailPreferenceSource::macos;
    std::optional<QString> wording; // the consent version the user agreed to

    // Carries the consent version only when news and offers are switched on:
    // that is the one change that needs consent.
    [[nodiscard]] static EmailPreferencesUpdate forChange(EmailPreferencesChange change, EmailPreferenceSource source);

    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const EmailPreferencesUpdate &, const EmailPreferencesUpdate &) = default;
};
