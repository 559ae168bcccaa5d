/*
 * Looks up and drops live sessions, and builds the glossary catalogue a fresh state starts with.
 * Sessions are stored by identifier and a second hash leads from ticket to identifier, so a ticket
 * lookup takes two steps. The ticket hash is only a hint: the stored session decides whether the
 * ticket still counts. Pointers handed out lead into the session hash itself.
 */
#include "standin/SessionState.h"

#include <QJsonArray>

const StandInLiveSession *SessionState::liveSessionForTicket(const QString &ticket) const
{
    const auto id = sessionIdByTicket.constFind(ticket);
    if (id == sessionIdByTicket.cend())
        return nullptr;
    const auto session = sessions.constFind(*id);
    // The index entry alone proves nothing: once the session holds a newer ticket, the comparison
    // refuses the older one. Expiry is inclusive, so a ticket that expires at 12:05:00 is refused
    // at exactly 12:05:00.
    if (session == sessions.cend() || session->ended || session->ticket != ticket
        || session->ticketExpiresAt <= QDateTime::currentDateTimeUtc())
        return nullptr;
    return &*session;
}

const StandInLiveSession *SessionState::activeSessionOf(const QString &owner) const
{
    // Sessions are not indexed by owner, so this scans them. QHash has no fixed order: if several
    // are unfinished, which one comes back is unspecified.
    for (const StandInLiveSession &session : sessions) {
        if (session.owner == owner && !session.ended)
            return &session;
    }
    return nullptr;
}

void SessionState::forgetAccount(const QString &owner)
{
    for (auto session = sessions.begin(); session != sessions.end();) {
        if (session->owner == owner) {
            // Must come before the erase, which destroys the session whose ticket is read here.
            sessionIdByTicket.remove(session->ticket);
            session = sessions.erase(session);
        } else {
            ++session;
        }
    }
}

QJsonObject SessionState::defaultGlossaries()
{
    const auto entry = [](const char *id, const char *label, const char *description) {
        return QJsonObject{{QStringLiteral("id"), QString::fromUtf8(id)},
                           {QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("description"), QString::fromUtf8(description)}};
    };
    const QJsonObject source{
        {QStringLiteral("datasetId"), QStringLiteral("standin-terms")},
        {QStringLiteral("title"), QStringLiteral("Stand-in subject terms")},
        {QStringLiteral("url"), QStringLiteral("https://glossaries.example.test/standin-terms")},
        {QStringLiteral("resourceUrl"), QStringLiteral("https://glossaries.example.test/standin-terms.csv")},
        {QStringLiteral("resourceSha256"),
         QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")},
        {QStringLiteral("declaredAmount"), 1200},
        {QStringLiteral("actualRecordCount"), 1187},
        {QStringLiteral("license"), QStringLiteral("CC-BY-4.0")},
        {QStringLiteral("licenseUrl"), QStringLiteral("https://creativecommons.org/licenses/by/4.0/")},
        {QStringLiteral("attribution"), QStringLiteral("Stand-in glossary contributors")},
        {QStringLiteral("sourceUpdatedAt"), QStringLiteral("2025-01-15T00:00:00Z")},
    };
    // The figures are fixed and independent of each other: the combined group counts 760, not 420
    // + 380 = 800, so none can be derived from the rest.
    return QJsonObject{
        {QStringLiteral("catalog"),
         QJsonArray{entry("biology-chemistry", "Biology & Chemistry", "Terms of the life and chemical sciences"),
                    entry("computer-science", "Computer Science", "Terms of computing"),
                    entry("mathematics", "Mathematics", "Terms of mathematics")}},
        {QStringLiteral("snapshotVersion"), QStringLiteral("standin-2025-01")},
        {QStringLiteral("counts"),
         QJsonObject{{QStringLiteral("biology"), 420},
                     {QStringLiteral("chemistry"), 380},
                     {QStringLiteral("biology-chemistry"), 760},
                     {QStringLiteral("computer-science"), 510},
                     {QStringLiteral("mathematics"), 300}}},
        {QStringLiteral("sources"), QJsonArray{source}},
    };
}
