#pragma once

#include "model/Note.h"

#include <QCoroTask>

#include <optional>
#include <vector>

// What the note views need of a note store: the live notes, saving one and moving one
// to the trash. `LocalNoteStore` is the one implementation.
class NoteRepository
{
public:
    virtual ~NoteRepository() = default;

    [[nodiscard]] virtual QCoro::Task<std::vector<Note>> notes() = 0;
    [[nodiscard]] virtual QCoro::Task<void> save(Note note, std::optional<qint64> expectedRevision) = 0;
    [[nodiscard]] virtual QCoro::Task<void> trashNote(QString id) = 0;

protected:
    NoteRepository() = default;
    NoteRepository(const NoteRepository &) = default;
    NoteRepository &operator=(const NoteRepository &) = default;
};
