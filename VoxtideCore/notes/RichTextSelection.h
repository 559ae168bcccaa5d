#pragma once

#include <QtGlobal>

#include <algorithm>

// A selection of the note editor in UTF-16 units of its rendered text; never negative.
struct RichTextSelection
{
    qint64 location = 0;
    qint64 length = 0;

    RichTextSelection() = default;
    RichTextSelection(qint64 location, qint64 length)
        : location(std::max<qint64>(location, 0))
        , length(std::max<qint64>(length, 0))
    {
    }

    friend bool operator==(const RichTextSelection &, const RichTextSelection &) = default;
};
