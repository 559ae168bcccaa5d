/*
 * Checks the texts that library list rows are built from: detail lines, places, dates, keywords,
 * accessibility labels and rename results. The tests pass small fixtures or tables of inputs to
 * the row functions and compare the result with text written out in full, so a changed separator
 * or digit count shows up here. The fixtures physicsPlaces and rowRecording supply the courses,
 * notebooks and recording that several tests share. Text holding a formatted date goes through
 * plainSpaces before an exact comparison. One test changes the process-wide default locale and has
 * to restore it before it ends.
 */
#include "foundation/LocaleDateText.h"
#include "library/LibraryRowTexts.h"
#include "recordings/RecordingName.h"
#include "recordings/RecordingTitles.h"
#include "support/TestStrings.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Locales put a narrow or a plain space before the day period; either reads the same.
QString plainSpaces(QString text)
{
    // U+202F is the narrow no-break space and U+00A0 the ordinary one. QString::replace edits in
    // place, which is why the text is taken by value.
    return text.replace(QChar(0x202F), QChar(u' ')).replace(QChar(0x00A0), QChar(u' '));
}

// The two lookups that the detail and path functions take together: courses as a list, and
// notebooks grouped under the id of their course.
struct RowPlaces
{
    std::vector<RemoteCourseSpace> courses;
    QHash<QString, std::vector<RemoteNotebook>> notebooks;
};

// Gives three different shapes: c1 has a course and a notebook, c2 has a course but no entry in
// the hash, and c9 has a notebook entry but no course. The tables rely on these gaps, so adding a
// course c9 or a notebook to c2 changes what their rows prove.
RowPlaces physicsPlaces()
{
    RowPlaces places;
    RemoteCourseSpace physics;
    physics.id = s("c1");
    physics.name = s("Physics");
    RemoteCourseSpace chemistry;
    chemistry.id = s("c2");
    chemistry.name = s("Chemistry");
    places.courses = {physics, chemistry};
    RemoteNotebook optics;
    optics.id = s("n1");
    optics.courseSpaceId = s("c1");
    optics.name = s("Optics");
    places.notebooks.insert(s("c1"), {optics});
    // A notebook whose course is not among the courses.
    RemoteNotebook stray;
    stray.id = s("n9");
    stray.courseSpaceId = s("c9");
    stray.name = s("Stray");
    places.notebooks.insert(s("c9"), {stray});
    return places;
}

// An omitted course or notebook stays nullopt, which is a different input from an empty id. The
// source language is English in every recording built here, so the expected details all begin
// their language part with it.
Recording rowRecording(qint64 durationMs, std::vector<LanguageCode> targets, std::optional<QString> course = {},
                       std::optional<QString> notebook = {})
{
    Recording recording;
    recording.id = s("r1");
    // Built without a time zone, so this is local time, and the expected 2:07 PM holds whatever
    // zone the machine is in.
    recording.createdAt = QDateTime(QDate(2025, 3, 5), QTime(14, 7));
    recording.durationMs = durationMs;
    recording.sourceLanguage = LanguageCode::english;
    recording.targetLanguages = std::move(targets);
    recording.courseSpaceId = std::move(course);
    recording.notebookId = std::move(notebook);
    return recording;
}

} // namespace

TEST(LibraryRowTexts, ARecordingsDetailIsItsDurationLanguagesAndPlaceWhenAsked)
{
    using L = LanguageCode;
    const RowPlaces places = physicsPlaces();
    struct DetailCase
    {
        Recording recording;
        // Passed on as the flag that asks for the place. The second row has valid ids but false
        // here, which shows that ids alone do not add a place.
        bool placement;
        const char *detail;
    };
    // Durations are cut down to whole seconds, then split into minutes and seconds. 250'000 ms is
    // 250 s, or 4 * 60 + 10, giving 04:10. 59'999 ms stays at 00:59 instead of rounding up to
    // 01:00, and 7'509'000 ms is 7509 s, or 125 * 60 + 9, giving 125:09.
    const DetailCase cases[] = {
        {rowRecording(250'000, {L::mandarin, L::spanish}), false, "04:10 · English → 普通话, Español"},
        {rowRecording(250'000, {L::mandarin, L::spanish}, s("c1"), s("n1")), false,
         "04:10 · English → 普通话, Español"},
        {rowRecording(250'000, {L::mandarin}, s("c1"), s("n1")), true, "04:10 · English → 普通话 · Physics › Optics"},
        // The notebook is not known: the course alone.
        {rowRecording(250'000, {L::mandarin}, s("c1"), s("n2")), true, "04:10 · English → 普通话 · Physics"},
        {rowRecording(250'000, {L::mandarin}, s("c2"), s("n1")), true, "04:10 · English → 普通话 · Chemistry"},
        {rowRecording(250'000, {L::mandarin}, s("c1")), true, "04:10 · English → 普通话 · Physics"},
        // A course that is not known gives no place at all, even when its notebook is.
        {rowRecording(250'000, {L::mandarin}, s("c9"), s("n9")), true, "04:10 · English → 普通话"},
        {rowRecording(250'000, {L::mandarin}), true, "04:10 · English → 普通话"},
        // Without targets the language part ends with the arrow.
        {rowRecording(59'999, {}), false, "00:59 · English → "},
        // Minutes are never folded into hours; nothing below zero.
        {rowRecording(7'509'000, {L::arabic}), false, "125:09 · English → العربية"},
        {rowRecording(0, {L::korean}), false, "00:00 · English → 한국어"},
        {rowRecording(-5'000, {L::korean}), false, "00:00 · English → 한국어"},
    };
    for (const DetailCase &c : cases)
        EXPECT_EQ(recordingRowDetail(c.recording, c.placement, places.courses, places.notebooks), s(c.detail));
}

TEST(LibraryRowTexts, ThePlaceOfAnItemIsCourseAndNotebookOrTheCourseOrNothing)
{
    const RowPlaces places = physicsPlaces();
    using Id = std::optional<QString>;
    struct PathCase
    {
        Id course;
        Id notebook;
        // nullopt means that no path is returned at all, which the comparison keeps apart from an
        // empty path.
        std::optional<const char *> path;
    };
    // The notebook is looked up only among those of the given course: n9 exists under c9, yet with
    // c1 it counts as unknown and the path falls back to the course. A missing or unknown course
    // ends the search, so a known notebook such as n1 cannot give a path by itself. An empty id
    // behaves like a missing one.
    const PathCase cases[] = {
        {s("c1"), s("n1"), "Physics › Optics"},
        {s("c1"), std::nullopt, "Physics"},
        {s("c1"), s(""), "Physics"},
        {s("c1"), s("n9"), "Physics"},   // a notebook of another course
        {s("c2"), s("n1"), "Chemistry"}, // no notebooks listed for the course
        {s("c9"), s("n9"), std::nullopt},
        {std::nullopt, s("n1"), std::nullopt},
        {s(""), std::nullopt, std::nullopt},
    };
    for (const PathCase &c : cases) {
        const std::optional<QString> path = containerPath(c.course, c.notebook, places.courses, places.notebooks);
        // On failure a missing id prints as a dash and an empty id as nothing, so the two kinds of
        // row can be told apart.
        EXPECT_EQ(path, c.path ? std::optional<QString>(s(*c.path)) : std::nullopt)
            << c.course.value_or(s("-")).toStdString() << " " << c.notebook.value_or(s("-")).toStdString();
    }
}

// One note is changed step by step, and each group of checks builds on the fields set before it,
// so the order of the steps matters.
TEST(LibraryRowTexts, ANotesDetailIsItsLinkPlaceAndEditDate)
{
    const RowPlaces places = physicsPlaces();
    // The locale is fixed so that the expected date does not depend on the settings of the
    // machine.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    Note note;
    note.id = s("note1");
    note.courseSpaceId = s("c1");
    note.notebookId = s("n1");
    note.updatedAt = QDateTime(QDate(2025, 3, 5), QTime(14, 7));
    const QString edited = s("Edited Mar 5, 2025, 2:07 PM");

    EXPECT_EQ(plainSpaces(noteRowDetail(note, false, places.courses, places.notebooks, locale)), edited);
    EXPECT_EQ(plainSpaces(noteRowDetail(note, true, places.courses, places.notebooks, locale)),
              s("Physics › Optics · ") + edited);
    EXPECT_EQ(noteRowSystemImage(note), s("note.text"));

    // Only a recording id and no moment: still a plain note.
    note.recordingId = s("r1");
    EXPECT_EQ(noteRowSystemImage(note), s("note.text"));

    // The anchor, not the note's own recordingId, brings in the link part and the link symbol. Its
    // offset is written like a duration: 250'000 ms becomes 04:10.
    note.anchor = NoteAnchor{};
    note.anchor->recordingId = s("r1");
    note.anchor->recordingOffsetMs = 250'000;
    EXPECT_EQ(plainSpaces(noteRowDetail(note, false, places.courses, places.notebooks, locale)),
              s("Recording · 04:10 · ") + edited);
    EXPECT_EQ(noteRowSystemImage(note), s("link"));

    // The linked recording is gone: the note says so and keeps its link symbol.
    note.anchor->recordingUnavailable = true;
    // With an unknown course the place disappears although it is asked for and notebookId is still
    // n1. The offset stays in the text even when the recording is unavailable.
    note.courseSpaceId = s("c9");
    EXPECT_EQ(plainSpaces(noteRowDetail(note, true, places.courses, places.notebooks, locale)),
              s("Recording unavailable · 04:10 · ") + edited);
    EXPECT_EQ(noteRowSystemImage(note), s("link"));
}

TEST(LibraryRowTexts, DatesFollowTheLocalesOwnOrder)
{
    const QDateTime at(QDate(2025, 3, 5), QTime(14, 7));
    struct LocaleCase
    {
        QLocale locale;
        const char *dateAndTime;
        const char *date;
    };
    const LocaleCase cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Mar 5, 2025, 2:07 PM", "Mar 5, 2025"},
        {QLocale(QLocale::German, QLocale::Germany), "05.03.2025, 14:07", "05.03.2025"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "5 Mar 2025, 14:07", "5 Mar 2025"},
    };
    for (const LocaleCase &c : cases) {
        // Kept as a reference because the last check in the loop compares addresses: a second call
        // with the same locale must return the same object, not an equal one.
        const LocaleDateText &dates = LocaleDateText::forLocale(c.locale);
        EXPECT_EQ(plainSpaces(dates.dateAndTime(at)), s(c.dateAndTime)) << c.locale.name().toStdString();
        EXPECT_EQ(plainSpaces(dates.date(at)), s(c.date)) << c.locale.name().toStdString();
        // The same formatters serve every later call.
        EXPECT_EQ(&LocaleDateText::forLocale(c.locale), &dates);
    }
    // An invalid moment gives empty text. QString treats null and empty strings as equal, so this
    // accepts either.
    EXPECT_EQ(LocaleDateText::forLocale(QLocale(QLocale::German, QLocale::Germany)).dateAndTime(QDateTime()), QString());
    // The script of a locale is kept: Serbian in Latin letters is not written in Cyrillic.
    const QString latin =
        LocaleDateText::forLocale(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia)).monthDayAndYear(at);
    const QString cyrillic = LocaleDateText::forLocale(QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia))
                                 .monthDayAndYear(at);
    // Only the month is looked for, since the script is what matters here and the rest of the
    // pattern is left to the locale data.
    EXPECT_TRUE(latin.contains(s("mar"))) << latin.toStdString();
    EXPECT_TRUE(cyrillic.contains(s("мар"))) << cyrillic.toStdString();
    // A recording made on an earlier day of an earlier year is named by its day, in the
    // locale's order.
    Recording recording = rowRecording(0, {});
    // The recording has no title, so its date stands in for one. Seen from March 5, 2025, it gets
    // day, month and year, and its 9:00 is left out.
    recording.createdAt = QDateTime(QDate(2024, 12, 31), QTime(9, 0));
    EXPECT_EQ(plainSpaces(recordingDisplayTitle(recording, at, QLocale(QLocale::German, QLocale::Germany))),
              s("31. Dez. 2024"));
    EXPECT_EQ(plainSpaces(recordingDisplayTitle(recording, at, QLocale(QLocale::English, QLocale::UnitedStates))),
              s("Dec 31, 2024"));
}

TEST(LibraryRowTexts, TheCompactTimestampIgnoresLocaleAndCalendar)
{
    const QTimeZone zone("Europe/Berlin");
    // Stops the test when the system has no data for this zone, because the expected hours below
    // depend on it.
    ASSERT_TRUE(zone.isValid());
    const QDateTime at(QDate(2025, 3, 5), QTime(14, 7), zone);
    // A default-constructed QLocale is a copy of the current default, taken before the loop
    // replaces it.
    const QLocale saved;
    // These locales can bring their own calendar or digits, such as the Buddhist year in Thai or
    // Arabic-Indic digits in Egypt, and none of that may reach the timestamp.
    for (const QLocale &locale : {QLocale(QLocale::Thai, QLocale::Thailand), QLocale(QLocale::Japanese, QLocale::Japan),
                                  QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(compactTimestamp(at, zone), s("2025.03.05 14:07")) << locale.name().toStdString();
    }
    // The default locale belongs to the whole process, so leaving the last one set would leak into
    // later tests. The loop uses EXPECT, which does not return early, so a mismatch still reaches
    // this line.
    QLocale::setDefault(saved);
    // Berlin is one hour ahead of UTC in early March, before summer time starts, so 14:07 there is
    // 13:07 here.
    EXPECT_EQ(compactTimestamp(at, QTimeZone::utc()), s("2025.03.05 13:07"));
    EXPECT_EQ(compactTimestamp(QDateTime(), zone), QString());
}

TEST(LibraryRowTexts, AScreenReaderHearsTheTitleAndTheDate)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    Recording recording = rowRecording(0, {});
    // A title of nothing but white space counts as no title, so the label is the date alone,
    // without a leading comma.
    recording.title = s("  \n ");
    EXPECT_EQ(plainSpaces(recordingAccessibilityLabel(recording, locale)), s("Mar 5, 2025, 2:07 PM"));
    recording.title = s(" Optics ");
    EXPECT_EQ(plainSpaces(recordingAccessibilityLabel(recording, locale)), s("Optics, Mar 5, 2025, 2:07 PM"));
}

TEST(LibraryRowTexts, ATitledRowShowsKeywordsAndPlaceOnlyWhenThereAreAny)
{
    Recording recording = rowRecording(0, {});
    EXPECT_EQ(recordingKeywordsAndPlacement(recording, std::nullopt), QString());
    // An empty place is treated like a missing one and leaves no stray separator behind.
    EXPECT_EQ(recordingKeywordsAndPlacement(recording, s("")), QString());
    EXPECT_EQ(recordingKeywordsAndPlacement(recording, s("Physics")), s("Physics"));
    recording.keywords = {s("lenses"), s("refraction")};
    EXPECT_EQ(recordingKeywordsAndPlacement(recording, std::nullopt), s("lenses · refraction"));
    EXPECT_EQ(recordingKeywordsAndPlacement(recording, s("Physics › Optics")),
              s("lenses · refraction · Physics › Optics"));

    EXPECT_EQ(recordingModeText(recording), s("转写"));
    // The mode follows from the target languages: with none the recording is a transcription, with
    // at least one a translation.
    recording.targetLanguages = {LanguageCode::french};
    EXPECT_EQ(recordingModeText(recording), s("翻译"));
}

TEST(LibraryRowTexts, ARenameSavesOnlyANewNonEmptyName)
{
    struct RenameCase
    {
        const char *typed;
        const char *current;
        std::optional<const char *> saved;
    };
    // The typed name is trimmed first, then dropped if it is empty or equal to the current name.
    // In the last row the trimmed Optics differs from the current name with its leading space, so
    // it is saved.
    const RenameCase cases[] = {
        {"Optics", "Optics", std::nullopt},
        {"  Optics \n", "Optics", std::nullopt},
        {" \t\n ", "Optics", std::nullopt},
        {"", "Optics", std::nullopt},
        {" Wave optics ", "Optics", "Wave optics"},
        // The current name is compared as it stands, untrimmed.
        {"Optics", " Optics", "Optics"},
    };
    for (const RenameCase &c : cases) {
        const std::optional<QString> saved = renamedContainerName(s(c.typed), s(c.current));
        EXPECT_EQ(saved, c.saved ? std::optional<QString>(s(*c.saved)) : std::nullopt) << c.typed;
    }
}

TEST(LibraryRowTexts, ControlCharactersAreTabsLineBreaksAndDelete)
{
    // Covers both ends of the rule: 0x1F is the last control character below the space, and 0x7F
    // is delete.
    for (const char *text : {"a\tb", "line\nbreak", "\r", "del\x7F", "\x1F"})
        EXPECT_TRUE(containsControlCharacter(s(text))) << text;
    // U+2028 separates lines but is not a control character in Unicode, so it passes, as do
    // accents, emoji and right-to-left text.
    for (const char *text : {"", "Élan vital", "pre–post — dash", "emoji 🎧", "中文 ، عربي", "\u2028"})
        EXPECT_FALSE(containsControlCharacter(s(text))) << text;
}
