#pragma once

#include "kit/AccessibleItemViewList.h"

class LibraryRowsView;

// What assistive technologies see of a library list: one list ("Library") whose items are
// its rows in order. A section's header is a heading, its empty text static text; a
// recording or note row is one list item named by the recording's title and date or the
// note's title, described by its second line as shown, with its detail line as value,
// selected with the list's selection, whose press opens it. A row tells of a new name or
// description; the rows of a page that is not shown are neither visible nor showing.
// Main thread only.
class LibraryListAccessible final : public AccessibleItemViewList
{
public:
    explicit LibraryListAccessible(LibraryRowsView *rows);
    ~LibraryListAccessible() override;
    LibraryListAccessible(const LibraryListAccessible &) = delete;
    LibraryListAccessible &operator=(const LibraryListAccessible &) = delete;

    // Makes the accessibility framework build this for every library list; idempotent.
    static void install();
};
