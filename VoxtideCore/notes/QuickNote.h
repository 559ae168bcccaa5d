#pragma once

#include "model/Note.h"
#include "model/RichTextDocument.h"

#include <QString>

#include <optional>
#include <span>

// The quick note of a recording: the oldest live note linked to it, edited in the panel
// docked under the live captions or a recording's page.

// What the panel holds before the recording has a quick note (or while the quick note is
// not the selected note): the typed document, for one recording.
struct QuickNotePending
{
    QString recordingID;
    RichTextDocument document;

    friend bool operator==(const QuickNotePending &, const QuickNotePending &) = default;
};

// The note is neither trashed nor deleted and names the recording, by its own recording id
// or by its anchor's (a note naming another recording still counts through its anchor).
[[nodiscard]] bool isLiveNote(const Note &note, const QString &recordingID);

// The recording's quick note: of its live notes the one created first, the smaller id
// among equal times. Later notes linked to the recording do not replace it.
[[nodiscard]] std::optional<Note> quickNote(const QString &recordingID, std::span<const Note> notes);

// The heights of a page's stage and of the quick-note panel docked under it, in points.
struct QuickNoteHeights
{
    double panel = 0;
    double stage = 0;

    friend bool operator==(const QuickNoteHeights &, const QuickNoteHeights &) = default;
};

namespace QuickNoteLayout {
// The panel's header, and the whole panel while collapsed.
inline constexpr double headerHeight = 36;
// Kept for the page above an expanded panel...
inline constexpr double stageReserve = 240;
// ...unless the panel would be smaller than this.
inline constexpr double minimumPanelHeight = 140;
// What one step of the resize handle's accessibility action adds or takes.
inline constexpr double accessibilityStep = 40;
} // namespace QuickNoteLayout

// The one rule for every page that docks a quick note. Collapsed: the header alone, the
// page the rest. Expanded: the stored height (a third of the page when none is stored: a
// value not above 0, or not a number), rounded half away from zero, leaving 240 for the
// page, but never below 140; the page gets what remains, down to 0.
[[nodiscard]] QuickNoteHeights quickNoteHeights(bool collapsed, double storedHeight, double available);

// The height a resize to `requested` stores: rounded half away from zero, leaving 240 for
// the page of `available`, never below 140.
[[nodiscard]] double resizedQuickNoteHeight(double requested, double available);
