/*
 * Fills an account with made-up courses, notebooks, recordings and notes, computing nearly every
 * field from a running index. seed() writes the containers first, then the recordings, then the
 * notes, and ties them together only through the ID functions, so a change of ID format belongs
 * there. Its times run backwards from one fixed moment through lectureTime(), where a larger index
 * is older. The hourly lectures are a separate, simpler set that runs forwards and uses none of
 * those helpers.
 */
#include "standin/StandInLibrarySeed.h"

#include "standin/StandInState.h"

#include "model/Note.h"
#include "model/NoteAnchor.h"
#include "model/RemoteRecording.h"
#include "model/RichTextDocument.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <array>

namespace StandInLibrarySeed {

namespace {

constexpr std::array courseNames{
    "Molecular Biology", "Linear Algebra", "Organic Chemistry", "Macroeconomics", "World History",
    "Cognitive Psychology", "Data Structures", "Electromagnetism", "Statistics", "Philosophy of Mind",
    "Spanish Literature",
};
constexpr std::array notebookNames{"Lectures", "Seminars", "Exam prep", "Reading", "Labs"};
constexpr std::array topics{
    "cell division",  "eigenvalues",   "reaction mechanisms", "inflation",     "the industrial revolution",
    "working memory", "hash tables",   "Maxwell's equations", "regression",    "consciousness",
    "the Golden Age", "protein folding", "vector spaces",     "stereochemistry", "trade policy",
};
// Lined up with the courses by index: the twelfth entry, Biology again, belongs to the course that
// nameOf() names outside its table.
constexpr std::array categories{"Biology", "Mathematics", "Chemistry", "Economics", "History", "Psychology",
                                "Computer science", "Physics", "Statistics", "Philosophy", "Literature", "Biology"};

// The twelfth course, and every course past the names above, has a name of its own.
QString nameOf(int course)
{
    if (course >= 0 && course < int(courseNames.size()))
        return QString::fromUtf8(courseNames[size_t(course)]);
    if (course == int(courseNames.size()))
        return QStringLiteral("分子生物学");
    return QStringLiteral("Course %1").arg(course + 1);
}

// Newest first: one lecture about every six hours, back from a fixed day.
QDateTime lectureTime(int index)
{
    const QDateTime newest(QDate(2026, 12, 14), QTime(16, 30), Qt::UTC);
    // The ten-minute steps make the times less regular without breaking their order: index 4 lies
    // 24 h 40 min back and index 5 lies 30 h back, so neighbours are 6 h 10 min or 5 h 20 min
    // apart.
    return newest.addSecs(-qint64(index) * 6 * 3600 - (index % 5) * 600);
}

QString topicOf(int index)
{
    return QString::fromUtf8(topics[size_t(index) % topics.size()]);
}

} // namespace

QString courseID(int course)
{
    // Two digits are the least width, not a limit: course 0 gives cs_seed_01 and course 99 gives
    // cs_seed_100.
    return QStringLiteral("cs_seed_%1").arg(course + 1, 2, 10, QLatin1Char('0'));
}

QString notebookID(int course, int notebook)
{
    return QStringLiteral("nb_seed_%1_%2").arg(course + 1, 2, 10, QLatin1Char('0')).arg(notebook + 1);
}

QString recordingID(int index)
{
    return QStringLiteral("rec_seed_%1").arg(index + 1, 4, 10, QLatin1Char('0'));
}

QString noteID(int index)
{
    // Notes are named by UUIDs on every device; derive them from the index.
    return QUuid::createUuidV5(QUuid(), QStringLiteral("seed-note-%1").arg(index)).toString(QUuid::WithoutBraces);
}

QString courseName(int course)
{
    return nameOf(course);
}

void seed(StandInState &state, const QString &ownerId, const Counts &counts)
{
    // At least one of each, since both are divisors below.
    const int courses = std::max(1, counts.courses);
    const int notebooks = std::max(1, counts.notebooksPerCourse);
    LibraryState &library = state.library;
    for (int c = 0; c < courses; ++c) {
        // This index lies past the last recording, so a course is older than the lectures filed in
        // it. Its update time is that of recording c, the newest one it can get.
        const QDateTime created = lectureTime(counts.recordings + c);
        LibraryState::Container course{LibraryContainerKind::courseSpace,
                                       courseID(c),
                                       ownerId,
                                       nameOf(c),
                                       std::nullopt,
                                       created,
                                       lectureTime(c),
                                       {},
                                       library.nextSequence++,
                                       std::nullopt,
                                       std::nullopt,
                                       false};
        library.containers.insert(course.id, course);
        for (int n = 0; n < notebooks; ++n) {
            // The copy brings the owner and creation time along; what differs is set below,
            // including a sequence number of its own.
            LibraryState::Container notebook = course;
            notebook.kind = LibraryContainerKind::notebook;
            notebook.id = notebookID(c, n);
            notebook.name = n < int(notebookNames.size()) ? QString::fromUtf8(notebookNames[size_t(n)])
                                                          : QStringLiteral("Notebook %1").arg(n + 1);
            notebook.courseSpaceId = course.id;
            notebook.updatedAt = lectureTime(c * notebooks + n);
            notebook.sequence = library.nextSequence++;
            library.containers.insert(notebook.id, notebook);
        }
    }

    for (int i = 0; i < counts.recordings; ++i) {
        // Recordings go round the courses and move on one notebook after each full round. With the
        // default counts, recording 25 gets course 25 % 12 = 1 and notebook 25 / 12 % 3 = 2, so it
        // is filed under nb_seed_02_3.
        const int c = i % courses;
        RemoteRecording r;
        r.id = recordingID(i);
        r.createdAt = lectureTime(i);
        r.updatedAt = r.createdAt;
        // From 45 to 94 minutes plus up to 59 seconds, too short to run into the next lecture.
        // Recording 25 lasts 70 min 25 s, or 4,225,000 ms.
        r.durationMs = (45 + (i * 7) % 50) * 60'000LL + (i * 13 % 60) * 1000LL;
        r.sourceLanguage = QStringLiteral("en");
        r.targetLanguages = QStringList{i % 4 == 3 ? QStringLiteral("es") : QStringLiteral("zh-CN")};
        r.inputKind = QStringLiteral("microphone");
        r.subject = QStringLiteral("general");
        r.status = QStringLiteral("ended");
        r.hasAudio = false;
        r.courseSpaceId = courseID(c);
        r.notebookId = notebookID(c, (i / courses) % notebooks);
        // One recording in nine (4, 13, 22 and so on) gets no title, category or keywords and
        // keeps the default title status.
        if (i % 9 != 4) {
            r.title = QStringLiteral("Lecture %1: %2").arg(i / courses + 1).arg(topicOf(i));
            r.category = QString::fromUtf8(categories[size_t(c) % categories.size()]);
            r.keywords = {topicOf(i + 3), topicOf(i + 7)};
            r.titleStatus = RecordingTitleStatus::done;
        }
        state.recordings.seed(ownerId, std::move(r));
    }

    NoteSyncState::Account &account = state.noteSync.accounts[ownerId];
    for (int i = 0; i < counts.notes; ++i) {
        const int c = i % courses;
        std::optional<NoteAnchor> anchor;
        std::optional<QString> linked;
        // The check on the count also guards the modulo below. Past the last recording the index
        // wraps: with 1000 recordings, note 1005 is anchored to recording 5.
        if (i % 5 == 0 && counts.recordings > 0) {
            NoteAnchor a;
            a.recordingId = recordingID(i % counts.recordings);
            a.recordingOffsetMs = (i * 37 % 3000) * 1000LL;
            linked = a.recordingId;
            anchor = a;
        }
        std::vector<RichBlock> blocks = RichTextDocument::emptyBlocks();
        blocks.front().children = {RichInline::textRun(
            QStringLiteral("Key points on %1, with the worked example from class %2.").arg(topicOf(i)).arg(i + 1))};
        // Notes come in pairs with the same time: 0 and 1 are both edited half an hour after the
        // start of recording 0.
        const QDateTime edited = lectureTime(i / 2).addSecs(1800);
        Note note = Note::make(noteID(i), ownerId, courseID(c), notebookID(c, (i / courses) % notebooks), linked,
                               anchor, QStringLiteral("Notes %1: %2").arg(i + 1).arg(topicOf(i + 1)),
                               RichTextDocument::withBlocks(std::move(blocks)), 1, edited, edited);
        account.notes.insert(note.id, note);
        // Random, so it differs from run to run, unlike the note's own ID.
        const QString operationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        NoteSyncState::record(account, note, operationId, QStringLiteral("sync"));
    }
}

QString hourlyLectureID(int index)
{
    // Decimal digits are also valid hexadecimal ones, so the padded index keeps the shape of a
    // UUID: index 42 ends in 000000000042.
    return QStringLiteral("7A3E2C10-5B4D-4E55-9C3A-%1").arg(index, 12, 10, QLatin1Char('0'));
}

QDateTime hourlyLectureStart(int index)
{
    // The long long factor keeps the product from overflowing an int, which would happen from
    // index 596,524 on.
    return QDateTime(QDate(2024, 9, 1), QTime(8, 0), QTimeZone::utc()).addSecs(3600LL * index);
}

RemoteRecording hourlyLecture(int index)
{
    RemoteRecording r;
    r.id = hourlyLectureID(index);
    r.createdAt = hourlyLectureStart(index);
    r.durationMs = 5'400'000;
    r.sourceLanguage = QStringLiteral("en");
    r.targetLanguages = QStringList{QStringLiteral("zh-CN")};
    r.inputKind = QStringLiteral("microphone");
    r.subject = QStringLiteral("biology");
    r.status = QStringLiteral("ended");
    r.hasAudio = true;
    r.title = QStringLiteral("Lecture %1").arg(index);
    r.titleStatus = RecordingTitleStatus::done;
    return r;
}

void seedHourlyLectures(StandInState &state, const QString &ownerId, int count)
{
    for (int i = 0; i < count; ++i)
        state.recordings.seed(ownerId, hourlyLecture(i));
}

} // namespace StandInLibrarySeed
