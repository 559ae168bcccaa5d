/*
 * Builds plain answers for handlers to return, and runs the deliveries a hold has kept back, in
 * the order they came.
 */
#include "standin/StandInAnswer.h"

void StandInHold::release()
{
    if (m_released)
        return;
    // Set before the loop, so that a delivery which itself calls whenReleased() runs its callback
    // at once instead of adding it to a list that is not run again.
    m_released = true;
    for (std::function<void()> &deliver : std::exchange(m_waiting, {}))
        deliver();
}

void StandInHold::whenReleased(std::function<void()> deliver)
{
    if (m_released) {
        deliver();
        return;
    }
    m_waiting.push_back(std::move(deliver));
}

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
