#pragma once

#include "kit/AccessibleRowCache.h"

#include <QAccessibleWidget>

class LibraryRowsView;

// What assistive technologies see of a library list: one list ("Library") whose items are
// its rows in order. A section's header is a heading, its empty text static text; a
// recording or note row is one button named by the recording's title and date or the note's
// title, with its detail line as value, selected with the list's selection, whose press
// opens it. Main thread only.
class LibraryListAccessible final : public QAccessibleWidget
{
public:
    explicit LibraryListAccessible(LibraryRowsView *rows);
    ~LibraryListAccessible() override;
    LibraryListAccessible(const LibraryListAccessible &) = delete;
    LibraryListAccessible &operator=(const LibraryListAccessible &) = delete;

    // Makes the accessibility framework build this for every library list; idempotent.
    static void install();

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override;
    // The keyboard's row, while the rows have the focus.
    [[nodiscard]] QAccessibleInterface *focusChild() const override;

private:
    [[nodiscard]] LibraryRowsView *rows() const;

    mutable AccessibleRowCache m_rows;
};
