#pragma once

#include "foundation/JsonCoding.h"
#include "model/Note.h"
#include "notestore/NoteStoreEngine.h"
#include "notestore/NoteStoreError.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace NoteStoreTest {

// The store error that `work` throws; a test failure when it throws none.
template <typename Work>
NoteStoreError storeError(Work work)
{
    try {
        work();
    } catch (const NoteStoreError &error) {
        return error;
    }
    ADD_FAILURE() << "no NoteStoreError";
    return NoteStoreError::invalidDatabase(QStringLiteral("<none>"));
}

// A clock that moves one second further at every reading, so that each write of a
// test has its own, ordered time.
struct SteppingClock
{
    std::shared_ptr<qint64> msecs = std::make_shared<qint64>(QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch());

    QDateTime operator()() const
    {
        *msecs += 1000;
        return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
    }
};

inline QDateTime at(int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 3, 1), QTime(hour, minute), Qt::UTC);
}

inline RichTextDocument documentWithText(const QString &text)
{
    RichBlock paragraph;
    paragraph.id = QStringLiteral("b-") + text;
    paragraph.type = RichBlock::BlockType::paragraph;
    paragraph.children = {RichInline::textRun(text)};
    return RichTextDocument::withBlocks({paragraph});
}

// A note as the server would send it.
inline Note serverNote(const QString &id, qint64 revision, const QString &text = QStringLiteral("server"),
                       const QString &owner = QStringLiteral("u1"))
{
    return Note::make(id, owner, QStringLiteral("cs"), QStringLiteral("nb"), std::nullopt, std::nullopt,
                      QStringLiteral("Title ") + text, documentWithText(text), revision, at(8), at(9));
}

inline NoteAnchor anchorAt(const QString &recordingID, qint64 offsetMs)
{
    NoteAnchor anchor;
    anchor.recordingId = recordingID;
    anchor.recordingOffsetMs = offsetMs;
    return anchor;
}

inline Note withText(Note note, const QString &text)
{
    note.document = documentWithText(text);
    return note;
}

// An engine over a fresh folder, for tests that call the store synchronously.
class EngineTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    SteppingClock clock;
    std::unique_ptr<NoteStoreEngine> engine = std::make_unique<NoteStoreEngine>(folder.path(), clock);

    NoteDatabase &db() { return engine->database(); }

    qint64 count(const char *sql)
    {
        engine->openIfNeeded();
        NoteDatabase::Query query = db().query(sql);
        EXPECT_TRUE(query.step());
        return query.int64(0);
    }

    std::vector<QString> origins(const QString &noteID)
    {
        std::vector<QString> list;
        for (const NoteRevisionSnapshot &revision : engine->revisions(noteID, std::nullopt))
            list.insert(list.begin(), revision.origin); // oldest first
        return list;
    }

    Note create(const QString &owner = QStringLiteral("u1"))
    {
        return engine->createNote(owner, QStringLiteral("cs"), QStringLiteral("nb"), std::nullopt, std::nullopt);
    }

    // Stores a server note the way a pull does: no queued row, revision row "remote".
    Note stored(const Note &note)
    {
        engine->applyPulledChanges({PulledNoteChange{std::nullopt, QStringLiteral("seed-") + note.id, note}},
                                   QStringLiteral("seed"), QStringLiteral("seed"));
        return note;
    }
};

} // namespace NoteStoreTest
