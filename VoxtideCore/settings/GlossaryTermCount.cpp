/*
 * Looks up a subject's term count in the catalogue's counts and words it as a line of text, where
 * a subject without a case of its own counts as having no glossary.
 */
#include "settings/GlossaryTermCount.h"

std::optional<qint64> glossaryTermCount(AcademicSubject subject, const RemoteGlossaryCounts &counts)
{
    switch (subject) {
    case AcademicSubject::biology:
    case AcademicSubject::biologyChemistry:
    case AcademicSubject::chemistry:
        return counts.combinedBiologyChemistry();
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
    // A count of 0 is treated like a missing glossary, so the line never speaks of "0 terms".
    if (!count || *count < 1)
        return QStringLiteral("General translation profile");
    return QStringLiteral("Authoritative glossary \u2022 ") + locale.toString(*count) + QStringLiteral(" terms \u2022 ")
           + metadata.snapshotVersion;
}
