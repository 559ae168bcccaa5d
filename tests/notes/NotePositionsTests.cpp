/*
 * Drives one NotePositions through a chain of edits to a list of notes and compares each lookup
 * with a plain search. The list and the positions live through the whole chain, so whatever was
 * remembered before an edit is put to the test after it. Some edits are announced through
 * shifted(), while others are not, and find() must then notice from the list itself that a
 * remembered place is out of date.
 */
#include "notes/NotePositions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

Note noteWithID(const QString &id)
{
    Note note;
    note.id = id;
    return note;
}

std::vector<Note> notesNamed(int count, const QString &prefix = QStringLiteral("n"))
{
    std::vector<Note> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back(noteWithID(prefix + QString::number(i)));
    return notes;
}

// Returns the first match, which settles what find() owes for a note listed twice: the earlier
// place.
std::optional<std::size_t> walked(const std::vector<Note> &notes, const QString &id)
{
    const auto found = std::ranges::find_if(notes, [&](const Note &n) { return n.id == id; });
    return found == notes.end() ? std::nullopt : std::optional(std::size_t(found - notes.begin()));
}

} // namespace

// After each edit, told or not, every note is found where it stands and a note gone is found
// nowhere, as a walk of the list would say.
TEST(NotePositionsTest, AgreesWithTheListThroughEveryEdit)
{
    struct Edit
    {
        const char *what;
        bool told; // the edit shifts notes by one and says so
        std::function<void(std::vector<Note> &)> apply;
    };
    // The order matters, as several edits use fixed offsets. The list goes from 200 notes to 197,
    // up to 199, then down to 159, so places such as 50, 40 and 5 exist when they are used. The
    // fixed seed makes the shuffle repeatable. The last edit brings back ids such as "n0" after
    // the list was empty.
    const std::vector<Edit> edits = {
        {"none", false, [](std::vector<Note> &) {}},
        {"one taken from the middle", true, [](std::vector<Note> &n) { n.erase(n.begin() + 50); }},
        {"one taken from the front", true, [](std::vector<Note> &n) { n.erase(n.begin()); }},
        {"one taken from the end", true, [](std::vector<Note> &n) { n.pop_back(); }},
        {"a new one at the front", true, [](std::vector<Note> &n) { n.insert(n.begin(), noteWithID("new")); }},
        {"a new one in the middle, untold", false,
         [](std::vector<Note> &n) { n.insert(n.begin() + 40, noteWithID("middle")); }},
        {"forty taken one by one, each told", true,
         [](std::vector<Note> &n) {
             // Each pass erases at the same place because the next note has moved into it;
             // together they take the notes at 10 to 49.
             for (int i = 0; i < 40; ++i)
                 n.erase(n.begin() + 10);
         }},
        {"reversed", false, [](std::vector<Note> &n) { std::ranges::reverse(n); }},
        {"shuffled", false, [](std::vector<Note> &n) { std::ranges::shuffle(n, std::mt19937(7)); }},
        {"an id changed where it stands", false, [](std::vector<Note> &n) { n[5].id = QStringLiteral("renamed"); }},
        {"a note listed twice", false, [](std::vector<Note> &n) { n.push_back(n[3]); }},
        {"replaced by another library", false, [](std::vector<Note> &n) { n = notesNamed(300, QStringLiteral("m")); }},
        {"emptied", false, [](std::vector<Note> &n) { n.clear(); }},
        {"filled again", false, [](std::vector<Note> &n) { n = notesNamed(120); }},
    };

    std::vector<Note> notes = notesNamed(200);
    NotePositions positions;
    // Keeps ids whose notes have left the list, so that a place remembered for a removed note
    // would show up as a wrong answer.
    std::vector<QString> everID;
    for (const Note &note : notes)
        everID.push_back(note.id);
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.what);
        // The edit is told once per note it moved, as the model does.
        const std::size_t before = notes.size();
        edit.apply(notes);
        if (edit.told) {
            // Sizes are unsigned, so the smaller is taken from the larger: 199 down to 159 gives
            // 40 calls. This holds only for edits that purely add or purely remove, so an edit
            // doing both must not be marked as told.
            const std::size_t moved = before > notes.size() ? before - notes.size() : notes.size() - before;
            for (std::size_t i = 0; i < moved; ++i)
                positions.shifted();
        }
        for (const Note &note : notes)
            if (std::ranges::find(everID, note.id) == everID.end())
                everID.push_back(note.id);
        everID.push_back(QStringLiteral("never listed"));
        // Stops at the first mismatch, since later edits build on the same list and positions.
        for (const QString &id : everID)
            ASSERT_EQ(positions.find(notes, id), walked(notes, id)) << id.toStdString();
    }
}
