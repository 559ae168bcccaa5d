#pragma once

#include "model/EmailAddressStatus.h"
#include "model/EmailSender.h"

#include <QJsonValue>
#include <QString>
#include <optional>

// The account's e-mail settings as the back end reports them. Read only.
//
// Every member is read on its own and a missing or mistyped one falls back, so
// a partial answer still shows; the settings are offered only when the answer
// is complete enough to act on (`available`).
struct EmailPreferences
{
    bool available = false;
    std::optional<QString> address; // trimmed; never empty
    EmailAddressStatus addressStatus = EmailAddressStatus::noAddress;
    bool balanceReminders = true;
    bool promotions = false;
    EmailSender sender;

    // Throws DecodingError only when the value is not a JSON object.
    [[nodiscard]] static EmailPreferences fromJson(const QJsonValue &value);

    friend bool operator==(const EmailPreferences &, const EmailPreferences &) = default;
};
