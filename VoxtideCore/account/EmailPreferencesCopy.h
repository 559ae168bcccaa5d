#pragma once

#include "model/EmailAddressStatus.h"

#include <QString>

// Every text of the e-mail preferences screen.
namespace EmailPreferencesCopy {

[[nodiscard]] QString title();
[[nodiscard]] QString balanceRemindersTitle();
[[nodiscard]] QString balanceRemindersDetail();
[[nodiscard]] QString promotionsTitle();
[[nodiscard]] QString unavailable();
[[nodiscard]] QString unavailableNothingChanged();
[[nodiscard]] QString addressRefused();
[[nodiscard]] QString rateLimited();
[[nodiscard]] QString unreachable();
[[nodiscard]] QString signInExpired();
[[nodiscard]] QString saveFailed();

// "Emails are sent to <address>", with no closing full stop.
[[nodiscard]] QString addressLine(const QString &address);
// Why reminders cannot be mailed to an account with this address status.
[[nodiscard]] QString addressNote(EmailAddressStatus status);

} // namespace EmailPreferencesCopy
