#pragma once

#include "model/Appearance.h"
#include "model/LiveOutlinePoint.h"
#include "style/StyleColor.h"

#include <array>
#include <optional>
#include <variant>

// The colours every window draws with: grey shades that follow the appearance, a few
// named colours, and the gradient of the record button and the AI marks.
//
// Colours that depend on the appearance are AdaptiveColor values, resolved each time
// they are painted with the appearance and the Increase Contrast setting of that
// moment, so a change of either shows at the next repaint. Plain values; any thread.
class WorkbenchStyle final
{
public:
    WorkbenchStyle() = delete;

    // The corner radius of the continuous rounded rectangles of buttons and list rows.
    static constexpr double cornerRadius = 7;

    // A grey: 0 is black, 1 white; `alpha` is its opacity. Equal only when both
    // numbers are exactly equal, which the Increase Contrast rule relies on.
    struct Shade
    {
        double white = 0;
        double alpha = 1;

        friend constexpr bool operator==(const Shade &, const Shade &) = default;
    };

    // A colour with one value for the dark and one for the light appearance.
    class AdaptiveColor final
    {
    public:
        [[nodiscard]] static AdaptiveColor rgb(StyleColor dark, StyleColor light);
        // Greys are kept as shades, not colours, because Increase Contrast raises
        // some pairs of them.
        [[nodiscard]] static AdaptiveColor shades(Shade dark, Shade light);

        [[nodiscard]] StyleColor resolved(Appearance appearance, bool increasedContrast) const;

        friend bool operator==(const AdaptiveColor &, const AdaptiveColor &) = default;

    private:
        struct RGBPair
        {
            StyleColor dark;
            StyleColor light;
            friend bool operator==(const RGBPair &, const RGBPair &) = default;
        };
        struct ShadePair
        {
            Shade dark;
            Shade light;
            friend bool operator==(const ShadePair &, const ShadePair &) = default;
        };

        template <typename T>
        explicit AdaptiveColor(T pair)
            : m_pair(pair)
        {
        }

        std::variant<RGBPair, ShadePair> m_pair;
    };

    struct GradientStop
    {
        StyleColor color;
        double location = 0; // 0 at the start of the gradient, 1 at its end

        friend constexpr bool operator==(const GradientStop &, const GradientStop &) = default;
    };

    // What a library list row draws behind its content: a rounded rectangle in
    // `fill`, inset from the row's left and right edges, over `underlay`, which also
    // extends under the window's safe areas.
    struct ListRowBackground
    {
        AdaptiveColor fill;
        AdaptiveColor underlay;
        double cornerRadius = 0;
        double horizontalInset = 0;
    };

    // sRGB components 0 to 1, fully opaque.
    [[nodiscard]] static StyleColor sRGBColor(double red, double green, double blue);
    // The triple of the appearance (dark first), fully opaque.
    [[nodiscard]] static StyleColor adaptiveRGBColor(Appearance appearance, StyleColor dark, StyleColor light);
    // The grey of the appearance (dark first) at its own opacity, after Increase
    // Contrast has raised the faint and the muted pair.
    [[nodiscard]] static StyleColor adaptiveShadeColor(Appearance appearance, bool increasedContrast, Shade dark,
                                                       Shade light);

    // Fixed colours, the same in both appearances.
    [[nodiscard]] static StyleColor accent();         // tint of the main window
    [[nodiscard]] static StyleColor recordingRed();   // record controls, high outline level
    [[nodiscard]] static StyleColor destructiveRed(); // destructive actions, restriction cards
    [[nodiscard]] static StyleColor warning();        // warning icons, badges, medium outline level
    [[nodiscard]] static StyleColor glyphWhite();     // the glyph on the record button

    // Adaptive colours.
    [[nodiscard]] static AdaptiveColor danger();  // error texts, destructive labels
    [[nodiscard]] static AdaptiveColor success(); // met requirements
    [[nodiscard]] static AdaptiveColor ink();     // text-coloured fills
    [[nodiscard]] static AdaptiveColor paperShade();
    [[nodiscard]] static AdaptiveColor borderShade();
    [[nodiscard]] static AdaptiveColor faintShade();
    [[nodiscard]] static AdaptiveColor mutedShade();
    // The note views' quieter grey, and the hairline under their headers.
    [[nodiscard]] static AdaptiveColor notesMutedShade();
    [[nodiscard]] static AdaptiveColor notesDividerShade();

    // The stops of the AI gradient, which runs from the top-leading to the
    // bottom-trailing corner of what it fills.
    [[nodiscard]] static std::array<GradientStop, 3> aiGradientStops();

    // The fill behind an outline row or caption of that level: a faint red for high,
    // a faint orange for medium; nothing at all for the other levels, for no level,
    // and under Increase Contrast, which drops faint tinted backgrounds.
    [[nodiscard]] static std::optional<StyleColor> highlightFill(std::optional<LiveOutlineLevel> level,
                                                                 bool increasedContrast);

    [[nodiscard]] static ListRowBackground listRowSelectionBackground(bool isSelected);
};
