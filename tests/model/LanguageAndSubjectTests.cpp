/*
 * Checks the texts that stand for languages, subjects and audio input kinds in JSON, and the rule
 * that decides which subjects can be selected. A shared template sends the cases of an enum
 * through both readers, fromRawValue and Json::toEnum. The later tests pin single texts, refused
 * spellings and the replacement of biology and chemistry.
 */
#include "foundation/JsonCoding.h"
#include "model/AcademicSubject.h"
#include "model/AudioInputKind.h"
#include "model/LanguageCode.h"

#include <gtest/gtest.h>

namespace {

// Two cases sharing one raw text would fail here, because that text can read back as only one of
// them.
template <typename E>
void expectRoundTripsThroughRawValue()
{
    for (const E value : allCases<E>()) {
        const QString raw = rawValue(value);
        EXPECT_EQ(fromRawValue<E>(raw), value) << raw.toStdString();
        EXPECT_EQ(Json::toEnum<E>(QJsonValue(raw), "value"), value);
    }
}

TEST(LanguageAndSubject, EveryCaseRoundTripsThroughItsRawValue)
{
    expectRoundTripsThroughRawValue<LanguageCode>();
    expectRoundTripsThroughRawValue<AcademicSubject>();
    expectRoundTripsThroughRawValue<AudioInputKind>();
    // The sizes are pinned because the loop cannot notice a case that is absent from allCases.
    EXPECT_EQ(allCases<LanguageCode>().size(), 10u);
    EXPECT_EQ(allCases<AcademicSubject>().size(), 16u);
}

TEST(LanguageAndSubject, RawValuesMatchExactly)
{
    EXPECT_EQ(fromRawValue<LanguageCode>(u"zh-CN"), LanguageCode::mandarin);
    EXPECT_EQ(fromRawValue<LanguageCode>(u"zh-HK"), LanguageCode::cantonese);
    // Matching is exact: a missing region, other letter case or unlisted region gives nullopt from
    // fromRawValue but a DecodingError from Json::toEnum.
    for (const char16_t *bad : {u"zh", u"zh-cn", u"ZH-CN", u"en-US", u""}) {
        EXPECT_EQ(fromRawValue<LanguageCode>(bad), std::nullopt);
        EXPECT_THROW((void)Json::toEnum<LanguageCode>(QJsonValue(QString::fromUtf16(bad)), "language"), DecodingError);
    }
    EXPECT_EQ(fromRawValue<AcademicSubject>(u"book-media-studies"), AcademicSubject::bookMediaStudies);
    EXPECT_EQ(title(AcademicSubject::bookMediaStudies), QStringLiteral("Book & Media Studies"));
    EXPECT_EQ(fromRawValue<AcademicSubject>(u"Book & Media Studies"), std::nullopt);
    EXPECT_EQ(nativeName(LanguageCode::cantonese), QStringLiteral("粤语"));
}

TEST(LanguageAndSubject, BiologyAndChemistryGiveWayToTheCombinedSubject)
{
    const QList<AcademicSubject> selectable = selectableSubjects();
    // The 16 cases less biology and chemistry leave 14; biologyChemistry is itself one of the 16.
    ASSERT_EQ(selectable.size(), 14);
    EXPECT_EQ(selectable.mid(0, 5), (QList<AcademicSubject>{AcademicSubject::general, AcademicSubject::anthropology,
                                                             AcademicSubject::biologyChemistry,
                                                             AcademicSubject::bookMediaStudies,
                                                             AcademicSubject::computerScience}));
    EXPECT_EQ(selectable.last(), AcademicSubject::statistics);
    // Biology is no longer selectable, yet its raw text must still decode; selectableSubject then
    // maps it to the combined subject.
    EXPECT_EQ(fromRawValue<AcademicSubject>(u"biology"), AcademicSubject::biology);
    EXPECT_EQ(selectableSubject(AcademicSubject::biology), AcademicSubject::biologyChemistry);
    EXPECT_EQ(selectableSubject(AcademicSubject::chemistry), AcademicSubject::biologyChemistry);
    EXPECT_EQ(selectableSubject(AcademicSubject::history), AcademicSubject::history);
}

} // namespace
