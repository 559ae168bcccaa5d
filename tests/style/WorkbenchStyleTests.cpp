/*
 * Checks which colours, opacities and paddings the style functions return for a given appearance,
 * contrast setting, button state or control size. An adaptive colour holds a dark and a light
 * variant, and resolving it with an appearance and the contrast flag gives the plain colour that
 * is compared. The contrast rule and the highlight fills are tested from tables, whose rows pass
 * through one test body per table; the other tests call the functions directly. The tests share no
 * state, so their order does not matter.
 */
#include "style/WorkbenchButtonMetrics.h"
#include "style/WorkbenchStyle.h"

#include <gtest/gtest.h>
#include <ostream>

// Stands outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup
// and prints the channels when a comparison fails.
void PrintTo(const StyleColor &color, std::ostream *os)
{
    *os << "rgba(" << color.red << ", " << color.green << ", " << color.blue << ", " << color.alpha << ")";
}

namespace {

using Shade = WorkbenchStyle::Shade;
using AdaptiveColor = WorkbenchStyle::AdaptiveColor;

// Builds the colour expected from a shade: its white value in all three channels, with the alpha
// unchanged.
StyleColor grey(double white, double alpha)
{
    return StyleColor{white, white, white, alpha};
}

struct ShadeCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char *name;
    // A shade is a white value and an alpha: {1, 0.14} is white at 14 percent.
    Shade dark;
    Shade light;
    bool increasedContrast;
    StyleColor expectedDark;
    StyleColor expectedLight;
};

class ShadeResolution : public testing::TestWithParam<ShadeCase>
{
};

// Each row is resolved for all three appearances under the row's own contrast flag.
TEST_P(ShadeResolution, RaisesOnlyTheExactFaintAndMutedPairs)
{
    const ShadeCase &c = GetParam();
    const AdaptiveColor color = AdaptiveColor::shades(c.dark, c.light);
    EXPECT_EQ(color.resolved(Appearance::dark, c.increasedContrast), c.expectedDark);
    EXPECT_EQ(color.resolved(Appearance::light, c.increasedContrast), c.expectedLight);
    // A desktop that states no preference draws like light.
    EXPECT_EQ(color.resolved(Appearance::unspecified, c.increasedContrast), c.expectedLight);
}

// Raising needs both halves of a pair to match. Faint, 0.14 on dark and 0.12 on light, becomes
// 0.24 and 0.22; muted goes from 0.55 to 0.62. In the near misses one half differs by 0.01, and
// then the matching half stays as it is too. The border row starts at the values faint is raised
// to and must come out unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShadeResolution,
    testing::Values(
        ShadeCase{"Faint", {1, 0.14}, {0, 0.12}, false, grey(1, 0.14), grey(0, 0.12)},
        ShadeCase{"FaintRaisedToBorder", {1, 0.14}, {0, 0.12}, true, grey(1, 0.24), grey(0, 0.22)},
        ShadeCase{"Muted", {1, 0.55}, {0, 0.55}, false, grey(1, 0.55), grey(0, 0.55)},
        ShadeCase{"MutedRaised", {1, 0.55}, {0, 0.55}, true, grey(1, 0.62), grey(0, 0.62)},
        ShadeCase{"NearMissDarkStays", {1, 0.15}, {0, 0.12}, true, grey(1, 0.15), grey(0, 0.12)},
        ShadeCase{"NearMissLightStays", {1, 0.14}, {0, 0.13}, true, grey(1, 0.14), grey(0, 0.13)},
        ShadeCase{"GreyDarkShadeStays", {0.9, 0.55}, {0, 0.55}, true, grey(0.9, 0.55), grey(0, 0.55)},
        ShadeCase{"PaperStays", {0, 1}, {1, 1}, true, grey(0, 1), grey(1, 1)},
        ShadeCase{"BorderIsNotRaisedFurther", {1, 0.24}, {0, 0.22}, true, grey(1, 0.24), grey(0, 0.22)}),
    [](const auto &info) { return std::string(info.param.name); });

// If the alpha of a named pair were changed without the rule, the pair would no longer be raised
// and these comparisons would fail.
TEST(WorkbenchStyle, NamedShadePairsFollowTheContrastRule)
{
    // The rule matches the named pairs themselves, not only hand-made copies of them.
    EXPECT_EQ(WorkbenchStyle::faintShade().resolved(Appearance::dark, true),
              WorkbenchStyle::borderShade().resolved(Appearance::dark, false));
    EXPECT_EQ(WorkbenchStyle::faintShade().resolved(Appearance::light, true),
              WorkbenchStyle::borderShade().resolved(Appearance::light, false));
    EXPECT_EQ(WorkbenchStyle::mutedShade().resolved(Appearance::light, true).alpha, 0.62);
}

TEST(WorkbenchStyle, AdaptiveRGBColoursPickTheAppearanceAndStayOpaque)
{
    const AdaptiveColor danger = WorkbenchStyle::danger();
    EXPECT_EQ(danger.resolved(Appearance::dark, false), WorkbenchStyle::recordingRed());
    EXPECT_EQ(danger.resolved(Appearance::light, false), WorkbenchStyle::destructiveRed());
    // The contrast flag is on here and changes nothing: the result is still the light variant.
    EXPECT_EQ(danger.resolved(Appearance::unspecified, true), WorkbenchStyle::destructiveRed());

    const AdaptiveColor translucent = AdaptiveColor::rgb(StyleColor{1, 0, 0, 0.3}, StyleColor{0, 0, 1, 0.3});
    // The alpha of 0.3 given above is dropped, and the resolved colour has alpha 1.
    EXPECT_EQ(translucent.resolved(Appearance::dark, false), (StyleColor{1, 0, 0, 1}));
}

struct FillCase
{
    const char *name;
    // Empty for a row that has no level, which gets no fill, like low and note.
    std::optional<LiveOutlineLevel> level;
    bool increasedContrast;
    std::optional<StyleColor> expected;
};

class HighlightFill : public testing::TestWithParam<FillCase>
{
};

// The contrast flag outranks the level: with it on, even high and medium give no fill.
TEST_P(HighlightFill, TintsOnlyHighAndMediumWithoutIncreasedContrast)
{
    EXPECT_EQ(WorkbenchStyle::highlightFill(GetParam().level, GetParam().increasedContrast), GetParam().expected);
}

// A tinted level gives its own colour at an opacity of 0.08. The last two rows repeat the first
// two with only the contrast flag changed, which pins the missing fill on that flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighlightFill,
    testing::Values(
        FillCase{"High", LiveOutlineLevel::high, false, WorkbenchStyle::recordingRed().withOpacity(0.08)},
        FillCase{"Medium", LiveOutlineLevel::medium, false, WorkbenchStyle::warning().withOpacity(0.08)},
        // No fill at all, not a transparent one: the row draws nothing behind it.
        FillCase{"Low", LiveOutlineLevel::low, false, std::nullopt},
        FillCase{"Note", LiveOutlineLevel::note, false, std::nullopt},
        FillCase{"NoLevel", std::nullopt, false, std::nullopt},
        FillCase{"HighUnderIncreasedContrast", LiveOutlineLevel::high, true, std::nullopt},
        FillCase{"MediumUnderIncreasedContrast", LiveOutlineLevel::medium, true, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WorkbenchStyle, SelectedListRowIsFilledWithTheTextColour)
{
    const auto selected = WorkbenchStyle::listRowSelectionBackground(true);
    const auto plain = WorkbenchStyle::listRowSelectionBackground(false);
    // The fill is fully opaque and turns with the appearance: white on dark, black on light.
    EXPECT_EQ(selected.fill.resolved(Appearance::dark, false), grey(1, 1));
    EXPECT_EQ(selected.fill.resolved(Appearance::light, false), grey(0, 1));
    // An unselected row has the same colour as fill and underlay, so its fill does not stand out.
    EXPECT_EQ(plain.fill, plain.underlay);
    EXPECT_EQ(selected.underlay, WorkbenchStyle::paperShade());
}

// --- buttons ------------------------------------------------------------------

TEST(WorkbenchButtonMetrics, PaddingFollowsTheControlSize)
{
    EXPECT_EQ(WorkbenchButtonMetrics::padding(ControlSize::mini), (ButtonPadding{8, 2}));
    EXPECT_EQ(WorkbenchButtonMetrics::padding(ControlSize::small), (ButtonPadding{12, 4}));
    EXPECT_EQ(WorkbenchButtonMetrics::padding(ControlSize::regular), (ButtonPadding{16, 8}));
    // Large shares the padding of regular; the padding stops growing there.
    EXPECT_EQ(WorkbenchButtonMetrics::padding(ControlSize::large), (ButtonPadding{16, 8}));
}

TEST(WorkbenchButtonMetrics, DisabledButtonsStayDimmedWhilePressed)
{
    // The arguments are enabled, then pressed. Disabled wins outright: the result is 0.5, not 0.5
    // times the pressed 0.85.
    EXPECT_EQ(WorkbenchButtonMetrics::opacity(false, true), 0.5);
    EXPECT_EQ(WorkbenchButtonMetrics::opacity(false, false), 0.5);
    EXPECT_EQ(WorkbenchButtonMetrics::opacity(true, true), 0.85);
    EXPECT_EQ(WorkbenchButtonMetrics::opacity(true, false), 1.0);
}

TEST(WorkbenchButtonMetrics, SecondaryButtonColours)
{
    using Colors = WorkbenchButtonMetrics::SecondaryColors;
    // Switched on, the button is an ink fill with paper text, destructive or not.
    const Colors on{WorkbenchStyle::paperShade(), WorkbenchStyle::ink(), std::nullopt};
    EXPECT_EQ(WorkbenchButtonMetrics::secondaryColors(true, false), on);
    EXPECT_EQ(WorkbenchButtonMetrics::secondaryColors(true, true), on);
    // The arguments are switched on, then destructive. Switched off, being destructive changes
    // only the text colour; the border stays and there is no fill.
    EXPECT_EQ(WorkbenchButtonMetrics::secondaryColors(false, true),
              (Colors{WorkbenchStyle::danger(), std::nullopt, WorkbenchStyle::borderShade()}));
    EXPECT_EQ(WorkbenchButtonMetrics::secondaryColors(false, false),
              (Colors{std::nullopt, std::nullopt, WorkbenchStyle::borderShade()}));
}

} // namespace
