// The wording of Recently Deleted and of its sheets: counts ("1 note", "2 notes"), lists
// joined with ", " and " and ", names in typographic quotes, the detail lines of trashed rows
// and the texts of a restore into a chosen place.
#include "library/LibraryTrashTexts.h"
#include "support/TestStrings.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Locales put a narrow or a plain space before the day period; either reads the same.
QString plainSpaces(QString text)
{
    // U+202F is the narrow no-break space and U+00A0 the ordinary no-break space. Both become
    // U+0020, so the expected texts below can be typed with plain spaces.
    return text.replace(QChar(0x202F), QChar(u' ')).replace(QChar(0x00A0), QChar(u' '));
}

// Builds a local time in 2025, so the expected dates and hours hold in whatever time zone the
// tests run. With only month and day given the time is noon.
QDateTime localAt(int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, minute));
}

// The order is notebooks, notes, recordings. `earlier` holds those of them that were in the trash
// before the container itself went there; leaving it out means that nothing is known of such
// items, which is not the same value as three zeros, though both lead to no line about them.
LibraryCounts counts(qint64 notebooks, qint64 notes, qint64 recordings,
                     std::optional<LibraryCounts::AlreadyTrashed> earlier = std::nullopt)
{
    return {notebooks, notes, recordings, earlier};
}

// A container trashed on March 5 and due for removal on April 4, which is 30 days later. The
// parent fields stay unset, so a case that needs "From …" has to fill them in itself. The group is
// the same "g1" that the grouped recordings and notes below carry.
RemoteTrashedContainer container(LibraryContainerKind kind, const char *name, LibraryCounts held)
{
    RemoteTrashedContainer c;
    c.id = s("c1");
    c.kind = kind;
    c.name = s(name);
    c.trashGroupId = s("g1");
    c.trashedAt = localAt(3, 5);
    c.purgeAfter = localAt(4, 4);
    c.counts = held;
    return c;
}

// Group and removal date are passed separately because they lead to different detail lines. A
// recording trashed on its own has a date and no group; one trashed with its container is given
// the group and no date, and then its removal date is read from the container.
Recording recording(std::optional<QString> group, std::optional<QDateTime> purgeAfter)
{
    Recording r;
    r.id = s("r1");
    // 14:07 is what the title of the restore request shows as "2:07 PM".
    r.createdAt = localAt(3, 5, 14, 7);
    // 250,000 ms are 250 s, so 4 minutes and 10 seconds: "04:10" in the detail lines.
    r.durationMs = 250'000;
    r.sourceLanguage = LanguageCode::english;
    r.targetLanguages = {LanguageCode::mandarin, LanguageCode::spanish};
    r.trashGroupId = std::move(group);
    r.purgeAfter = std::move(purgeAfter);
    return r;
}

// Sets no removal date on the note, so the "Removed permanently by" line expected for a grouped
// note can come only from the container passed along with it.
Note note(const char *title, std::optional<QDateTime> trashedAt, std::optional<QString> group)
{
    Note n;
    n.id = s("n1");
    n.title = s(title);
    n.trashedAt = std::move(trashedAt);
    n.trashGroupId = std::move(group);
    return n;
}

// The title sits on the local version, since that is the one a request made from the conflict
// names. The reason decides the message and whether the course counts as erased or as merely
// trashed.
NoteConflictSnapshot conflict(NoteConflictReason reason, const char *title)
{
    NoteConflictSnapshot snapshot;
    snapshot.id = s("k1");
    snapshot.local = note(title, std::nullopt, std::nullopt);
    snapshot.reason = reason;
    return snapshot;
}

// The inputs are built first, then every text is computed while the table is initialised, and one
// loop compares them. A new wording needs just a new row, whose name is printed when it differs.
TEST(LibraryTrashTexts, Wording)
{
    // The locale is passed explicitly, so "Mar 5, 2025" does not depend on the settings of the
    // machine.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const auto course = LibraryContainerKind::courseSpace;
    const auto notebook = LibraryContainerKind::notebook;
    // Joining the detail lines with a bar checks their number and order along with their words. No
    // lines at all give the empty string, as for the note without date and group.
    const auto lines = [](const QStringList &list) { return plainSpaces(list.join(u'|')); };
    // One notebook and two notes deleted earlier add up to the "3 deleted earlier" of the row's
    // last line.
    RemoteTrashedContainer week1 = container(notebook, "Week 1", counts(0, 4, 0, LibraryCounts::AlreadyTrashed{1, 2, 0}));
    week1.parentId = s("cs1");
    week1.parentName = s("Biology");
    RemoteTrashedContainer biology = container(course, "Biology", counts(1, 0, 2));
    // A parent's name is set on purpose: the course's row must show no "From" line even then.
    biology.parentName = s("ignored for a course");
    // The second member has three states. Empty means the item is moved out of its deleted course
    // by choice, false that the course is still in the trash, true that it was erased; each gives
    // another message.
    const LibraryRestoreRequest elsewhere{recording(s("g1"), std::nullopt), std::nullopt};
    const LibraryRestoreRequest inTrash{note("", std::nullopt, std::nullopt), false};
    // Two spaces are not an empty title, so they are quoted as they stand. The empty title of the
    // request above is the one replaced by "Untitled note".
    const LibraryRestoreRequest erased{note("  ", std::nullopt, std::nullopt), true};
    const auto tombstoned = LibraryRestoreRequest::fromConflict(conflict(NoteConflictReason::containerTombstoned, "Lab"));
    const auto trashed = LibraryRestoreRequest::fromConflict(conflict(NoteConflictReason::containerTrashed, ""));
    const auto required = LibraryRestoreRequest::fromConflict(conflict(NoteConflictReason::destinationRequired, "x"));
    // The table dereferences all three optionals while it is being built, so an empty one has to
    // end the test here.
    ASSERT_TRUE(tombstoned && trashed && required);

    struct Case
    {
        const char *name;
        QString actual;
        const char *expected;
    };
    // Optional texts fall back to "none", which makes an absent line comparable. The notices on
    // moving a container subtract what was trashed earlier: 3 notebooks, 10 notes and 2 recordings
    // less 1, 4 and 0 give 2, 6 and 2. The difference stops at zero, so 2 recordings less 3 read
    // "0 recordings", not "-1". A notebook's line leaves out the number of notebooks, even when it
    // is 5. A grouped recording whose container is not listed has no name and no date to show, so
    // it says "In a deleted course" and nothing more.
    const Case cases[] = {
        {"counts of a course", containerCountsLine(counts(1, 0, 2), course), "1 notebook · 0 notes · 2 recordings"},
        {"counts of a notebook", containerCountsLine(counts(5, 1, 1), notebook), "1 note · 1 recording"},
        {"nothing deleted earlier", alreadyTrashedLine(LibraryCounts::AlreadyTrashed{0, 0, 0}).value_or(s("none")),
         "none"},
        {"no earlier counts", alreadyTrashedLine(std::nullopt).value_or(s("none")), "none"},
        {"deleted earlier", alreadyTrashedLine(LibraryCounts::AlreadyTrashed{1, 2, 0}).value_or(s("none")),
         "3 deleted earlier stay in Recently Deleted after restore"},
        {"course notice, earlier ones not counted again",
         trashedGroupNotice(course, counts(3, 10, 2, LibraryCounts::AlreadyTrashed{1, 4, 0})),
         "The course and its 2 notebooks, 6 notes and 2 recordings moved to Recently Deleted. You can restore them "
         "for 30 days."},
        {"notebook notice, all recordings deleted before",
         trashedGroupNotice(notebook, counts(0, 1, 2, LibraryCounts::AlreadyTrashed{0, 0, 3})),
         "The notebook and its 1 note and 0 recordings moved to Recently Deleted. You can restore them for 30 days."},
        {"deletion of a notebook", containerDeletionMessage(notebook, 4, 1, 1),
         "This moves the notebook and the 1 note and 1 recording currently in it to Recently Deleted on all your "
         "devices. They are deleted permanently after 30 days. Items already in Recently Deleted keep their own "
         "dates."},
        {"deletion of a course", containerDeletionMessage(course, 1, 0, 2),
         "This moves the course and the 1 notebook, 0 notes and 2 recordings currently in it to Recently Deleted on "
         "all your devices. They are deleted permanently after 30 days. Items already in Recently Deleted keep their "
         "own dates."},
        {"notebook row", lines(trashedContainerDetails(week1, us)),
         "4 notes · 0 recordings|From Biology|Deleted Mar 5, 2025 · Removed permanently by Apr 4, 2025|3 deleted "
         "earlier stay in Recently Deleted after restore"},
        {"course row never says where from", lines(trashedContainerDetails(biology, us)),
         "1 notebook · 0 notes · 2 recordings|Deleted Mar 5, 2025 · Removed permanently by Apr 4, 2025"},
        {"recording on its own", lines(trashedRecordingDetails(recording(std::nullopt, localAt(4, 1)), nullptr, us)),
         "04:10 · English → 普通话, Español|Removed permanently by Apr 1, 2025"},
        {"grouped recording, container not listed", lines(trashedRecordingDetails(recording(s("g1"), {}), nullptr, us)),
         "04:10 · English → 普通话, Español|In a deleted course"},
        {"grouped recording, container listed", lines(trashedRecordingDetails(recording(s("g1"), {}), &biology, us)),
         "04:10 · English → 普通话, Español|In deleted Biology|Removed permanently by Apr 4, 2025"},
        {"note alone without a date", lines(trashedNoteDetails(note("a", {}, {}), nullptr, us)), ""},
        {"grouped note", lines(trashedNoteDetails(note("a", localAt(3, 5, 14, 7), s("g1")), &biology, us)),
         "Deleted Mar 5, 2025, 2:07 PM|In deleted Biology|Removed permanently by Apr 4, 2025"},
        {"recording request", plainSpaces(elsewhere.title(us)), "Restore the recording from Mar 5, 2025, 2:07 PM"},
        {"restored elsewhere", elsewhere.message(LibraryDevice::mac),
         "It leaves its deleted course and goes to the course you choose."},
        {"recording needs no notebook", elsewhere.notebookCreationNotice().value_or(s("none")), "none"},
        {"untitled note", inTrash.title(), "Restore “Untitled note”"},
        {"blank title kept", erased.title(), "Restore “  ”"},
        {"course in the trash", inTrash.message(LibraryDevice::mac), "Its course is in Recently Deleted."},
        {"course erased", erased.message(LibraryDevice::iPad), "Its course was permanently deleted."},
        {"note notice", inTrash.notebookCreationNotice().value_or(s("none")),
         "This course has no notebooks. Restoring creates “Lecture notes” in it."},
        {"conflict title", tombstoned->title(), "Keep your changes to “Lab”"},
        {"untitled conflict", trashed->title(), "Keep your changes to “Untitled note”"},
        {"conflict tombstoned", tombstoned->message(LibraryDevice::mac),
         "Its course was deleted permanently on another device. Choose where to keep the version on this computer."},
        {"conflict trashed", trashed->message(LibraryDevice::iPhone),
         "Its course was moved to Recently Deleted on another device. Choose where to keep the version on this "
         "iPhone."},
        {"conflict otherwise", required->message(LibraryDevice::iPad),
         "Its course is no longer available. Choose where to keep the version on this iPad."},
        {"conflict notice", required->notebookCreationNotice().value_or(s("none")),
         "This course has no notebooks. Keeping it here creates “Lecture notes” in it."},
        {"request ids", elsewhere.id() + u' ' + inTrash.id() + u' ' + tombstoned->id(), "recording-r1 note-n1 conflict-k1"},
        {"deletion ids",
         LibraryPermanentDeletion{biology}.id() + u' ' + LibraryPermanentDeletion{recording({}, {})}.id(),
         "container-c1 recording-r1"},
        {"restore purging",
         restoreFailureMessage(LibraryRestoreOutcome::of(LibraryRestoreOutcome::Kind::purgeInProgress), s("x"))
             .value_or(s("none")),
         "Being deleted. It can no longer be restored."},
        {"restore failed with its text",
         restoreFailureMessage(LibraryRestoreOutcome::of(LibraryRestoreOutcome::Kind::failed), s("Offline."))
             .value_or(s("none")),
         "Offline."},
        {"restore failed without",
         restoreFailureMessage(LibraryRestoreOutcome::of(LibraryRestoreOutcome::Kind::failed), std::nullopt)
             .value_or(s("none")),
         "Couldn't restore it. Try again."},
        {"restore into a deleted course",
         restoreFailureMessage(LibraryRestoreOutcome::needsDestination(std::nullopt, true), std::nullopt)
             .value_or(s("none")),
         "That course was permanently deleted. Choose another."},
        {"restore into a trashed course",
         restoreFailureMessage(LibraryRestoreOutcome::needsDestination(std::nullopt, false), std::nullopt)
             .value_or(s("none")),
         "That course is in Recently Deleted too. Choose another."},
        {"restored or gone",
         restoreFailureMessage(LibraryRestoreOutcome::of(LibraryRestoreOutcome::Kind::restored), s("x"))
                 .value_or(s("none"))
             + u' '
             + restoreFailureMessage(LibraryRestoreOutcome::of(LibraryRestoreOutcome::Kind::gone), s("x"))
                   .value_or(s("none")),
         "none none"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
    // text that differs.
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, s(c.expected)) << c.name;

    // Compared with a filled optional because a plain truth test would ask only whether there is a
    // value, and `false` would pass it too.
    EXPECT_EQ(tombstoned->originalDeleted, std::optional<bool>(true));
    EXPECT_EQ(trashed->originalDeleted, std::optional<bool>(false));
    // A conflict of revisions leaves the note's place alone, so no destination has to be chosen
    // and no request is made. Callers have to expect the empty result.
    EXPECT_FALSE(LibraryRestoreRequest::fromConflict(conflict(NoteConflictReason::revisionMismatch, "x")))
        << "reviewed as an ordinary conflict";
}

// Checks two separate helpers: the counting of what a course or notebook holds, and the comparison
// of a typed name with the real one.
TEST(LibraryTrashTexts, CountsAndTheTypedName)
{
    // The notebooks carry no ids, so the 2 expected for the course can come only from the length
    // of this list, not from the notebook ids on notes and recordings.
    QHash<QString, std::vector<RemoteNotebook>> notebooks;
    notebooks.insert(s("bio"), {RemoteNotebook{}, RemoteNotebook{}});
    std::vector<Note> notes{note("a", {}, {}), note("b", {}, {}), note("c", {}, {})};
    notes[0].courseSpaceId = s("bio");
    notes[0].notebookId = s("w1");
    notes[1].courseSpaceId = s("bio");
    notes[1].notebookId = s("w2");
    // Belongs to another course and must stay out of both counts for "bio".
    notes[2].courseSpaceId = s("chem");
    // The third recording is given no course, so it must not be counted for "bio" either.
    std::vector<Recording> recordings{recording({}, {}), recording({}, {}), recording({}, {})};
    recordings[0].courseSpaceId = s("bio");
    recordings[0].notebookId = s("w1");
    recordings[1].courseSpaceId = s("bio"); // in the course, in no notebook
    // Without a notebook the whole course is counted, whether or not an item is filed in a
    // notebook: two notebooks, notes a and b, and the first two recordings.
    EXPECT_EQ(libraryCounts(s("bio"), std::nullopt, recordings, notes, notebooks), counts(2, 2, 2));
    // With a notebook the number of notebooks is 0, and one note and one recording are filed in
    // "w1".
    EXPECT_EQ(libraryCounts(s("bio"), s("w1"), recordings, notes, notebooks), counts(0, 1, 1));
    // A course that has no entry in the table of notebooks gives zeros.
    EXPECT_EQ(libraryCounts(s("none"), std::nullopt, recordings, notes, notebooks), counts(0, 0, 0));

    struct Case
    {
        const char *typed;
        const char *name;
        bool matches;
    };
    // Space around either name is ignored, while case, inner spaces and accents count. A name that
    // is blank after trimming matches nothing, although both sides would then be equal: an empty
    // field must not pass for a confirmation.
    const Case cases[] = {
        {"Biology", "Biology", true},
        {"  Biology \n", "Biology", true},
        {"Biology", " Biology ", true},
        {"biology", "Biology", false},
        {"Cell  Biology", "Cell Biology", false},
        {"", "   ", false},
        {"   ", "   ", false},
        {"Cafe\u0301", "Café", true}, // the same letters, composed differently
        {"Cafe", "Café", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(typedNameMatches(s(c.typed), s(c.name)), c.matches) << c.typed << " / " << c.name;
}

} // namespace
