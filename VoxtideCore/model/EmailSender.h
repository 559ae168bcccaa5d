#pragma once

#include <QString>

// Who sends the account's mail, shown under the consent wording.
struct EmailSender
{
    QString name;
    QString address;
    QString contact;

    [[nodiscard]] bool isComplete() const
    {
        return !name.trimmed().isEmpty() && !address.trimmed().isEmpty() && !contact.trimmed().isEmpty();
    }

    friend bool operator==(const EmailSender &, const EmailSender &) = default;
};
