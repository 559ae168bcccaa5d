/*
 * Converts kept note versions to and from JSON, with one DateCoding for both the note and the
 * recording date, and tells the server's copies from this computer's own rows by row id and
 * origin.
 */
#include "notestore/NoteRevisionSnapshot.h"

#include "foundation/JsonCoding.h"

#include <QStringList>

namespace {

constexpr QLatin1StringView kId{"id"};
constexpr QLatin1StringView kNote{"note"};
constexpr QLatin1StringView kOrigin{"origin"};
constexpr QLatin1StringView kOperationId{"operationId"};
constexpr QLatin1StringView kRecordedAt{"recordedAt"};

} // namespace

bool NoteRevisionSnapshot::isServerCopy() const
{
    // A server entry not (yet) kept in the store has no row id.
    if (id < 0)
        return true;
    static const QStringList serverOrigins{
        QStringLiteral("remote"),          QStringLiteral("remote_ack"),      QStringLiteral("remote_cache"),
        QStringLiteral("remote_history"),  QStringLiteral("pull_conflict"),   QStringLiteral("conflict_remote"),
        QStringLiteral("resolve_remote"),  QStringLiteral("resolve_copy_remote"),
    };
    // The match is exact and case-sensitive; an origin outside the list, such as "local" or
    // "conflict", counts as this computer's own.
    return serverOrigins.contains(origin);
}

NoteRevisionSnapshot NoteRevisionSnapshot::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "note revision");
    // The initialisation is positional, so these values must stay in the order in which the struct
    // declares its members.
    return NoteRevisionSnapshot{
        Json::integer(object, kId),
        Note::fromJson(object.value(kNote), coding),
        Json::string(object, kOrigin),
        Json::optionalString(object, kOperationId),
        Json::date(object, kRecordedAt, coding),
    };
}

QJsonObject NoteRevisionSnapshot::toJson(DateCoding coding) const
{
    QJsonObject object{
        {kId, id},
        {kNote, note.toJson(coding)},
        {kOrigin, origin},
        {kRecordedAt, Json::fromDate(recordedAt, coding)},
    };
    Json::insertIfPresent(object, kOperationId, operationId);
    return object;
}
