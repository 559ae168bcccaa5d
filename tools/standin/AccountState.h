#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What the back end keeps about one signed-in account beyond its tokens.
struct StandInAccount
{
    std::optional<QString> name;
    std::optional<QString> email; // where account mail goes
    // "ok", "none", "apple_placeholder", "apple_relay" or "unverified".
    QString addressStatus = QStringLiteral("ok");
    // An account the mail service does not know answers its settings with 404.
    bool hasEmailSettings = true;
    // The settings can be changed only while this holds (the mail service is reachable
    // and the address can receive mail).
    bool emailAvailable = true;
    bool balanceReminders = true;
    bool promotions = false;
    // The consent wording agreed to when promotions were last switched on.
    std::optional<QString> promotionsConsentWording;
    std::optional<QString> lastChangeSource;
};

// Accounts, their e-mail settings, the support chat identity and account deletion.
struct AccountState
{
    // By account subject. A signed-in account without an entry gets a default one on
    // first use (see account()).
    QHash<QString, StandInAccount> accounts;

    // The sender of account mail, as the settings report it.
    QString senderName = QStringLiteral("Voxtide");
    QString senderAddress = QStringLiteral("hello@voxtide.example");
    QString senderContact = QStringLiteral("support@voxtide.example");

    // The wording version that switching promotions on must name.
    QString consentWording = QStringLiteral("v1");

    // Key of the support chat identity's signature.
    QByteArray supportChatSecret = QByteArrayLiteral("standin-support-chat-secret");

    // Subjects whose accounts were deleted, in no order.
    QSet<QString> deletedSubjects;

    // Called with the subject when an account is deleted, after its tokens are gone. Each
    // area registers the purge of what it keeps per account.
    std::vector<std::function<void(const QString &subject)>> onAccountDeleted;

    StandInAccount &account(const QString &subject)
    {
        auto found = accounts.find(subject);
        if (found == accounts.end()) {
            StandInAccount fresh;
            fresh.email = subject + QStringLiteral("@example.test");
            found = accounts.insert(subject, fresh);
        }
        return *found;
    }
};
