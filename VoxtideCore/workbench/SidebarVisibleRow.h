#pragma once

#include "workbench/SidebarGroup.h"
#include "workbench/WorkbenchNavigation.h"

#include <optional>

// One row of the sidebar's flattened list, the list the arrow keys walk: its identity, the
// expandable group it belongs to (none outside any group) and whether it heads that group.
struct SidebarVisibleRow final
{
    SidebarRow row;
    std::optional<SidebarGroup> group;
    bool isGroupHeader = false;

    friend bool operator==(const SidebarVisibleRow &, const SidebarVisibleRow &) = default;
};
