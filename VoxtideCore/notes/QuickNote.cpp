/*
 * Picks a recording's quick note and divides a page's height between stage and panel. The note
 * choice filters through isLiveNote, and both height functions clean the page height first, then
 * share one fitting step, so a dragged height and a stored one obey the same limits.
 */
#include "notes/QuickNote.h"

#include <algorithm>
#include <cmath>

bool isLiveNote(const Note &note, const QString &recordingID)
{
    if (note.trashedAt || note.deletedAt)
        return false;
    if (note.recordingId && *note.recordingId == recordingID)
        return true;
    return note.anchor && note.anchor->recordingId == recordingID;
}

std::optional<Note> quickNote(const QString &recordingID, std::span<const Note> notes)
{
    const Note *oldest = nullptr;
    for (const Note &note : notes) {
        if (!isLiveNote(note, recordingID))
            continue;
        // Comparing ids on equal times makes the choice independent of the order of `notes`.
        if (!oldest || note.createdAt < oldest->createdAt
            || (note.createdAt == oldest->createdAt && note.id < oldest->id))
            oldest = &note;
    }
    if (!oldest)
        return std::nullopt;
    return *oldest;
}

namespace {

// A page height that is negative or not a finite number leaves no room.
double usableQuickNoteSpace(double available)
{
    return std::isfinite(available) && available > 0 ? available : 0;
}

double fittedQuickNotePanel(double wanted, double space)
{
    double height = std::round(wanted);
    // NaN needs its own test: it fails each comparison, so it would pass through std::max as the
    // result. With no stored height, a space of 600 gives 200; a space of 300 gives 100, then 60,
    // then 140.
    if (!std::isfinite(height) || space - height < QuickNoteLayout::stageReserve)
        height = space - QuickNoteLayout::stageReserve;
    return std::max(height, QuickNoteLayout::minimumPanelHeight);
}

} // namespace

QuickNoteHeights quickNoteHeights(bool collapsed, double storedHeight, double available)
{
    const double space = usableQuickNoteSpace(available);
    if (collapsed)
        return {QuickNoteLayout::headerHeight, std::max(space - QuickNoteLayout::headerHeight, 0.0)};
    const bool isSized = storedHeight > 0; // false for NaN too
    const double panel = fittedQuickNotePanel(isSized ? storedHeight : space / 3, space);
    return {panel, std::max(space - panel, 0.0)};
}

double resizedQuickNoteHeight(double requested, double available)
{
    return fittedQuickNotePanel(requested, usableQuickNoteSpace(available));
}
