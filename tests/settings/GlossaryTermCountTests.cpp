// The glossary line under the subject picker: which count a subject reads, when the line
// falls back to the general profile, and how the count is written.

#include "settings/GlossaryTermCount.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using S = AcademicSubject;

// Sets only the two fields the line depends on. The default snapshot is the one the locale test
// expects at the end of its line.
RemoteGlossaryMetadata metadata(RemoteGlossaryCounts counts, const char *snapshot = "2025-02")
{
    RemoteGlossaryMetadata m;
    m.snapshotVersion = s(snapshot);
    m.counts = counts;
    return m;
}

TEST(GlossaryLine, Wording)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Adding 1 to this would overflow, which is undefined for signed integers, so the sum has to
    // be limited before or while it is made.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // The rows show the order of the fields: biology 120, chemistry 80, no combined count,
    // computer science 1234, mathematics 0. Without a combined count, 120 + 80 gives the 200 in
    // the first three rows.
    const RemoteGlossaryCounts separate{120, 80, std::nullopt, 1234, 0};
    // A line names the glossary only for a count above zero. Zero, a negative count and a subject
    // without one all give the general profile. A combined count that is present wins even at 0,
    // so 120 and 80 are then not added.
    const struct
    {
        const char *name;
        S subject;
        RemoteGlossaryCounts counts;
        const char *snapshot;
        const char *line;
    } cases[] = {
        {"biology and chemistry add up without a combined count", S::biologyChemistry, separate, "2025-02",
         "Authoritative glossary \u2022 200 terms \u2022 2025-02"},
        {"biology alone reads the combined glossary", S::biology, separate, "2025-02",
         "Authoritative glossary \u2022 200 terms \u2022 2025-02"},
        {"chemistry alone reads the combined glossary", S::chemistry, separate, "2025-02",
         "Authoritative glossary \u2022 200 terms \u2022 2025-02"},
        {"the server's combined count wins", S::chemistry, {120, 80, 150, 0, 0}, "2025-02",
         "Authoritative glossary \u2022 150 terms \u2022 2025-02"},
        {"a combined count of zero is the general profile", S::biologyChemistry, {120, 80, 0, 0, 0}, "2025-02",
         "General translation profile"},
        {"computer science, grouped", S::computerScience, separate, "snap-7",
         "Authoritative glossary \u2022 1,234 terms \u2022 snap-7"},
        {"an empty mathematics glossary", S::mathematics, separate, "2025-02", "General translation profile"},
        {"a subject without a glossary", S::history, separate, "2025-02", "General translation profile"},
        {"the general subject", S::general, separate, "2025-02", "General translation profile"},
        {"a negative count", S::computerScience, {0, 0, std::nullopt, -5, 0}, "2025-02",
         "General translation profile"},
        {"a sum past the largest whole number stays the largest", S::biologyChemistry,
         {most, 1, std::nullopt, 0, 0}, "x",
         "Authoritative glossary \u2022 9,223,372,036,854,775,807 terms \u2022 x"},
        {"a sum below the smallest whole number stays general", S::biologyChemistry,
         {-most, -most, std::nullopt, 0, 0}, "x", "General translation profile"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The locale is passed in, so the grouping does not depend on the machine that runs the
        // test.
        EXPECT_EQ(glossaryMetadataLine(c.subject, metadata(c.counts, c.snapshot), english), s(c.line));
    }
}

TEST(GlossaryLine, TheCountFollowsTheLocalesGrouping)
{
    const RemoteGlossaryMetadata catalogue = metadata({0, 0, std::nullopt, 0, 1234567});
    EXPECT_EQ(glossaryMetadataLine(S::mathematics, catalogue, QLocale(QLocale::German, QLocale::Germany)),
              s("Authoritative glossary \u2022 1.234.567 terms \u2022 2025-02"));
    // The count itself is a plain number; the dots in the line above come only from the German
    // locale.
    EXPECT_EQ(glossaryTermCount(S::mathematics, catalogue.counts), 1234567);
    // A subject without a glossary has no count at all, which callers can tell apart from a
    // number.
    EXPECT_EQ(glossaryTermCount(S::psychology, catalogue.counts), std::nullopt);
}

} // namespace
