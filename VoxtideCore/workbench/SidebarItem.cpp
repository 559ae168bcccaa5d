/*
 * Each accessor tries recordingPayload() first and, when that is null, reads the Note with
 * std::get. This holds while the variant has exactly two alternatives: a third would make std::get
 * throw here.
 */
#include "workbench/SidebarItem.h"

#include "foundation/MomentText.h"
#include "library/LibraryRowTexts.h"
#include "recordings/RecordingTitles.h"

WorkbenchDetail SidebarItem::id() const
{
    if (const Recording *recording = recordingPayload())
        return WorkbenchDetail::recording(recording->id);
    return WorkbenchDetail::note(std::get<Note>(m_payload).id);
}

QString SidebarItem::title(const QDateTime &now, const QLocale &locale) const
{
    if (const Recording *recording = recordingPayload())
        return recordingDisplayTitle(*recording, now, locale);
    return noteRowTitle(std::get<Note>(m_payload));
}

std::optional<QString> SidebarItem::trailingText() const
{
    // An unset optional, not an empty string, says that a note has nothing to show there.
    if (const Recording *recording = recordingPayload())
        return momentText(recording->durationMs);
    return std::nullopt;
}

QString SidebarItem::accessibilityTitle(const QLocale &locale) const
{
    if (const Recording *recording = recordingPayload())
        return recordingAccessibilityLabel(*recording, locale);
    return noteRowTitle(std::get<Note>(m_payload));
}

// The prefix keeps a recording and a note apart even if their ids are equal.
QString SidebarItem::accessibilityIdentifier() const
{
    if (const Recording *recording = recordingPayload())
        return QStringLiteral("mac-sidebar-recording-") + recording->id;
    return QStringLiteral("mac-sidebar-note-") + std::get<Note>(m_payload).id;
}
