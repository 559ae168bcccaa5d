/*
 * Computes what to draw for each character of a clock text while it changes, keeping no state: the
 * caller passes both texts and a progress, which can be derived here from the time of the change.
 */
#include "style/RollingClockFrames.h"

#include <QHash>

#include <algorithm>

std::vector<RollingClockFrames::Cell> RollingClockFrames::cells(QStringView text)
{
    std::vector<Cell> out;
    out.reserve(static_cast<size_t>(text.size()));
    const auto count = static_cast<int>(text.size());
    // The ids of "9:59" run 4, 3, 2, 1, so the last character has id 1 whatever the length.
    for (int i = 0; i < count; ++i)
        out.push_back(Cell{count - i, text[i]});
    return out;
}

std::vector<RollingClockFrames::Frame> RollingClockFrames::frames(QStringView previous, QStringView current,
                                                                  double progress)
{
    QHash<int, QChar> previousById;
    for (const Cell &cell : cells(previous))
        previousById.insert(cell.id, cell.character);

    // Fast at first, then slowing: progress 0.5 gives 0.75, which puts the new digit 3 points
    // below its place at opacity 0.75.
    const double eased = 1 - (1 - progress) * (1 - progress);
    std::vector<Frame> out;
    for (const Cell &cell : cells(current)) {
        Frame frame{cell.id, cell.character, std::nullopt, 0, 1};
        if (progress < 1 && cell.character.isNumber()) {
            const auto old = previousById.constFind(cell.id);
            if (old != previousById.constEnd() && *old != cell.character) {
                frame.outgoing = *old;
                frame.offset = (1 - eased) * rollDistance;
                frame.opacity = eased;
            }
        }
        out.push_back(frame);
    }
    return out;
}

double RollingClockFrames::progress(const std::optional<QDateTime> &changedAt, const QDateTime &tick)
{
    if (!changedAt)
        return 1;
    const double elapsed = static_cast<double>(changedAt->msecsTo(tick)) / 1000;
    return std::clamp(elapsed / rollDuration, 0.0, 1.0);
}
