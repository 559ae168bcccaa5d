/*
 * Converts a queued outbox row to and from JSON under three shared keys, handing the same date
 * coding to the row's own timestamp and to the nested mutation.
 */
#include "notestore/PendingNoteMutation.h"

#include "foundation/JsonCoding.h"

namespace {

constexpr QLatin1StringView kSequence{"sequence"};
constexpr QLatin1StringView kMutation{"mutation"};
constexpr QLatin1StringView kQueuedAt{"queuedAt"};

} // namespace

PendingNoteMutation PendingNoteMutation::fromJson(const QJsonValue &value, DateCoding coding)
{
    const QJsonObject object = Json::requireObject(value, "pending note mutation");
    // Filled by position, so the order here must follow the member order in the struct.
    return PendingNoteMutation{
        Json::integer(object, kSequence),
        NoteMutation::fromJson(object.value(kMutation), coding),
        Json::date(object, kQueuedAt, coding),
    };
}

QJsonObject PendingNoteMutation::toJson(DateCoding coding) const
{
    return QJsonObject{
        {kSequence, sequence},
        {kMutation, mutation.toJson(coding)},
        {kQueuedAt, Json::fromDate(queuedAt, coding)},
    };
}
