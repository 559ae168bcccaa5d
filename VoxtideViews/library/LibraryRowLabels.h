#pragma once

#include "library/LibraryListContent.h"
#include "model/Note.h"
#include "model/Recording.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class ViewEnvironment;

// The contents of the library's recording and note rows, painted by the list's delegate
// into the row's content rectangle (inside the row's chip and padding). One line each is
// never wrapped: what does not fit is shortened at its end, the keywords and place first.
//
// Main thread only. The records and texts must outlive the label.

// A recording: with a title, the title and its compact time stamp, then its capsules,
// keywords and place, the naming mark and its duration; without one, its date and time over
// its detail line.
struct LibraryRecordingRowLabel
{
    const Recording &recording;
    // Its title, or without one its date and summary; with one its stamp, keywords and
    // place; its mode and duration.
    const LibraryListContent::RowTexts &texts;
    bool isSelected = false;

    // The content's height: the same for every recording, titled or not.
    [[nodiscard]] static qreal height();
    void paint(QPainter &painter, const QRectF &content, const ViewEnvironment &environment) const;
};

// A note: its symbol in a 20 pt column, then its title over its detail line.
struct LibraryNoteRowLabel
{
    const Note &note;
    const LibraryListContent::RowTexts &texts; // its title and summary
    bool isSelected = false;

    [[nodiscard]] static qreal height();
    void paint(QPainter &painter, const QRectF &content, const ViewEnvironment &environment) const;
};
