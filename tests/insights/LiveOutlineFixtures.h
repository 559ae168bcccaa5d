/*
 * Builds outline data in memory, with defaults for whatever a caller leaves out. The generated
 * points and terms are plain vectors, to be passed to the outline builder, which moves them into a
 * LiveOutline. Generated points follow from their index alone, so repeated calls give equal
 * points, while an outline carries the clock time of its creation.
 */
#pragma once

// Outlines for the tests and benchmarks of the live outline's views: points with their level,
// time and optional heading, and an outline of a lecture of any length.

#include "model/LiveOutline.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace OutlineFixture {

[[nodiscard]] inline LiveOutlinePoint point(const QString &id, qint64 startMs,
                                            LiveOutlineLevel level = LiveOutlineLevel::note,
                                            const QString &text = QStringLiteral("A sentence of the lecture."),
                                            std::optional<QString> heading = std::nullopt,
                                            QStringList segmentIds = {})
{
    return LiveOutlinePoint{id, text, level, startMs, std::move(segmentIds), std::move(heading)};
}

[[nodiscard]] inline LiveOutline outline(std::vector<LiveOutlinePoint> points, std::vector<LiveOutlineTerm> terms = {},
                                         LanguageCode language = LanguageCode::english,
                                         LiveOutlineTagMeaning meaning = LiveOutlineTagMeaning::importance)
{
    // Two outlines built from the same points can differ in this time, which counts in
    // LiveOutline's equality.
    return LiveOutline(QStringLiteral("r1"), language, std::nullopt, LiveOutlineSessionKind::lecture, meaning,
                       std::move(points), std::move(terms), QDateTime::currentDateTimeUtc());
}

// `count` points a second apart: every seventh one important, a heading every twentieth.
[[nodiscard]] inline std::vector<LiveOutlinePoint> lecturePoints(int count, int firstIndex = 0)
{
    // Numbering on from an earlier batch keeps ids apart: lecturePoints(10, 20) gives p20 to p29,
    // the first headed "Topic 2".
    std::vector<LiveOutlinePoint> points;
    for (int i = firstIndex; i < firstIndex + count; ++i) {
        // The test for high comes first, so index 38, which meets both conditions (38 % 7 is 3, 38
        // % 11 is 5), is high.
        const LiveOutlineLevel level = i % 7 == 3 ? LiveOutlineLevel::high
                                       : i % 11 == 5 ? LiveOutlineLevel::medium
                                                     : LiveOutlineLevel::note;
        std::optional<QString> heading;
        if (i % 20 == 0)
            heading = QStringLiteral("Topic %1").arg(i / 20 + 1);
        // p4 starts at 60,000 ms; widening i before the multiplication keeps large indices from
        // overflowing int.
        points.push_back(point(QStringLiteral("p%1").arg(i), qint64(i) * 15'000, level,
                               QStringLiteral("Point %1 says what the lecturer explained about entropy.").arg(i),
                               heading, {QStringLiteral("seg-%1").arg(i)}));
    }
    return points;
}

[[nodiscard]] inline std::vector<LiveOutlineTerm> lectureTerms()
{
    return {LiveOutlineTerm{QStringLiteral("entropy"), QStringLiteral("Entropie"),
                            QStringLiteral("A measure of disorder."), {}},
            LiveOutlineTerm{QStringLiteral("enthalpy"), QStringLiteral("Enthalpie"), QString(), {}}};
}

} // namespace OutlineFixture
