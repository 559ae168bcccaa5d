/*
 * Derives the inspector's content by first match from the values passed in and stores nothing, so
 * callers ask again after a change.
 */
#include "shell/InspectorChoice.h"

#include "model/Note.h"
#include "workbench/WorkbenchNavigation.h"

#include <algorithm>

InspectorChoice InspectorChoice::of(const WorkbenchNavigation &navigation, std::span<const Note> notes)
{
    if (!navigation.path.isEmpty()) {
        const WorkbenchDetail &top = navigation.path.last();
        if (top.kind == WorkbenchDetail::Kind::recording)
            return {Kind::recording, top.id};
        const bool exists = std::ranges::any_of(notes, [&](const Note &note) { return note.id == top.id; });
        // The ID is kept for a missing note too, so two different missing notes compare unequal.
        return {exists ? Kind::note : Kind::noteNotFound, top.id};
    }
    // A search text of blanks alone counts as no search.
    if (navigation.route.kind() == WorkbenchRoute::Kind::live && navigation.searchText.trimmed().isEmpty())
        return {Kind::live, {}};
    return {};
}

LiveInspectorContent liveInspectorContent(LiveSessionPhase phase, const std::optional<LiveOutline> &outline,
                                          const std::optional<LiveTranslationSummary> &summary)
{
    if (phase == LiveSessionPhase::idle)
        return {};
    if (outline)
        return LiveInspectorContent::outline(*outline);
    if (summary)
        return LiveInspectorContent::summary(*summary);
    return {};
}
