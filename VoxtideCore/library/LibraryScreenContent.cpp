#include "library/LibraryScreenContent.h"

#include <array>
#include <utility>

QString LibraryRow::id() const
{
    switch (m_kind) {
    case Kind::recording:
        return QStringLiteral("recording-") + std::get<Recording>(m_payload).id;
    case Kind::note:
        return QStringLiteral("note-") + std::get<Note>(m_payload).id;
    case Kind::notebook:
        return QStringLiteral("notebook-") + std::get<RemoteNotebook>(m_payload).id;
    case Kind::trashedContainer:
        return QStringLiteral("trashed-container-") + std::get<RemoteTrashedContainer>(m_payload).id;
    case Kind::trashedRecording:
        return QStringLiteral("trashed-recording-") + std::get<Recording>(m_payload).id;
    case Kind::trashedNote:
        return QStringLiteral("trashed-note-") + std::get<Note>(m_payload).id;
    }
    return {};
}

namespace {

constexpr std::array<std::pair<LibrarySection::Kind, const char *>, 6> sectionRawValues{{
    {LibrarySection::Kind::notebooks, "notebooks"},
    {LibrarySection::Kind::recordings, "recordings"},
    {LibrarySection::Kind::notes, "notes"},
    {LibrarySection::Kind::deletedContainers, "deletedContainers"},
    {LibrarySection::Kind::deletedRecordings, "deletedRecordings"},
    {LibrarySection::Kind::deletedNotes, "deletedNotes"},
}};

} // namespace

QString LibrarySection::rawValue(Kind kind)
{
    for (const auto &[each, raw] : sectionRawValues) {
        if (each == kind)
            return QString::fromLatin1(raw);
    }
    return {};
}

std::optional<LibrarySection::Kind> LibrarySection::kindFromRawValue(const QString &raw)
{
    for (const auto &[each, value] : sectionRawValues) {
        if (raw == QLatin1String(value))
            return each;
    }
    return std::nullopt;
}
