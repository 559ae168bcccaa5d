#pragma once

#include <QLatin1StringView>

// The members of a note's JSON and of a queued change to it, spelt once for all that read
// and write them: the records' own coding and the note store's payloads, which must match
// it to the byte. A patch's members are the note's own.
namespace NoteJsonKeys {

inline constexpr QLatin1StringView id{"id"};
inline constexpr QLatin1StringView ownerId{"ownerId"};
inline constexpr QLatin1StringView courseSpaceId{"courseSpaceId"};
inline constexpr QLatin1StringView notebookId{"notebookId"};
inline constexpr QLatin1StringView recordingId{"recordingId"};
inline constexpr QLatin1StringView anchor{"anchor"};
inline constexpr QLatin1StringView title{"title"};
inline constexpr QLatin1StringView document{"document"};
inline constexpr QLatin1StringView plainText{"plainText"};
inline constexpr QLatin1StringView revision{"revision"};
inline constexpr QLatin1StringView createdAt{"createdAt"};
inline constexpr QLatin1StringView updatedAt{"updatedAt"};
inline constexpr QLatin1StringView trashedAt{"trashedAt"};
inline constexpr QLatin1StringView deletedAt{"deletedAt"};
inline constexpr QLatin1StringView trashGroupId{"trashGroupId"};
inline constexpr QLatin1StringView trashGroupState{"trashGroupState"};

// A queued change: its operation, the note it changes, the revision it was made on, and
// the patch of the note's members.
inline constexpr QLatin1StringView operationId{"operationId"};
inline constexpr QLatin1StringView noteId{"noteId"};
inline constexpr QLatin1StringView baseRevision{"baseRevision"};
inline constexpr QLatin1StringView patch{"patch"};

} // namespace NoteJsonKeys
