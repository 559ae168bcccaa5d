#pragma once

#include "kit/AccessibleItemViewList.h"

class LiveOutlineView;
class QAbstractItemView;

// What assistive technologies see of an outline's rows: one list ("Outline points") whose
// items are its rows, in order. A paragraph's header and the terms' heading are headings;
// a tagged point is one element that reads its tag, time and text, the prose one that
// reads its sentences, a term one that reads the term and its definition. The point or
// sentence playing now makes its row the selected item. While the outline jumps, a point
// offers one action named by its jump text ("Jump to 01:23"), the prose one per sentence
// and a header its press. Main thread only.
class LiveOutlineAccessible final : public AccessibleItemViewList
{
public:
    explicit LiveOutlineAccessible(QAbstractItemView *rows);
    ~LiveOutlineAccessible() override;
    LiveOutlineAccessible(const LiveOutlineAccessible &) = delete;
    LiveOutlineAccessible &operator=(const LiveOutlineAccessible &) = delete;

    // Makes the accessibility framework build this for every outline's rows; idempotent.
    static void install();

    // No rows once the rows have left their outline.
    [[nodiscard]] int childCount() const override;

private:
    [[nodiscard]] LiveOutlineView *outline() const;
};
