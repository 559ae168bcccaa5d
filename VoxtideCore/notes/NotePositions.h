#pragma once

#include "model/Note.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// Where each note of the notes list stands, by id, so that finding one of twenty thousand
// notes costs what finding one of two thousand does. The positions are hints taken from the
// list at one time: a note is looked for where it stood then and as far either side as the
// insertions and removals told since may have moved it (one place each). A note that is not
// there, or a list edited past a few such shifts, has the positions taken again, so an
// answer is always the list's own, whatever edits it had; the shifts told only keep it cheap.
//
// One thread (the notes model's); a plain value otherwise.
class NotePositions final
{
public:
    // Where the note with `id` stands in `notes`, the list as it is now; none when it is
    // not listed.
    [[nodiscard]] std::optional<std::size_t> find(const std::vector<Note> &notes, const QString &id);

    // One note was inserted into the list or taken out of it since the last find().
    void shifted() { ++m_shifts; }

private:
    void take(const std::vector<Note> &notes);
    [[nodiscard]] std::optional<std::size_t> near(const std::vector<Note> &notes, const QString &id) const;

    QHash<QString, std::size_t> m_hints;
    std::size_t m_shifts = 0;
    bool m_taken = false;
};
