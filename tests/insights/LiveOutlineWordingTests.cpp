/*
 * Checks the words an outline is shown and read out with: the script a language gets, a point's
 * chip and tag, the joined prose, a term's label and the outline's title. One wording per script
 * is built at the top and shared by the tests. Labels and terms are tables run through
 * parameterised tests, where a case holds its own wording beside the inputs and the expected text.
 * The remaining tests call the wording or its free functions directly.
 */
#include "insights/LiveOutlineWording.h"

#include <gtest/gtest.h>

namespace {

using Script = LiveOutlineWording::Script;

const LiveOutlineWording simplified(Script::simplified);
const LiveOutlineWording traditional(Script::traditional);
const LiveOutlineWording english(Script::english);

TEST(LiveOutlineWording, OnlyTheTwoChineseLanguagesLeaveEnglish)
{
    // Walking every language means that one added later has to come out as English, or be named
    // here.
    for (const LanguageCode language : allCases<LanguageCode>()) {
        const Script expected = language == LanguageCode::mandarin    ? Script::simplified
                                : language == LanguageCode::cantonese ? Script::traditional
                                                                      : Script::english;
        EXPECT_EQ(LiveOutlineWording(language).script, expected) << rawValue(language).toStdString();
    }
}

struct LabelCase
{
    // GoogleTest takes this as the case's name, here and in the term table, so it must be unique
    // within its table and made of letters, digits and underscores.
    const char *name;
    LiveOutlineTagMeaning meaning;
    LiveOutlineLevel level;
    LiveOutlineWording wording;
    // No value means that no label exists, which is not the same as an empty one. Chip and tag are
    // separate because a low risk has the first without the second.
    std::optional<QString> chip;
    std::optional<QString> tag;
};

class LevelLabels : public testing::TestWithParam<LabelCase>
{
};

TEST_P(LevelLabels, ChipAndTagFollowTheMeaningAndScript)
{
    const LabelCase &c = GetParam();
    EXPECT_EQ(chipLabel(c.level, c.meaning, c.wording), c.chip);
    EXPECT_EQ(tagLabel(c.level, c.meaning, c.wording), c.tag);
}

using enum LiveOutlineLevel;
using enum LiveOutlineTagMeaning;
const std::optional<QString> none;

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelLabels,
    testing::Values(
        LabelCase{"ImportantEnglish", importance, high, english, "Important", "important point"},
        LabelCase{"ImportantSimplified", importance, high, simplified, "重要", "重要要点"},
        LabelCase{"ImportantTraditional", importance, high, traditional, "重要", "重要要點"},
        // Below high, an importance outline tags nothing.
        LabelCase{"ImportanceMedium", importance, medium, english, none, none},
        LabelCase{"ImportanceLow", importance, low, simplified, none, none},
        LabelCase{"ImportanceNote", importance, note, english, none, none},
        LabelCase{"HighRiskSimplified", risk, high, simplified, "高风险", "高风险要点"},
        LabelCase{"HighRiskEnglish", risk, high, english, "High risk", "high risk point"},
        LabelCase{"MediumRiskTraditional", risk, medium, traditional, "中風險", "中風險要點"},
        LabelCase{"MediumRiskEnglish", risk, medium, english, "Medium risk", "medium risk point"},
        // A low risk wears a chip but is never read out as a marked caption.
        LabelCase{"LowRiskEnglish", risk, low, english, "Low risk", none},
        LabelCase{"LowRiskTraditional", risk, low, traditional, "低風險", none},
        LabelCase{"RiskNote", risk, note, traditional, none, none}),
    [](const auto &info) { return std::string(info.param.name); });

LiveOutlinePoint point(const QString &text)
{
    // Only the text differs between points; the id, level and time are fixed fillers.
    return LiveOutlinePoint{"p", text, note, 0, {}, std::nullopt};
}

TEST(LiveOutlineWording, JoinedTextTrimsEachPointAndSpacesOnlyEnglish)
{
    const std::vector<LiveOutlinePoint> points{point(" A "), point("B\n")};
    // " A " and "B\n" are trimmed to A and B before joining, so the one space in the English
    // result is the separator and not left over from the input.
    EXPECT_EQ(english.joinedText(points), "A B");
    EXPECT_EQ(simplified.joinedText(points), "AB");
    EXPECT_EQ(traditional.joinedText(points), "AB");

    // The ideographic space of Chinese text is white space too.
    const std::vector<LiveOutlinePoint> chinese{point("\u3000细胞分裂。\u3000"), point("\t染色体复制。")};
    EXPECT_EQ(simplified.joinedText(chinese), "细胞分裂。染色体复制。");
    // With no points there is no separator either.
    EXPECT_EQ(english.joinedText({}), "");
}

struct TermCase
{
    const char *name;
    LiveOutlineWording wording;
    QString term;
    QString translation;
    QString expected;
};

class TermLabel : public testing::TestWithParam<TermCase>
{
};

TEST_P(TermLabel, PutsTheTranslationFirstWhenItSaysSomethingNew)
{
    const TermCase &c = GetParam();
    // The definition is a filler and must not show up in the label. For " photosynthesis " and "
    // 光合作用 " both sides are trimmed, found to differ, and joined with full-width brackets and no
    // space; English uses a space and plain brackets.
    EXPECT_EQ(c.wording.termLabel(LiveOutlineTerm{c.term, c.translation, "a definition", {}}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TermLabel,
    testing::Values(
        TermCase{"EmptyTranslation", english, " mitosis ", "", "mitosis"},
        TermCase{"BlankTranslation", simplified, "mitosis\n", " \u3000\t", "mitosis"},
        TermCase{"SameWord", english, "ATP", " ATP ", "ATP"},
        // Two spellings of one word: a composed é and an e with a combining accent.
        TermCase{"CanonicallyEqual", english, "caf\u00E9", "cafe\u0301", "caf\u00E9"},
        // Letter case is not folded: a different capitalisation is a different text.
        TermCase{"CaseDiffers", english, "dna", "DNA", "DNA (dna)"},
        TermCase{"English", english, "photosynthesis", "fotosíntesis", "fotosíntesis (photosynthesis)"},
        TermCase{"SimplifiedFullWidth", simplified, " photosynthesis ", " 光合作用 ",
                 "光合作用（photosynthesis）"},
        TermCase{"TraditionalFullWidth", traditional, "mitochondria", "粒線體", "粒線體（mitochondria）"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LiveOutlineWording, TitleIsEnglishWithGeneralForOther)
{
    // The title takes no wording, so it is the same whatever script the points are in.
    EXPECT_EQ(outlineTitle(LiveOutlineSessionKind::other), "AI outline \u00B7 General");
    EXPECT_EQ(outlineTitle(LiveOutlineSessionKind::medical), "AI outline \u00B7 Medical");
}

} // namespace
