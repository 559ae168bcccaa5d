#pragma once

#include <QChar>
#include <QDateTime>
#include <QStringView>

#include <optional>
#include <vector>

// The arithmetic of the rolling clock text: when a digit changes, the new one rises
// from 12 pt below into place while the old one rises out of the top and fades, over
// four frame ticks. Characters are matched from the right end, so the seconds digits
// stay matched when the text grows (9:59 to 10:00).
class RollingClockFrames final
{
public:
    RollingClockFrames() = delete;

    struct Cell
    {
        int id = 0; // 1 for the last character, counting leftwards
        QChar character;

        friend bool operator==(const Cell &, const Cell &) = default;
    };

    struct Frame
    {
        int id = 0;
        QChar character;
        std::optional<QChar> outgoing; // the character rolling out above it
        double offset = 0;             // points below its place
        double opacity = 1;

        friend bool operator==(const Frame &, const Frame &) = default;
    };

    // The distance a digit rolls, in points.
    static constexpr double rollDistance = 12;
    // How long a roll lasts: four ticks of the frame schedule.
    static constexpr double rollDuration = 4.0 / 15;

    [[nodiscard]] static std::vector<Cell> cells(QStringView text);

    // The frames from `previous` to `current` at `progress` (0 to 1). Only digits roll,
    // and only where the previous text had a different character at the same place; a
    // character at a place the previous text did not have shows at once.
    [[nodiscard]] static std::vector<Frame> frames(QStringView previous, QStringView current, double progress);

    // The roll's progress at `tick` for a change at `changedAt`, clamped to 0…1: a
    // change in the future (the clock set back) is 0; no change yet is 1, so a newly
    // shown clock does not roll.
    [[nodiscard]] static double progress(const std::optional<QDateTime> &changedAt, const QDateTime &tick);
};
