#pragma once

#include <QString>

#include <algorithm>

// The text of a moment of a recording or a session: "%02d:%02d" of whole minutes (never
// folded into hours) and seconds, with integer division; a negative time counts as 0.
// 3 725 000 ms reads "62:05". Every clock, stamp and chip of a moment uses this one rule.
[[nodiscard]] inline QString momentText(qint64 milliseconds)
{
    const qint64 ms = std::max<qint64>(milliseconds, 0);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(ms / 60000),
                             static_cast<long long>((ms / 1000) % 60));
}
