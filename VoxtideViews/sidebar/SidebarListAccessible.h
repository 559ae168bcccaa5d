#pragma once

#include "kit/AccessibleItemViewList.h"

class SidebarListView;

// What assistive technologies see of the sidebar's list ("Sidebar"): its entries in order.
// "Library" and "Courses" are headings; every row and "Show all" entry is one list item
// named by its accessibility title, a library group's count read with it ("All recordings,
// 25"), with an item's detail line or a group's "Expanded"/"Collapsed" as value, selected
// while it is the sidebar's highlight, expandable and expanded or collapsed when it heads a
// group. A press opens the row; a group header also offers "Expand" or "Collapse".
// Main thread only.
class SidebarListAccessible final : public AccessibleItemViewList
{
public:
    explicit SidebarListAccessible(SidebarListView *list);
    ~SidebarListAccessible() override;
    SidebarListAccessible(const SidebarListAccessible &) = delete;
    SidebarListAccessible &operator=(const SidebarListAccessible &) = delete;

    // Makes the accessibility framework build this for every sidebar list; idempotent.
    static void install();
};
