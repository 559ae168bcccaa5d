#pragma once

#include "model/AcademicSubject.h"
#include "model/RemoteGlossaryMetadata.h"

#include <QLocale>
#include <QString>

#include <optional>

// How many authoritative terms the glossary of `subject` holds in the catalogue's
// `counts`; none for a subject the catalogue has no glossary for. Biology and chemistry
// read the glossary they share (RemoteGlossaryCounts::combinedBiologyChemistry).
[[nodiscard]] std::optional<qint64> glossaryTermCount(AcademicSubject subject, const RemoteGlossaryCounts &counts);

// The line under the subject picker: "Authoritative glossary • 1,234 terms • <snapshot>"
// with the count in `locale`'s number format, or "General translation profile" when the
// subject has no glossary or an empty one.
[[nodiscard]] QString glossaryMetadataLine(AcademicSubject subject, const RemoteGlossaryMetadata &metadata,
                                           const QLocale &locale);
