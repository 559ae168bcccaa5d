/*
 * Decides what the inspector shows. The top of the navigation path comes first, then the live
 * route, and otherwise the default choice is returned. For the live case, the session phase
 * decides whether there is content at all, and an outline is preferred to a summary.
 */
#include "shell/MacInspectorChoice.h"

#include "model/Note.h"
#include "workbench/MacNavigation.h"

#include <algorithm>

MacInspectorChoice MacInspectorChoice::of(const MacNavigation &navigation, std::span<const Note> notes)
{
    if (!navigation.path.isEmpty()) {
        const MacDetail &top = navigation.path.last();
        if (top.kind == MacDetail::Kind::recording)
            return {Kind::recording, top.id};
        // The path may still hold the id of a note that is no longer in the list; the id is kept
        // in the result either way.
        const bool exists = std::ranges::any_of(notes, [&](const Note &note) { return note.id == top.id; });
        return {exists ? Kind::note : Kind::noteNotFound, top.id};
    }
    // A search text of spaces alone counts as no search; any other text leaves the live inspector.
    if (navigation.route.kind() == MacRoute::Kind::live && navigation.searchText.trimmed().isEmpty())
        return {Kind::live, {}};
    return {};
}

LiveInspectorContent liveInspectorContent(LiveSessionPhase phase, const std::optional<LiveOutline> &outline,
                                          const std::optional<LiveTranslationSummary> &summary)
{
    // An idle session shows neither, even when an outline or a summary is still passed in.
    if (phase == LiveSessionPhase::idle)
        return {};
    if (outline)
        return LiveInspectorContent::outline(*outline);
    if (summary)
        return LiveInspectorContent::summary(*summary);
    return {};
}
