#pragma once

#include "insights/LiveInspectorContent.h"
#include "shell/LiveSessionPhase.h"

#include <QString>

#include <optional>
#include <span>

struct WorkbenchNavigation;
struct Note;

// What the main window's inspector column shows, following the detail column: the open
// recording's insights, the open note (or "Note not found" when it is gone), the live
// outline or summary beside the live page, and otherwise "Nothing to inspect".
struct InspectorChoice final
{
    enum class Kind {
        recording,
        note,
        noteNotFound,
        live,
        nothing,
    };

    Kind kind = Kind::nothing;
    QString id; // the recording's or the note's

    // The first that holds: a recording on top of the path; a note on top that `notes`
    // holds; a note it does not hold; the live page (the live route, no detail, no search);
    // anything else.
    [[nodiscard]] static InspectorChoice of(const WorkbenchNavigation &navigation, std::span<const Note> notes);

    friend bool operator==(const InspectorChoice &, const InspectorChoice &) = default;
};

// The live part of the inspector: nothing once the session is idle (even with the last
// outline and summary still held), else the outline, else the summary, else nothing.
[[nodiscard]] LiveInspectorContent liveInspectorContent(LiveSessionPhase phase,
                                                        const std::optional<LiveOutline> &outline,
                                                        const std::optional<LiveTranslationSummary> &summary);
