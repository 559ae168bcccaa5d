#pragma once

#include "library/LibraryIndex.h"
#include "library/NoteListQuery.h"
#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"
#include "model/RemoteTrashedContainer.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// What a library page shows: its sections of rows in order, or the state that stands in
// for an empty list, and whether rows name the course and notebook they live in. Plain
// values; pages get them from the builders and only draw them.

// The device word of library explanations; the main window is always this computer.
enum class LibraryDevice {
    mac,
    iPhone,
    iPad,
};

// One row of a library list, carrying the whole record. Recordings and notes are held
// through a shared pointer, so that a search's tens of thousands of rows share the records
// of the library they were found in instead of copying each one; copies of a row share it
// too, and rows compare by the records' values.
class LibraryRow final
{
public:
    enum class Kind {
        recording,
        note,
        notebook,
        trashedContainer,
        trashedRecording,
        trashedNote,
    };

    [[nodiscard]] static LibraryRow recording(Recording recording)
    {
        return LibraryRow(Kind::recording, std::make_shared<const Recording>(std::move(recording)));
    }
    // A row of a record that stays as it is for as long as `recording` holds it.
    [[nodiscard]] static LibraryRow recording(std::shared_ptr<const Recording> recording)
    {
        return LibraryRow(Kind::recording, std::move(recording));
    }
    [[nodiscard]] static LibraryRow note(Note note)
    {
        return LibraryRow(Kind::note, std::make_shared<const Note>(std::move(note)));
    }
    [[nodiscard]] static LibraryRow note(std::shared_ptr<const Note> note)
    {
        return LibraryRow(Kind::note, std::move(note));
    }
    [[nodiscard]] static LibraryRow notebook(RemoteNotebook notebook)
    {
        return LibraryRow(Kind::notebook, std::move(notebook));
    }
    [[nodiscard]] static LibraryRow trashedContainer(RemoteTrashedContainer container)
    {
        return LibraryRow(Kind::trashedContainer, std::move(container));
    }
    [[nodiscard]] static LibraryRow trashedRecording(Recording recording)
    {
        return LibraryRow(Kind::trashedRecording, std::make_shared<const Recording>(std::move(recording)));
    }
    [[nodiscard]] static LibraryRow trashedNote(Note note)
    {
        return LibraryRow(Kind::trashedNote, std::make_shared<const Note>(std::move(note)));
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // "recording-", "note-", "notebook-", "trashed-container-", "trashed-recording-" or
    // "trashed-note-", then the item's id: unique across kinds.
    [[nodiscard]] QString id() const;

    // The record, for the kinds that carry one of its type; null otherwise.
    [[nodiscard]] const Recording *recordingPayload() const
    {
        const auto *shared = std::get_if<std::shared_ptr<const Recording>>(&m_payload);
        return shared ? shared->get() : nullptr;
    }
    [[nodiscard]] const Note *notePayload() const
    {
        const auto *shared = std::get_if<std::shared_ptr<const Note>>(&m_payload);
        return shared ? shared->get() : nullptr;
    }
    [[nodiscard]] const RemoteNotebook *notebookPayload() const { return std::get_if<RemoteNotebook>(&m_payload); }
    [[nodiscard]] const RemoteTrashedContainer *trashedContainerPayload() const
    {
        return std::get_if<RemoteTrashedContainer>(&m_payload);
    }

    friend bool operator==(const LibraryRow &a, const LibraryRow &b);

private:
    using Payload = std::variant<std::shared_ptr<const Recording>, std::shared_ptr<const Note>, RemoteNotebook,
                                 RemoteTrashedContainer>;

    LibraryRow(Kind kind, Payload payload)
        : m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    Payload m_payload;
};

// One group of rows of a page, with an optional header.
struct LibrarySection
{
    // In declaration order; also the section's identity in lists.
    enum class Kind {
        notebooks,
        recordings,
        notes,
        deletedContainers,
        deletedRecordings,
        deletedNotes,
    };

    Kind kind = Kind::recordings;
    std::optional<QString> title; // none: the rows stand without a header
    std::vector<LibraryRow> rows;
    std::optional<QString> emptyText; // shown in place of the rows when there are none

    // "notebooks", "recordings", "notes", "deletedContainers", "deletedRecordings",
    // "deletedNotes"; any other text is none.
    [[nodiscard]] static QString rawValue(Kind kind);
    [[nodiscard]] static std::optional<Kind> kindFromRawValue(const QString &raw);

    friend bool operator==(const LibrarySection &, const LibrarySection &) = default;
};

// What a page shows instead of any list.
struct LibraryEmptyState
{
    struct Message
    {
        QString title;
        QString systemImage;
        QString description;
        friend bool operator==(const Message &, const Message &) = default;
    };
    struct NoSearchResults
    {
        QString query;
        friend bool operator==(const NoSearchResults &, const NoSearchResults &) = default;
    };
    // Notes exist, but none passes a note-list query; the library pages never show it.
    struct NoMatchingNotes
    {
        friend bool operator==(const NoMatchingNotes &, const NoMatchingNotes &) = default;
    };

    std::variant<Message, NoSearchResults, NoMatchingNotes> state;

    friend bool operator==(const LibraryEmptyState &, const LibraryEmptyState &) = default;
};

struct LibraryScreenContent
{
    std::vector<LibrarySection> sections; // in display order
    std::optional<LibraryEmptyState> emptyState; // when present, shown instead of the list
    // Recording and note rows name their course and notebook; false on a course's own page
    // and in the trash.
    bool showsContainer = false;

    friend bool operator==(const LibraryScreenContent &, const LibraryScreenContent &) = default;
};

// The snapshot of the workbench model every builder reads.
struct LibraryScreenInput
{
    LibraryIndex index;
    bool supportsRecordingTrash = false;
    bool supportsContainerTrash = false;
    std::vector<RemoteTrashedContainer> trashedContainers;
    std::vector<Recording> trashedRecordings;
    std::vector<Note> trashedNotes;
    // The main window builds every input without a note-list query, without listing
    // notebooks, and for this computer.
    std::optional<NoteListQuery> noteQuery;
    bool listsNotebooks = false;
    LibraryDevice device = LibraryDevice::mac;
};
