/*
 * Checks how note anchors are read and written, and how the note list options name, label and
 * filter notes. An anchor needs a recording id and an integer offset; its other members may be
 * absent or null but not of the wrong type. The filter test builds notes from a recording id and
 * an anchor and asks noteListFilterIncludes about each filter, so both halves rest on the anchor's
 * recordingUnavailable flag.
 */
#include "foundation/JsonCoding.h"
#include "model/Note.h"
#include "model/NoteAnchor.h"
#include "model/NoteListOptions.h"
#include "model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace RecordsTest;

TEST(NoteAnchor, MinimalObjectDecodesWithDefaultsAndWritesThemBack)
{
    const NoteAnchor anchor = NoteAnchor::fromJson(parse(R"({"recordingId":"r1","recordingOffsetMs":1500})"));
    EXPECT_EQ(anchor, anchorAt(QStringLiteral("r1"), 1500));
    // The flag is written even when false, while the unset optional members are left out, so two
    // keys read become three written.
    EXPECT_EQ(anchor.toJson(), parse(R"({"recordingId":"r1","recordingOffsetMs":1500,"recordingUnavailable":false})").toObject());

    // Null in an optional member must equal absence, and a null flag must read as false.
    const NoteAnchor nulls = NoteAnchor::fromJson(parse(R"({"recordingId":"r1","recordingOffsetMs":1500,
        "sourceSegmentId":null,"targetSegmentId":null,"sourceLanguage":null,"targetLanguage":null,
        "sourceTextSnapshot":null,"targetTextSnapshot":null,"recordingUnavailable":null})"));
    EXPECT_EQ(nulls, anchor);
}

TEST(NoteAnchor, FullAnchorRoundTripsWithWireLanguageCodes)
{
    // The values follow the member order of the aggregate, and all nine members are set, which is
    // why nine keys are expected below.
    const NoteAnchor anchor{QStringLiteral("r1"), 61000, QStringLiteral("s1"), QStringLiteral("t1"),
                            LanguageCode::english, LanguageCode::cantonese, QStringLiteral("hello"),
                            QStringLiteral("你好"), true};
    const QJsonObject json = anchor.toJson();
    EXPECT_EQ(json.value(QLatin1StringView("sourceLanguage")), QJsonValue(QStringLiteral("en")));
    EXPECT_EQ(json.value(QLatin1StringView("targetLanguage")), QJsonValue(QStringLiteral("zh-HK")));
    EXPECT_EQ(json.size(), 9);
    // Goes through serialized text, so the non-ASCII snapshot is checked across encoding and
    // parsing as well.
    EXPECT_EQ(NoteAnchor::fromJson(Json::parse(Json::serialize(json))), anchor);

    NoteAnchor other = anchor;
    other.targetTextSnapshot = QStringLiteral("您好");
    EXPECT_NE(other, anchor);
}

TEST(NoteAnchor, BadMembersFailTheAnchor)
{
    // Each text has one defect. The offset must be a whole JSON number, so "10" and 10.5 both
    // fail, and an unlisted language fails the anchor instead of being dropped.
    for (const char *bad : {
             R"({"recordingId":"r1"})",
             R"({"recordingOffsetMs":10})",
             R"({"recordingId":"r1","recordingOffsetMs":"10"})",
             R"({"recordingId":"r1","recordingOffsetMs":10.5})",
             R"({"recordingId":"r1","recordingOffsetMs":10,"sourceLanguage":"xx"})",
             R"({"recordingId":"r1","recordingOffsetMs":10,"targetLanguage":"zh-cn"})",
             R"({"recordingId":"r1","recordingOffsetMs":10,"recordingUnavailable":"true"})",
             R"({"recordingId":"r1","recordingOffsetMs":10,"sourceTextSnapshot":3})",
             R"("r1")",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)NoteAnchor::fromJson(parse(bad)), DecodingError);
    }
}

// Also requires a title that is not empty, so a new case without a label fails here.
template <typename E>
void expectRoundTripsWithTitle()
{
    for (const E value : allCases<E>()) {
        EXPECT_EQ(Json::toEnum<E>(QJsonValue(rawValue(value)), "option"), value);
        EXPECT_FALSE(title(value).isEmpty());
    }
}

TEST(NoteListOptions, RawValuesAndTitles)
{
    expectRoundTripsWithTitle<NoteListFilter>();
    expectRoundTripsWithTitle<NoteListSort>();
    expectRoundTripsWithTitle<NoteListScope>();

    EXPECT_EQ(fromRawValue<NoteListScope>(u"courseSpace"), NoteListScope::courseSpace);
    for (const char16_t *bad : {u"course-space", u"CourseSpace", u"coursespace", u"course_space"})
        EXPECT_EQ(fromRawValue<NoteListScope>(bad), std::nullopt);
    EXPECT_THROW((void)Json::toEnum<NoteListFilter>(QJsonValue(QStringLiteral("All")), "filter"), DecodingError);

    EXPECT_EQ(title(NoteListFilter::linked), QStringLiteral("Linked to recording"));
    EXPECT_EQ(title(NoteListFilter::detached), QStringLiteral("Recording unavailable"));
    EXPECT_EQ(title(NoteListSort::updated), QStringLiteral("Recently updated"));
    EXPECT_EQ(title(NoteListScope::all), QStringLiteral("All courses"));
    EXPECT_EQ(title(NoteListScope::courseSpace), QStringLiteral("This course"));
    // The order is part of the check, since arrays compare element by element.
    EXPECT_EQ(allCases<NoteListFilter>(), (std::array{NoteListFilter::all, NoteListFilter::linked,
                                                      NoteListFilter::independent, NoteListFilter::detached}));
}

TEST(NoteListOptions, FilterSortsNotesByTheirRecordingLink)
{
    // Sets only the two members that describe the recording link; everything else in the note
    // keeps its default.
    const auto note = [](std::optional<QString> recordingId, std::optional<NoteAnchor> anchor) {
        Note n;
        n.recordingId = std::move(recordingId);
        n.anchor = std::move(anchor);
        return n;
    };
    const NoteAnchor available = anchorAt(QStringLiteral("r"), 0);
    NoteAnchor unavailable = available;
    unavailable.recordingUnavailable = true;

    struct Case
    {
        const char *name;
        Note note;
        bool linked, independent, detached;
    };
    // Exactly one of the three flags is true in each row, so the filters split the notes without
    // overlap. An unavailable anchor takes precedence: with recording id "r" and such an anchor,
    // the note is detached and not linked.
    const Case cases[] = {
        {"no link", note(std::nullopt, std::nullopt), false, true, false},
        {"recording id only", note(QStringLiteral("r"), std::nullopt), true, false, false},
        {"anchor only", note(std::nullopt, available), true, false, false},
        {"both", note(QStringLiteral("r"), available), true, false, false},
        {"unavailable anchor", note(std::nullopt, unavailable), false, false, true},
        {"recording id and unavailable anchor", note(QStringLiteral("r"), unavailable), false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(noteListFilterIncludes(NoteListFilter::all, c.note));
        EXPECT_EQ(noteListFilterIncludes(NoteListFilter::linked, c.note), c.linked);
        EXPECT_EQ(noteListFilterIncludes(NoteListFilter::independent, c.note), c.independent);
        EXPECT_EQ(noteListFilterIncludes(NoteListFilter::detached, c.note), c.detached);
    }
}

} // namespace
