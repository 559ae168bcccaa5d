#include "notes/NotePositions.h"

#include <algorithm>

namespace {

// Past this many shifts the window a note is looked for in costs more than taking the
// positions again, spread over the lookups since.
constexpr std::size_t mostShifts = 32;

} // namespace

std::optional<std::size_t> NotePositions::find(const std::vector<Note> &notes, const QString &id)
{
    if (m_taken && m_shifts <= mostShifts) {
        if (const std::optional<std::size_t> at = near(notes, id))
            return at;
    }
    // Not where it stood (or new, or gone): the positions of the list as it is now.
    take(notes);
    return near(notes, id);
}

void NotePositions::take(const std::vector<Note> &notes)
{
    m_hints.clear();
    m_hints.reserve(qsizetype(notes.size()));
    // From the end, so that of two notes with one id the first is found, as a walk would.
    for (std::size_t at = notes.size(); at-- > 0;)
        m_hints.insert(notes[at].id, at);
    m_shifts = 0;
    m_taken = true;
}

std::optional<std::size_t> NotePositions::near(const std::vector<Note> &notes, const QString &id) const
{
    const auto hint = m_hints.constFind(id);
    if (hint == m_hints.cend())
        return std::nullopt;
    const std::size_t from = *hint > m_shifts ? *hint - m_shifts : 0;
    const std::size_t to = std::min(notes.size(), *hint + m_shifts + 1);
    for (std::size_t at = from; at < to; ++at)
        if (notes[at].id == id)
            return at;
    return std::nullopt;
}
