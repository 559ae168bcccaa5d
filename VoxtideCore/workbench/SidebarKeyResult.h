#pragma once

#include "workbench/SidebarGroup.h"
#include "workbench/WorkbenchNavigation.h"

#include <optional>

// The arrow keys the sidebar's list answers; the list ignores every other direction.
enum class SidebarMoveDirection {
    up,
    down,
    left,
    right,
};

// A group to expand (true) or collapse (false).
struct SidebarToggle final
{
    SidebarGroup group;
    bool expand = false;

    friend bool operator==(const SidebarToggle &, const SidebarToggle &) = default;
};

// What an arrow key does: the row to highlight afterwards and a group to expand or
// collapse. The caller applies the toggle first, then moves the highlight.
struct SidebarKeyResult final
{
    std::optional<SidebarRow> highlight;
    std::optional<SidebarToggle> toggle;

    friend bool operator==(const SidebarKeyResult &, const SidebarKeyResult &) = default;
};
