#pragma once

#include "style/WorkbenchStyle.h"

// The one look of the settings panes: a form of sections, each a rounded card of rows
// with an optional heading above and an optional note below. The metrics are points; the
// colours are greys of the appearance, resolved when painted.
struct SettingsFormStyle final
{
    SettingsFormStyle() = delete;

    // The form.
    static constexpr int formMargin = 24;
    static constexpr int sectionSpacing = 24;
    // Between a section's heading, card and note.
    static constexpr int sectionContentSpacing = 8;
    // Of the heading and the note, left and right.
    static constexpr int textHorizontalMargin = 12;

    // The card and its rows.
    static constexpr double cardCornerRadius = 10;
    static constexpr int rowHorizontalPadding = 12;
    static constexpr int rowVerticalPadding = 10;
    static constexpr int separatorThickness = 1;
    static constexpr int separatorHorizontalMargin = 12;

    // A labelled row and a toggle row: label, a flexible space of at least this, control.
    static constexpr int rowSpacing = 12;
    static constexpr int rowMinimumFlexibleSpace = 12;
    // Where a narrow card leaves less, the room that still keeps a label on one line
    // beside its control: the spacing and the space give way down to this.
    static constexpr int rowTightestSpacing = 4;

    // Behind the form, and the card's surface: black in the dark appearance, white in the
    // light one, so that only the outline sets a card apart.
    [[nodiscard]] static WorkbenchStyle::AdaptiveColor background() { return WorkbenchStyle::paperShade(); }
    [[nodiscard]] static WorkbenchStyle::AdaptiveColor cardOutline() { return WorkbenchStyle::borderShade(); }
    // Increase Contrast raises it to the outline's strength.
    [[nodiscard]] static WorkbenchStyle::AdaptiveColor rowSeparator() { return WorkbenchStyle::faintShade(); }
    [[nodiscard]] static WorkbenchStyle::AdaptiveColor sectionNote()
    {
        return WorkbenchStyle::AdaptiveColor::shades({1, 0.62}, {0, 0.62});
    }
};
