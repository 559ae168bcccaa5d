#pragma once

#include "library/LibraryScreenContent.h"
#include "workbench/SidebarItem.h"
#include "workbench/WorkbenchNavigation.h"

#include <vector>

// What one library group of the sidebar lists: its category (All recordings or All notes),
// the first items of that list and how many the whole list holds.
struct SidebarDisclosure final
{
    WorkbenchRoute category;
    std::vector<SidebarItem> items;
    qsizetype totalCount = 0;

    // Recording rows become recording items and note rows note items, in order; rows of any
    // other kind are dropped.
    [[nodiscard]] static SidebarDisclosure fromRows(WorkbenchRoute category, const std::vector<LibraryRow> &rows,
                                                    qsizetype totalCount);

    // Whether the group's last entry leads to the whole list.
    [[nodiscard]] bool showsShowAll() const { return qsizetype(items.size()) < totalCount; }

    friend bool operator==(const SidebarDisclosure &, const SidebarDisclosure &) = default;
};
