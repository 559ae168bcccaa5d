/*
 * Checks that glossary metadata survives reading and writing, and that reading is strict: one bad
 * member rejects the whole answer. The builders at the top return a complete valid answer, nested
 * from counts and sources into metadata. Tests take a fresh copy, change one detail and read it
 * again, so a failure points at that detail. The counts test also covers the combined biology and
 * chemistry figure, which is either sent by the server or derived.
 */
#include "foundation/JsonCoding.h"
#include "model/RemoteGlossaryMetadata.h"

#include <QJsonArray>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

namespace {

// One complete source entry. The declared and actual amounts differ (1200 and 1187), so mixing up
// the two members would break the round trip.
QJsonObject sourceJson()
{
    return QJsonObject{
        {QStringLiteral("datasetId"), QStringLiteral("bio-terms")},
        {QStringLiteral("title"), QStringLiteral("Biology terms")},
        {QStringLiteral("url"), QStringLiteral("https://data.example.org/bio")},
        {QStringLiteral("resourceUrl"), QStringLiteral("https://data.example.org/bio/terms.csv?rev=3")},
        {QStringLiteral("resourceSha256"), QStringLiteral("9f86d081884c7d65")},
        {QStringLiteral("declaredAmount"), 1200},
        {QStringLiteral("actualRecordCount"), 1187},
        {QStringLiteral("license"), QStringLiteral("CC-BY-4.0")},
        {QStringLiteral("licenseUrl"), QStringLiteral("https://creativecommons.org/licenses/by/4.0/")},
        {QStringLiteral("attribution"), QStringLiteral("Open Bio Project")},
        {QStringLiteral("sourceUpdatedAt"), QStringLiteral("2024-11-02")},
    };
}

// Leaves out the combined biology-chemistry count, which is optional; the tests that need it
// insert it themselves.
QJsonObject countsJson()
{
    return QJsonObject{
        {QStringLiteral("biology"), 120},
        {QStringLiteral("chemistry"), 80},
        {QStringLiteral("computer-science"), 300},
        {QStringLiteral("mathematics"), 210},
    };
}

// The catalogue entry carries an unknown member, extra, to show that reading tolerates it and
// writing does not give it back.
QJsonObject metadataJson()
{
    return QJsonObject{
        {QStringLiteral("catalog"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("biology")},
                                {QStringLiteral("label"), QStringLiteral("Biology")},
                                {QStringLiteral("description"), QStringLiteral("Cell biology and genetics")},
                                {QStringLiteral("extra"), true}}}},
        {QStringLiteral("snapshotVersion"), QStringLiteral("2025-02-01.1")},
        {QStringLiteral("counts"), countsJson()},
        {QStringLiteral("sources"), QJsonArray{sourceJson()}},
    };
}

TEST(RemoteGlossaryMetadata, ReadsAndWritesTheSameAnswer)
{
    const RemoteGlossaryMetadata metadata = RemoteGlossaryMetadata::fromJson(metadataJson());
    // Fatal check, because first() on an empty list is undefined; the sources check below guards
    // its first() in the same way.
    ASSERT_EQ(metadata.catalog.size(), 1);
    EXPECT_EQ(metadata.catalog.first().description, QStringLiteral("Cell biology and genetics"));
    EXPECT_EQ(metadata.snapshotVersion, QStringLiteral("2025-02-01.1"));
    ASSERT_EQ(metadata.sources.size(), 1);
    const RemoteGlossarySource &source = metadata.sources.first();
    EXPECT_EQ(source.resourceUrl, QUrl(QStringLiteral("https://data.example.org/bio/terms.csv?rev=3")));
    EXPECT_EQ(source.actualRecordCount, 1187);
    EXPECT_EQ(source.sourceUpdatedAt, QStringLiteral("2024-11-02"));

    // The expected output is the input without the unknown member. Qt JSON containers hand out
    // copies, so the edited entry must be put back into the array and the array back into the
    // object, or the removal would be lost.
    QJsonObject expected = metadataJson();
    QJsonArray catalog = expected.value(QStringLiteral("catalog")).toArray();
    QJsonObject entry = catalog.first().toObject();
    entry.remove(QStringLiteral("extra"));
    catalog.replace(0, entry);
    expected.insert(QStringLiteral("catalog"), catalog);
    EXPECT_EQ(metadata.toJson(), expected);
    EXPECT_EQ(RemoteGlossaryMetadata::fromJson(metadata.toJson()), metadata);
}

TEST(RemoteGlossaryMetadata, CombinedBiologyChemistryFallsBackToTheSum)
{
    RemoteGlossaryCounts counts = RemoteGlossaryCounts::fromJson(countsJson());
    EXPECT_EQ(counts.biologyChemistry, std::nullopt);
    // With no combined count sent, it is the sum 120 + 80 = 200.
    EXPECT_EQ(counts.combinedBiologyChemistry(), 200);
    EXPECT_EQ(counts.toJson().size(), 4);
    // The derived sum is never written out as if the server had sent it.
    EXPECT_FALSE(counts.toJson().contains(QStringLiteral("biology-chemistry")));

    QJsonObject withCombined = countsJson();
    // 150 differs from the sum of 200 on purpose, so the check below shows that a sent value wins
    // over the derived one.
    withCombined.insert(QStringLiteral("biology-chemistry"), 150);
    counts = RemoteGlossaryCounts::fromJson(withCombined);
    EXPECT_EQ(counts.biologyChemistry, 150);
    EXPECT_EQ(counts.combinedBiologyChemistry(), 150);
    EXPECT_EQ(counts.toJson(), withCombined);

    QJsonObject withNull = countsJson();
    // An explicit null means the same as a missing key here, unlike the required members, where
    // null is an error.
    withNull.insert(QStringLiteral("biology-chemistry"), QJsonValue::Null);
    EXPECT_EQ(RemoteGlossaryCounts::fromJson(withNull).biologyChemistry, std::nullopt);

    // The server's numbers are any 64-bit values: a sum past either end holds there.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // The first two members are the biology and chemistry counts and the third is the absent
    // combined count. Here max + 1 does not fit in 64 bits, so the result stays at the maximum; in
    // the next check twice -max stays at the minimum. Plain signed addition would be undefined
    // behaviour.
    EXPECT_EQ((RemoteGlossaryCounts{most, 1, std::nullopt, 0, 0}.combinedBiologyChemistry()), most);
    EXPECT_EQ((RemoteGlossaryCounts{-most, -most, std::nullopt, 0, 0}.combinedBiologyChemistry()),
              std::numeric_limits<qint64>::min());
}

// A named way of spoiling a valid answer; the name is printed when reading wrongly succeeds.
struct BrokenAnswer
{
    const char *name;
    std::function<void(QJsonObject &)> breakIt;
};

// Applies an edit to the first source and stores it back level by level, since value() and
// toObject() return copies. The answer must already hold at least one source.
void editSource(QJsonObject &metadata, const std::function<void(QJsonObject &)> &edit)
{
    QJsonArray sources = metadata.value(QStringLiteral("sources")).toArray();
    QJsonObject source = sources.first().toObject();
    edit(source);
    sources.replace(0, source);
    metadata.insert(QStringLiteral("sources"), sources);
}

// Same write-back for the counts object: without the insert the edit would change only a local
// copy.
void editCounts(QJsonObject &metadata, const std::function<void(QJsonObject &)> &edit)
{
    QJsonObject counts = metadata.value(QStringLiteral("counts")).toObject();
    edit(counts);
    metadata.insert(QStringLiteral("counts"), counts);
}

TEST(RemoteGlossaryMetadata, OneBadMemberFailsTheWholeAnswer)
{
    // Each case breaks one thing: a missing key, a null, a wrong type, a number that is not whole
    // or a URL that does not parse. The optional combined count is here too, because it may be
    // absent or null but not of another type.
    const BrokenAnswer cases[] = {
        {"no snapshot version", [](QJsonObject &m) { m.remove(QStringLiteral("snapshotVersion")); }},
        {"null catalogue", [](QJsonObject &m) { m.insert(QStringLiteral("catalog"), QJsonValue::Null); }},
        {"catalogue entry without label",
         [](QJsonObject &m) {
             // The empty description is present as text, so the missing label is the only fault in
             // this entry.
             m.insert(QStringLiteral("catalog"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("x")},
                                                                        {QStringLiteral("description"), QString()}}});
         }},
        {"catalogue entry that is a string",
         [](QJsonObject &m) { m.insert(QStringLiteral("catalog"), QJsonArray{QStringLiteral("biology")}); }},
        {"counts without mathematics",
         [](QJsonObject &m) { editCounts(m, [](QJsonObject &c) { c.remove(QStringLiteral("mathematics")); }); }},
        {"count as a string",
         [](QJsonObject &m) {
             // Text made of digits is not converted to a number.
             editCounts(m, [](QJsonObject &c) { c.insert(QStringLiteral("biology"), QStringLiteral("120")); });
         }},
        {"fractional count",
         [](QJsonObject &m) { editCounts(m, [](QJsonObject &c) { c.insert(QStringLiteral("chemistry"), 1.5); }); }},
        {"combined count as a string",
         [](QJsonObject &m) {
             editCounts(m, [](QJsonObject &c) { c.insert(QStringLiteral("biology-chemistry"), QStringLiteral("1")); });
         }},
        {"licence URL null",
         [](QJsonObject &m) {
             editSource(m, [](QJsonObject &s) { s.insert(QStringLiteral("licenseUrl"), QJsonValue::Null); });
         }},
        {"URL the parser rejects",
         [](QJsonObject &m) {
             // The space in the host name is what makes this URL invalid.
             editSource(m, [](QJsonObject &s) { s.insert(QStringLiteral("url"), QStringLiteral("https://a b/c")); });
         }},
        {"empty resource URL",
         [](QJsonObject &m) { editSource(m, [](QJsonObject &s) { s.insert(QStringLiteral("resourceUrl"), QString()); }); }},
        {"source updated time as a number",
         [](QJsonObject &m) {
             editSource(m, [](QJsonObject &s) { s.insert(QStringLiteral("sourceUpdatedAt"), 1700000000); });
         }},
        {"declared amount missing",
         [](QJsonObject &m) { editSource(m, [](QJsonObject &s) { s.remove(QStringLiteral("declaredAmount")); }); }},
    };
    for (const BrokenAnswer &c : cases) {
        // Built anew for each case, so one breakage cannot hide another.
        QJsonObject answer = metadataJson();
        c.breakIt(answer);
        EXPECT_THROW((void)RemoteGlossaryMetadata::fromJson(answer), DecodingError) << c.name;
    }
    // An array is refused even though its only element is a valid answer.
    EXPECT_THROW((void)RemoteGlossaryMetadata::fromJson(QJsonArray{metadataJson()}), DecodingError);
}

} // namespace
