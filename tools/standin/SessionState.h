#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>

// One live session the stand-in granted.
struct StandInLiveSession
{
    QString id;
    QString owner;  // the account subject that created it
    QString ticket; // the current websocket ticket; a resume replaces it
    QDateTime ticketExpiresAt;
    QJsonObject request; // the creation body as the client sent it
    QStringList acceptedTargetLanguages;
    int resumeCount = 0;
    bool ended = false;
};

// Live sessions and the glossary catalogue.
struct SessionState
{
    // The target languages the back end translates into. A grant keeps the requested
    // ones found here, in the order asked; tests narrow the list to see a partial or an
    // empty grant.
    QStringList supportedTargetLanguages = languageCodes();

    // The back end streams one live session per account: another creation while one has
    // not ended is refused with "session_active" naming it.
    bool oneLiveSessionPerAccount = true;

    std::chrono::seconds ticketLifetime{300};

    // By session identifier.
    QHash<QString, StandInLiveSession> sessions;
    QHash<QString, QString> sessionIdByTicket;

    // Every identifier an end request named, decoded, whether or not the session was known.
    QSet<QString> endedSessionIds;

    // What GET v1/glossaries serves.
    QJsonObject glossaries = defaultGlossaries();

    int nextSessionNumber = 1;

    // Pointers returned below are valid until the state next changes.

    // The live session a websocket ticket opens: current, unexpired and not ended.
    [[nodiscard]] const StandInLiveSession *liveSessionForTicket(const QString &ticket) const;

    // The session of `owner` that has not ended, if any.
    [[nodiscard]] const StandInLiveSession *activeSessionOf(const QString &owner) const;

    // Forgets every session of an account.
    void forgetAccount(const QString &owner);

    [[nodiscard]] static QJsonObject defaultGlossaries();

    // The wire codes of every language the service knows.
    [[nodiscard]] static QStringList languageCodes()
    {
        return {QStringLiteral("en"), QStringLiteral("zh-CN"), QStringLiteral("zh-HK"), QStringLiteral("ja"),
                QStringLiteral("ko"), QStringLiteral("es"),    QStringLiteral("fr"),    QStringLiteral("de"),
                QStringLiteral("pt"), QStringLiteral("ar")};
    }
};
