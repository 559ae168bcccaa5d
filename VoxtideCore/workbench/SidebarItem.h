#pragma once

#include "model/Note.h"
#include "model/Recording.h"
#include "workbench/WorkbenchNavigation.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <variant>

// One recording or note listed under a library group of the sidebar, with the texts its row
// shows and a screen reader reads. Pure functions of the record (and of the present moment
// and the user's locale, which the caller passes).
class SidebarItem final
{
public:
    [[nodiscard]] static SidebarItem recording(Recording recording) { return SidebarItem(std::move(recording)); }
    [[nodiscard]] static SidebarItem note(Note note) { return SidebarItem(std::move(note)); }

    // The record, for the case that carries it; null otherwise.
    [[nodiscard]] const Recording *recordingPayload() const { return std::get_if<Recording>(&m_payload); }
    [[nodiscard]] const Note *notePayload() const { return std::get_if<Note>(&m_payload); }

    // The detail page the row opens.
    [[nodiscard]] WorkbenchDetail id() const;

    // A note's own title, or "Untitled note" when it has no characters (blanks are shown as
    // they are); a recording's display title, relative to `now`.
    [[nodiscard]] QString title(const QDateTime &now, const QLocale &locale = QLocale()) const;
    // A recording's duration as "mm:ss" (minutes not folded into hours, a negative duration
    // as 00:00); none for a note.
    [[nodiscard]] std::optional<QString> trailingText() const;
    // A note's title as shown; a recording's trimmed title, ", " and the date and time it was
    // made (the date and time alone without a title).
    [[nodiscard]] QString accessibilityTitle(const QLocale &locale = QLocale()) const;
    // "mac-sidebar-recording-" or "mac-sidebar-note-" and the id; tools address rows by it.
    [[nodiscard]] QString accessibilityIdentifier() const;

    friend bool operator==(const SidebarItem &, const SidebarItem &) = default;

private:
    explicit SidebarItem(std::variant<Recording, Note> payload)
        : m_payload(std::move(payload))
    {
    }

    std::variant<Recording, Note> m_payload;
};
