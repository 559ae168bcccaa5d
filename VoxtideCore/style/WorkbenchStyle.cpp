/*
 * Turns pairs of dark and light values into the colour that is painted. The functions for adaptive
 * colours just build a pair; the choice falls in resolved(), which sends grey pairs through
 * adaptiveShadeColor() and coloured pairs through adaptiveRGBColor(), so the contrast setting
 * reaches greys alone. The raising of greys is driven by a table whose entries must match the
 * pairs built further down number for number. No state is kept between calls.
 */
#include "style/WorkbenchStyle.h"

namespace {

using Shade = WorkbenchStyle::Shade;

constexpr Shade white(double alpha)
{
    return Shade{1, alpha};
}

constexpr Shade black(double alpha)
{
    return Shade{0, alpha};
}

// One rule of the contrast table: `dark` and `light` are the key, matched together, and the two
// raised shades replace them together.
struct ContrastRaise
{
    Shade dark;
    Shade light;
    Shade raisedDark;
    Shade raisedLight;
};

// Only these exact pairs are raised; a pair one step off (white at 0.15) is a
// deliberate colour of its own and stays as it is.
constexpr std::array contrastRaises{
    ContrastRaise{white(0.14), black(0.12), white(0.24), black(0.22)}, // faint becomes the border shade
    ContrastRaise{white(0.55), black(0.55), white(0.62), black(0.62)}, // muted
};

constexpr double highlightOpacity = 0.08;

StyleColor grey(Shade shade)
{
    // The one grey value goes into all three channels, so white(0.24) becomes {1, 1, 1, 0.24}.
    return StyleColor{shade.white, shade.white, shade.white, shade.alpha};
}

} // namespace

WorkbenchStyle::AdaptiveColor WorkbenchStyle::AdaptiveColor::rgb(StyleColor dark, StyleColor light)
{
    return AdaptiveColor(RGBPair{dark, light});
}

WorkbenchStyle::AdaptiveColor WorkbenchStyle::AdaptiveColor::shades(Shade dark, Shade light)
{
    return AdaptiveColor(ShadePair{dark, light});
}

StyleColor WorkbenchStyle::AdaptiveColor::resolved(Appearance appearance, bool increasedContrast) const
{
    if (const auto *pair = std::get_if<ShadePair>(&m_pair))
        return adaptiveShadeColor(appearance, increasedContrast, pair->dark, pair->light);
    // The variant has two alternatives, so what is not a ShadePair is an RGBPair; a third
    // alternative would need its own branch before this line.
    const auto &pair = std::get<RGBPair>(m_pair);
    return adaptiveRGBColor(appearance, pair.dark, pair.light);
}

StyleColor WorkbenchStyle::sRGBColor(double red, double green, double blue)
{
    return StyleColor{red, green, blue, 1};
}

StyleColor WorkbenchStyle::adaptiveRGBColor(Appearance appearance, StyleColor dark, StyleColor light)
{
    // Rebuilding the colour from its three channels drops its opacity: a colour passed in at 0.5
    // comes out at 1.
    const StyleColor chosen = appearance == Appearance::dark ? dark : light;
    return sRGBColor(chosen.red, chosen.green, chosen.blue);
}

StyleColor WorkbenchStyle::adaptiveShadeColor(Appearance appearance, bool increasedContrast, Shade dark, Shade light)
{
    if (increasedContrast) {
        for (const ContrastRaise &raise : contrastRaises) {
            // Both halves must match, whichever appearance is painted. White 0.14 with black 0.12
            // turns into 0.24 with 0.22, so a dark window paints white at 0.24; white 0.14 with
            // any other light shade stays at 0.14.
            if (dark == raise.dark && light == raise.light) {
                dark = raise.raisedDark;
                light = raise.raisedLight;
                // The pair has been overwritten by now, so going on would compare the raised
                // shades with the later entries.
                break;
            }
        }
    }
    return grey(appearance == Appearance::dark ? dark : light);
}

StyleColor WorkbenchStyle::accent()
{
    return StyleColor::fromRGB255(47, 107, 255);
}

StyleColor WorkbenchStyle::recordingRed()
{
    return StyleColor::fromRGB255(229, 72, 77);
}

StyleColor WorkbenchStyle::destructiveRed()
{
    return StyleColor::fromRGB255(196, 31, 41);
}

StyleColor WorkbenchStyle::warning()
{
    return StyleColor::fromRGB255(221, 115, 0);
}

StyleColor WorkbenchStyle::glyphWhite()
{
    return StyleColor{1, 1, 1, 1};
}

WorkbenchStyle::AdaptiveColor WorkbenchStyle::danger()
{
    return AdaptiveColor::rgb(recordingRed(), destructiveRed());
}

WorkbenchStyle::AdaptiveColor WorkbenchStyle::success()
{
    return AdaptiveColor::rgb(StyleColor::fromRGB255(79, 203, 151), StyleColor::fromRGB255(20, 118, 76));
}

WorkbenchStyle::AdaptiveColor WorkbenchStyle::ink()
{
    return AdaptiveColor::shades(white(1), black(1));
}

WorkbenchStyle::AdaptiveColor WorkbenchStyle::paperShade()
{
    return AdaptiveColor::shades(black(1), white(1));
}

WorkbenchStyle::AdaptiveColor WorkbenchStyle::borderShade()
{
    return AdaptiveColor::shades(white(0.24), black(0.22));
}

WorkbenchStyle::AdaptiveColor WorkbenchStyle::faintShade()
{
    // These two numbers are also the key of the first entry of contrastRaises. Change them in both
    // places, or Increase Contrast no longer raises this shade. The same holds for mutedShade()
    // and the second entry.
    return AdaptiveColor::shades(white(0.14), black(0.12));
}

WorkbenchStyle::AdaptiveColor WorkbenchStyle::mutedShade()
{
    return AdaptiveColor::shades(white(0.55), black(0.55));
}

WorkbenchStyle::AdaptiveColor WorkbenchStyle::notesMutedShade()
{
    return AdaptiveColor::shades(white(0.62), black(0.62));
}

WorkbenchStyle::AdaptiveColor WorkbenchStyle::notesDividerShade()
{
    return AdaptiveColor::shades(white(0.08), black(0.08));
}

std::array<WorkbenchStyle::GradientStop, 3> WorkbenchStyle::aiGradientStops()
{
    return {
        GradientStop{StyleColor::fromRGB255(47, 107, 255), 0},
        GradientStop{StyleColor::fromRGB255(26, 155, 174), 0.55},
        GradientStop{StyleColor::fromRGB255(31, 157, 102), 1},
    };
}

std::optional<StyleColor> WorkbenchStyle::highlightFill(std::optional<LiveOutlineLevel> level, bool increasedContrast)
{
    // The contrast setting is tested before the level, so even a high level gets no fill under it.
    if (increasedContrast || !level)
        return std::nullopt;
    switch (*level) {
    case LiveOutlineLevel::high:
        return recordingRed().withOpacity(highlightOpacity);
    case LiveOutlineLevel::medium:
        return warning().withOpacity(highlightOpacity);
    case LiveOutlineLevel::low:
    case LiveOutlineLevel::note:
        return std::nullopt;
    }
    // Reached only when the value is none of the enumerators; the switch has no default, so
    // compilers can warn about a level without a case.
    return std::nullopt;
}

WorkbenchStyle::ListRowBackground WorkbenchStyle::listRowSelectionBackground(bool isSelected)
{
    static constexpr double horizontalInset = 8;
    // An unselected row has the same opaque shade as fill and underlay, so its rounded rectangle
    // does not show.
    return ListRowBackground{isSelected ? ink() : paperShade(), paperShade(), cornerRadius, horizontalInset};
}
