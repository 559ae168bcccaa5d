/*
 * Gives library rows and sections their identity and equality: a row's id is built from its kind
 * and its record's id, rows compare by the records they hold, and section kinds translate to and
 * from fixed texts through one shared table.
 */
#include "library/LibraryScreenContent.h"

#include <array>
#include <utility>

// The kind tells apart rows whose payload type is the same: a note with id "7" is "note-7" in a
// list and "trashed-note-7" in the trash. The record is dereferenced unchecked, so a row built
// from a shared pointer must not hold null.
QString LibraryRow::id() const
{
    switch (m_kind) {
    case Kind::recording:
        return QStringLiteral("recording-") + recordingPayload()->id;
    case Kind::note:
        return QStringLiteral("note-") + notePayload()->id;
    case Kind::notebook:
        return QStringLiteral("notebook-") + std::get<RemoteNotebook>(m_payload).id;
    case Kind::trashedContainer:
        return QStringLiteral("trashed-container-") + std::get<RemoteTrashedContainer>(m_payload).id;
    case Kind::trashedRecording:
        return QStringLiteral("trashed-recording-") + recordingPayload()->id;
    case Kind::trashedNote:
        return QStringLiteral("trashed-note-") + notePayload()->id;
    }
    return {};
}

namespace {

template <typename Record>
bool sameRecord(const std::shared_ptr<const Record> &a, const std::shared_ptr<const Record> &b)
{
    // The pointer test comes first, so rows sharing one record skip the comparison of its fields;
    // two nulls are equal, one null is not.
    return a == b || (a && b && *a == *b);
}

} // namespace

bool operator==(const LibraryRow &a, const LibraryRow &b)
{
    // Equal payload indexes are what let std::get below succeed without throwing.
    if (a.m_kind != b.m_kind || a.m_payload.index() != b.m_payload.index())
        return false;
    return std::visit(
        [&b](const auto &payload) {
            using Payload = std::decay_t<decltype(payload)>;
            const Payload &other = std::get<Payload>(b.m_payload);
            // A shared pointer's own == compares addresses, which would call equal copies of a
            // record different.
            if constexpr (std::is_same_v<Payload, std::shared_ptr<const Recording>>
                          || std::is_same_v<Payload, std::shared_ptr<const Note>>)
                return sameRecord(payload, other);
            else
                return payload == other;
        },
        a.m_payload);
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
    // The comparison is exact, case included: "notes" is found, "Notes" gives none.
    for (const auto &[each, value] : sectionRawValues) {
        if (raw == QLatin1String(value))
            return each;
    }
    return std::nullopt;
}
