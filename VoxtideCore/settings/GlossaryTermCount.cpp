#include "settings/GlossaryTermCount.h"

#include <QtNumeric>

#include <limits>

std::optional<qint64> glossaryTermCount(AcademicSubject subject, const RemoteGlossaryCounts &counts)
{
    switch (subject) {
    case AcademicSubject::biology:
    case AcademicSubject::biologyChemistry:
    case AcademicSubject::chemistry: {
        if (counts.biologyChemistry)
            return *counts.biologyChemistry;
        // The counts are whatever 64-bit numbers the server sent; their sum must not wrap
        // into a small or negative count.
        qint64 sum = 0;
        if (qAddOverflow(counts.biology, counts.chemistry, &sum))
            return counts.biology > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return sum;
    }
    case AcademicSubject::computerScience:
        return counts.computerScience;
    case AcademicSubject::mathematics:
        return counts.mathematics;
    default:
        return std::nullopt;
    }
}

QString glossaryMetadataLine(AcademicSubject subject, const RemoteGlossaryMetadata &metadata, const QLocale &locale)
{
    const std::optional<qint64> count = glossaryTermCount(subject, metadata.counts);
    if (!count || *count < 1)
        return QStringLiteral("General translation profile");
    return QStringLiteral("Authoritative glossary \u2022 ") + locale.toString(*count) + QStringLiteral(" terms \u2022 ")
           + metadata.snapshotVersion;
}
