#include "standin/StandInAnswer.h"

StandInAnswer StandInAnswer::json(int status, QByteArray body)
{
    StandInAnswer answer;
    answer.status = status;
    answer.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    answer.body = std::move(body);
    return answer;
}

StandInAnswer StandInAnswer::empty(int status)
{
    StandInAnswer answer;
    answer.status = status;
    return answer;
}

StandInAnswer StandInAnswer::redirect(int status, QUrl location)
{
    StandInAnswer answer;
    answer.status = status;
    answer.headers.append({QByteArrayLiteral("Location"), location.toEncoded()});
    return answer;
}
