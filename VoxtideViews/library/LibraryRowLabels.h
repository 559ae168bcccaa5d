#pragma once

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
// Main thread only. The records must outlive the label.

// A recording: with a title, the title and its compact time stamp, then its capsules,
// keywords and place, the naming mark and its duration; without one, its date and time over
// its detail line.
struct LibraryRecordingRowLabel
{
    const Recording &recording;
    QString summary;                  // shown only without a title
    std::optional<QString> placement; // shown only with a title
    bool isSelected = false;

    // The content's height: the same for every recording, titled or not.
    [[nodiscard]] static qreal height();
    void paint(QPainter &painter, const QRectF &content, const ViewEnvironment &environment) const;
};

// A note: its symbol in a 20 pt column, then its title over its detail line.
struct LibraryNoteRowLabel
{
    const Note &note;
    QString title;
    QString summary;
    bool isSelected = false;

    [[nodiscard]] static qreal height();
    void paint(QPainter &painter, const QRectF &content, const ViewEnvironment &environment) const;
};
