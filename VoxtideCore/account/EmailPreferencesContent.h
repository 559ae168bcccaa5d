#pragma once

#include "model/EmailPreferences.h"
#include "model/EmailPreferencesUpdate.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the e-mail preferences sheet shows for the settings it has: a notice, when there is
// nothing the user can change (none loaded, not available, an incomplete sender, an address
// mail cannot go to), else the address with the two switches and the consent lines.
//
// Plain value; any thread.
struct EmailPreferencesContent
{
    std::optional<QString> notice;
    // The rest only without a notice.
    QString address; // trimmed
    bool balanceReminders = true;
    bool promotions = false;
    QStringList consentLines;

    [[nodiscard]] static EmailPreferencesContent of(const std::optional<EmailPreferences> &settings);

    friend bool operator==(const EmailPreferencesContent &, const EmailPreferencesContent &) = default;
};

// Where a switch stands: at the value of the change being saved when it changes that
// setting, so that the switch stays where the user put it; else at the stored value.
[[nodiscard]] bool shownEmailPreference(EmailPreferencesChange::Setting setting, const EmailPreferencesContent &content,
                                        const std::optional<EmailPreferencesChange> &saving);
