#pragma once

// What the tests of the model's note operations share: documents of one paragraph, a
// gate that holds the note store's thread while a test acts, a switch that makes every
// note write of the store fail, and a second computer of the same account.

#include "workbench/WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include "notestore/LocalNoteStore.h"
#include "notestore/NoteDatabase.h"
#include "notestore/NoteStoreEngine.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"

#include <QSemaphore>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace NoteModelTest {

inline RichTextDocument paragraphDocument(const QString &text)
{
    RichBlock paragraph;
    paragraph.id = QStringLiteral("p-1");
    paragraph.type = RichBlock::BlockType::paragraph;
    paragraph.children = {RichInline::textRun(text)};
    return RichTextDocument::withBlocks({paragraph});
}

// Holds the store's writer thread from close() until open() (or the gate's end), so that
// every store operation called meanwhile waits, in call order.
class StoreGate final
{
public:
    explicit StoreGate(LocalNoteStore &store)
        : m_store(store)
    {
    }
    ~StoreGate() { open(); }
    StoreGate(const StoreGate &) = delete;
    StoreGate &operator=(const StoreGate &) = delete;

    void close()
    {
        std::shared_ptr<QSemaphore> semaphore = m_semaphore;
        m_closed = true;
        m_holding.emplace(m_store.perform([semaphore](NoteStoreEngine &) {
            semaphore->acquire();
            return 0;
        }));
    }
    void open()
    {
        if (!m_closed)
            return;
        m_closed = false;
        m_semaphore->release();
    }

private:
    LocalNoteStore &m_store;
    std::shared_ptr<QSemaphore> m_semaphore = std::make_shared<QSemaphore>(0);
    std::optional<QCoro::Task<int>> m_holding;
    bool m_closed = false;
};

// Every write of a note fails inside its transaction (its revision row is refused) until
// healed, as a full disk would make it.
inline void failNoteWrites(LocalNoteStore &store)
{
    runCoro(store.perform([](NoteStoreEngine &engine) {
        engine.openIfNeeded();
        engine.database().execute("CREATE TEMP TRIGGER voxtide_test_refuse_revisions BEFORE INSERT ON note_revisions "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
        return 0;
    }));
}

inline void healNoteWrites(LocalNoteStore &store)
{
    runCoro(store.perform([](NoteStoreEngine &engine) {
        engine.database().execute("DROP TRIGGER IF EXISTS voxtide_test_refuse_revisions");
        return 0;
    }));
}

inline std::optional<Note> storedNote(LocalNoteStore &store, const QString &id)
{
    return runCoro(store.note(id));
}

// One sync of the model's notes, after any run under way.
inline void syncOnce(WorkbenchModel &m)
{
    ASSERT_TRUE(waitUntil([&] { return !m.notes().state().isSyncingNotes.get(); }));
    runCoro(m.notes().syncNotes());
    processPendingEvents();
}

// The note selected and its text replaced by `text`, written to the store at once.
inline void typeInto(WorkbenchModel &m, const QString &noteID, const QString &text)
{
    ModelTestAccess::state(m.notes()).selectedNoteID.set(noteID);
    m.notes().updateSelectedNoteDocument(paragraphDocument(text));
    runCoro(m.notes().flushNoteSaves());
}

inline const Note *shownNote(const WorkbenchModel &model, const QString &id)
{
    for (const Note &note : model.notes().state().notes.get())
        if (note.id == id)
            return &note;
    return nullptr;
}

// The other computer: a model of the same account in a data folder of its own.
struct OtherDevice
{
    QTemporaryDir home;
    FakeWorkbenchPlatform platform;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalNoteStore> store;
    std::unique_ptr<WorkbenchModel> model;

    OtherDevice(const QUrl &apiBaseURL, const QString &token)
        : defaults(std::make_unique<UserDefaults>(home.path() + QStringLiteral("/Voxtide.json")))
        , store(std::make_unique<LocalNoteStore>(home.path() + QStringLiteral("/notes")))
    {
        platform.manualTime = true;
        model = std::make_unique<WorkbenchModel>(apiBaseURL, std::nullopt, token, HTTPSession(), *store,
                                                 QStringLiteral("guest:other"), nullptr, *defaults, platform);
    }
    ~OtherDevice()
    {
        model.reset();
        processPendingEvents();
    }
};

} // namespace NoteModelTest
