/*
 * Supplies sample data in two ways. A recording is built in memory from its index alone, so the
 * same index gives the same recording, and storing it is left to the caller. Notes go through the
 * store itself, created and saved one after another by a coroutine, while the blocking overload
 * turns an event loop until that coroutine quits it.
 */
#pragma once

// The library the start-up benchmarks run on: 200 recordings of the signed-out workspace,
// each with a short transcript, and 2,000 notes in one notebook.

#include "model/Recording.h"
#include "notestore/LocalNoteStore.h"

#include <QCoroTask>
#include <QEventLoop>

namespace LibrarySeed {

constexpr int recordingCount = 200;
constexpr int segmentsPerRecording = 50;
constexpr int noteCount = 2000;

inline Recording lecture(int index)
{
    Recording r;
    r.id = QStringLiteral("lecture-%1").arg(index);
    r.ownerId = QStringLiteral("local-user");
    r.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).addDays(index);
    r.targetLanguages = {LanguageCode::mandarin};
    for (int i = 0; i < segmentsPerRecording; ++i) {
        // Segments start every two seconds and last 1.9, leaving a 100 ms gap: segment 3 runs from
        // 6000 to 7900 ms.
        r.transcriptSegments.push_back({QString::number(i), LanguageCode::english,
                                        QStringLiteral("Cells divide, sentence %1.").arg(i), i * 2000LL,
                                        i * 2000LL + 1900, true, std::nullopt});
    }
    return r;
}

inline QCoro::Task<void> writeNotes(LocalNoteStore *store, QEventLoop *loop)
{
    for (int i = 0; i < noteCount; ++i) {
        Note note = co_await store->createNote(QStringLiteral("local-user"), QStringLiteral("my-courses"),
                                               QStringLiteral("lecture-notes"), std::nullopt, std::nullopt);
        note.title = QStringLiteral("Note %1").arg(i);
        std::vector<RichBlock> blocks = RichTextDocument::emptyBlocks();
        blocks.front().children = {
            RichInline::textRun(QStringLiteral("Mitosis has four phases; note %1 of the course.").arg(i))};
        note.document = RichTextDocument::withBlocks(std::move(blocks));
        (void)co_await store->saveInTransaction(note, std::nullopt, false);
    }
    loop->quit();
}

// Writes the notes into `store`, running an event loop until they are written.
inline void writeNotes(LocalNoteStore &store)
{
    QEventLoop loop;
    QCoro::Task<void> writing = writeNotes(&store, &loop);
    // A coroutine that never suspended has already called quit() by now, and a quit before exec()
    // is lost, so entering the loop then would wait forever.
    if (!writing.isReady())
        loop.exec();
}

} // namespace LibrarySeed
