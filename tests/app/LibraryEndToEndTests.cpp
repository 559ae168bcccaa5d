// The library's Recently Deleted as a student with a screen reader reaches it, through the
// accessibility bus and the keys: a course holding a notebook, a note synced from another
// device and two lectures recorded here goes to Recently Deleted from its menu in the
// sidebar, through the sheet that asks for its name; it shows there with what it holds, and
// "Restore" brings all of it back as it was, the note's text and each lecture's audio and
// transcript. A lecture that another device then moved to Recently Deleted is deleted for
// good there, after its confirmation: its files on this computer go, and nothing else does.
// One launch for all of it.
//
// Keys go to the focused X window, and there is no window manager here: where one would
// focus a window that opens (the deletion sheet), the test does.

#include "app/ScreenReaderTest.h"
#include "app/SidebarOnTheBus.h"

#include "model/Note.h"
#include "model/RichTextDocument.h"
#include "notestore/LocalNoteStore.h"
#include "standin/NoteSyncState.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"
#include "support/RunCoro.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace std::chrono_literals;
using namespace AppEndToEnd;

namespace {

const QString owner = s("e2e-user");
const QString courseID = s("cs_cell_biology");
const QString course = s("Cell Biology");
const QString notebookID = s("nb_week_one");
const QString noteID = s("6f1d2c8e-3b4a-4d5e-8f90-112233445566");
const QString noteTitle = s("Mitosis in four phases");
const QString noteText = s("Prophase, metaphase, anaphase and telophase, with the spindle doing the work.");

// The list of Recently Deleted, as the bus shows it.
const AccessibleNode *trashList(const AccessibleNode &app)
{
    return app.find([](const AccessibleNode &node) {
        return node.role == s("list") && node.name == s("Recently deleted") && node.has("showing");
    });
}

// The item of Recently Deleted named `name`; null when it lists none.
const AccessibleNode *trashItem(const AccessibleNode &app, const QString &name)
{
    const AccessibleNode *list = trashList(app);
    if (!list)
        return nullptr;
    for (const AccessibleNode &item : list->children) {
        if (item.role == s("list item") && item.name == name)
            return &item;
    }
    return nullptr;
}

// The names of an item's controls, as a reader hears them.
QStringList controlsOf(const AccessibleNode &item)
{
    QStringList names;
    for (const AccessibleNode &control : item.children)
        names << control.role + s(": ") + control.name;
    return names;
}

// The trash button of the item that erases a lecture; empty while none is listed.
QString eraseLectureButton(const AccessibleNode &app)
{
    const AccessibleNode *list = trashList(app);
    if (!list)
        return {};
    for (const AccessibleNode &item : list->children) {
        for (const AccessibleNode &control : item.children) {
            if (control.role == s("push button") && control.name.startsWith(s("Delete the recording from "))
                && control.name.endsWith(s(" permanently")))
                return control.name;
        }
    }
    return {};
}

// What a recording leaves on this computer, to see that it comes back whole: its audio, and
// its transcript as the metadata file keeps it.
struct LocalRecording
{
    QByteArray audioDigest;
    QJsonArray transcript;

    friend bool operator==(const LocalRecording &, const LocalRecording &) = default;
};

class LibraryEndToEnd : public AppEndToEnd::ScreenReaderTest
{
protected:
    [[nodiscard]] QString recordingsFolder() const { return home.filePath(s("data/Voxtide/recordings")); }

    // The recordings this computer keeps, by id, once both files of each are written.
    [[nodiscard]] std::map<QString, LocalRecording> localRecordings() const
    {
        std::map<QString, LocalRecording> kept;
        const QDir metadata(recordingsFolder() + s("/metadata"));
        for (const QFileInfo &file : metadata.entryInfoList({s("*.json")}, QDir::Files)) {
            QFile json(file.filePath());
            QFile audio(recordingsFolder() + u'/' + file.completeBaseName() + s(".m4a"));
            if (!json.open(QIODevice::ReadOnly) || !audio.open(QIODevice::ReadOnly))
                continue;
            kept[file.completeBaseName()] =
                LocalRecording{QCryptographicHash::hash(audio.readAll(), QCryptographicHash::Sha256),
                               QJsonDocument::fromJson(json.readAll()).object().value(s("transcriptSegments")).toArray()};
        }
        return kept;
    }

    // Every file of the app's data folder, by its path there.
    [[nodiscard]] QSet<QString> dataFiles() const
    {
        QSet<QString> files;
        const QDir data(home.filePath(s("data")));
        QDirIterator it(data.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.insert(data.relativeFilePath(it.next()));
        return files;
    }

    // The course with its notebook and a note written on another device, on the service.
    void seedTheCourse() const
    {
        backend.onServerThread([](StandInServer &, StandInState &state) {
            LibraryState &library = state.library;
            const QDateTime created = library.now().addDays(-7);
            LibraryState::Container courseSpace{LibraryContainerKind::courseSpace,
                                                courseID,
                                                owner,
                                                course,
                                                std::nullopt,
                                                created,
                                                created,
                                                {},
                                                library.nextSequence++,
                                                std::nullopt,
                                                std::nullopt,
                                                false};
            library.containers.insert(courseID, courseSpace);
            LibraryState::Container notebook = courseSpace;
            notebook.kind = LibraryContainerKind::notebook;
            notebook.id = notebookID;
            notebook.name = s("Week 1");
            notebook.courseSpaceId = courseID;
            notebook.sequence = library.nextSequence++;
            library.containers.insert(notebookID, notebook);

            std::vector<RichBlock> blocks = RichTextDocument::emptyBlocks();
            blocks.front().children = {RichInline::textRun(noteText)};
            const Note note = Note::make(noteID, owner, courseID, notebookID, std::nullopt, std::nullopt, noteTitle,
                                         RichTextDocument::withBlocks(std::move(blocks)), 1, created, created);
            NoteSyncState::Account &account = state.noteSync.accounts[owner];
            account.notes.insert(noteID, note);
            NoteSyncState::record(account, note, NoteSyncState::serverOperationId(), s("sync"));
        });
    }

    // What the service holds amiss of the course, its notebook, the note and `recordings`,
    // which should all be out of Recently Deleted, each where it was; empty when nothing is.
    [[nodiscard]] QStringList serviceAmiss(const QStringList &recordings) const
    {
        QStringList amiss;
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            for (const QString &id : {courseID, notebookID}) {
                const LibraryState::Container *container = state.library.find(owner, id);
                if (!container || container->trashGroupId || container->purged)
                    amiss << id + s(" is missing or deleted");
            }
            const Note note = state.noteSync.accounts[owner].notes.value(noteID);
            if (note.trashedAt || note.deletedAt || note.notebookId != notebookID || !note.plainText.contains(s("spindle")))
                amiss << s("the note is deleted, moved or changed");
            for (const QString &id : recordings) {
                const RecordingState::Stored *stored = state.recordings.find(owner, id);
                if (!stored || stored->purged || stored->record.trashedAt)
                    amiss << id + s(" is missing or deleted");
                else if (stored->record.courseSpaceId != courseID)
                    amiss << id + s(" is filed in ") + stored->record.courseSpaceId.value_or(s("no course"));
                else if (std::none_of(state.audio.objects.cbegin(), state.audio.objects.cend(),
                                      [&](const AudioState::Object &audio) {
                                          return audio.recordingId == id && audio.finalized;
                                      }))
                    amiss << id + s(" has no audio");
            }
        });
        return amiss;
    }

    // Presses the sidebar's row that starts with `name`; whether one was there to press.
    [[nodiscard]] bool openFromTheSidebar(const QString &name) const
    {
        const std::optional<AccessibleNode> tree =
            treeOnce([&](const AccessibleNode &app) { return sidebarRowStartingWith(app, name) != nullptr; });
        const AccessibleNode *row = tree ? sidebarRowStartingWith(*tree, name) : nullptr;
        return row && bus.press(s("list item"), row->name, std::pair{s("list"), s("Sidebar")});
    }
};

TEST_F(LibraryEndToEnd, ACourseGoesToRecentlyDeletedAndComesBackWholeAndALectureThereIsErasedForGood)
{
    ASSERT_TRUE(storeSignedInSession());
    seedTheCourse();
    lecture = playLecture(s("Cells divide, and proteins fold into the shapes that decide their work."), 240);
    ASSERT_TRUE(lecture) << "espeak-ng, sox or the sound server failed";

    ASSERT_NO_FATAL_FAILURE(launchFocused());

    // Once the course's page was open, what is recorded is filed in the course.
    ASSERT_TRUE(openFromTheSidebar(course)) << dump(bus.tree());
    std::optional<AccessibleNode> tree = treeOnce([](const AccessibleNode &app) {
        return highlighted(app).size() == 1 && highlighted(app).front().startsWith(course);
    });
    ASSERT_TRUE(tree && highlighted(*tree).size() == 1) << dump(tree);
    ASSERT_TRUE(openFromTheSidebar(s("Live translation"))) << dump(bus.tree());
    ASSERT_NO_FATAL_FAILURE(recordALecture(3));
    ASSERT_NO_FATAL_FAILURE(recordALecture(3));
    std::map<QString, LocalRecording> recorded;
    QStringList lectures;
    ASSERT_TRUE(spinUntil([&] {
        recorded = localRecordings();
        lectures.clear();
        for (const auto &[id, files] : recorded)
            lectures << id;
        return recorded.size() == 2 && std::all_of(recorded.begin(), recorded.end(), [](const auto &each) {
                   return !each.second.transcript.isEmpty();
               }) && serviceAmiss(lectures).isEmpty();
    }, 90s)) << "the two lectures did not reach the course on the service with their audio: "
             << serviceAmiss(lectures).join(s("; ")).toStdString() << " (" << recorded.size() << " here)\n"
             << diagnostics();

    // The course's menu opens from the keyboard on its row, and a screen reader finds it
    // under the sidebar, named after the course.
    ASSERT_TRUE(openFromTheSidebar(course)) << dump(bus.tree());
    ASSERT_TRUE(tabUntil([](const AccessibleNode &app) {
        return sidebarHasFocus(app) && highlighted(app) == QStringList{course};
    })) << dump(bus.tree());
    const auto courseMenu = [](const AccessibleNode &app) {
        return app.find([](const AccessibleNode &node) {
            return node.role == s("popup menu") && node.name == course && node.has("showing");
        });
    };
    press("Menu");
    tree = treeOnce([&](const AccessibleNode &app) { return courseMenu(app) != nullptr; });
    ASSERT_TRUE(tree && courseMenu(*tree)) << "the course's menu is not on the bus\n" << dump(tree);
    EXPECT_EQ(menuEntries(*courseMenu(*tree)), (QStringList{s("New Notebook…"), s("-"), s("Rename"), s("Delete…")}));
    ASSERT_TRUE(bus.press(s("menu item"), s("Delete…"), std::pair{s("popup menu"), course}));

    // The sheet asks for the course's name, its field taking the keys; Return deletes.
    tree = treeOnce([](const AccessibleNode &app) {
        const AccessibleNode *focused = app.focused();
        return focused && focused->name == s("Type ") + course + s(" to confirm");
    });
    ASSERT_TRUE(tree && tree->focused()) << dump(tree);
    const QString sheet = sheetWindow();
    ASSERT_FALSE(sheet.isEmpty()) << diagnostics();
    focusWindow(sheet);
    type(course);
    press("Return");

    // Its course gone, new notes have none: the window asks for one, which can wait.
    const QString courseChoice = s("Choose a course for new notes");
    tree = treeOnce([&](const AccessibleNode &app) {
        return app.find([&](const AccessibleNode &node) {
            return node.role == s("dialog") && node.name == courseChoice && node.has("showing");
        });
    });
    ASSERT_TRUE(bus.press(s("push button"), s("Later"), std::pair{s("dialog"), courseChoice})) << dump(tree);

    // Recently Deleted lists the course with what it holds, and the note and lectures that
    // went with it, which offer their course's restore.
    ASSERT_TRUE(openFromTheSidebar(s("Recently deleted"))) << dump(bus.tree());
    const QString counts = s("1 notebook · 1 note · 2 recordings");
    tree = treeOnce([&](const AccessibleNode &app) {
        const AccessibleNode *item = trashItem(app, course);
        return item && item->description.startsWith(counts) && trashItem(app, noteTitle);
    });
    ASSERT_TRUE(tree && trashItem(*tree, course)) << dump(tree);
    EXPECT_TRUE(trashItem(*tree, course)->description.startsWith(counts)) << trashItem(*tree, course)->description.toStdString();
    EXPECT_EQ(controlsOf(*trashItem(*tree, course)),
              (QStringList{s("push button: Restore"), s("push button: Delete ") + course + s(" permanently")}));
    ASSERT_TRUE(trashItem(*tree, noteTitle));
    EXPECT_EQ(controlsOf(*trashItem(*tree, noteTitle)), QStringList{s("push button: Restore")});
    EXPECT_FALSE(sidebarRowStartingWith(*tree, course)) << "the deleted course is still in the sidebar";
    (void)screenshot(s("e2e-library-course-in-recently-deleted"));

    // "Restore" brings the course back with everything in it, as it was.
    ASSERT_TRUE(bus.press(s("push button"), s("Restore"), std::pair{s("list item"), course}));
    tree = treeOnce([&](const AccessibleNode &app) {
        return !trashItem(app, course) && sidebarRowStartingWith(app, course) != nullptr;
    });
    ASSERT_TRUE(tree && !trashItem(*tree, course) && sidebarRowStartingWith(*tree, course)) << dump(tree);
    EXPECT_TRUE(spinUntil([&] { return serviceAmiss(lectures).isEmpty(); }))
        << serviceAmiss(lectures).join(s("; ")).toStdString();
    EXPECT_EQ(localRecordings(), recorded) << "a lecture's audio or transcript changed on the way";

    // Another device moves the first lecture to Recently Deleted, on its own.
    const QString erased = lectures.front();
    const QString kept = lectures.back();
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        RemoteRecording &record = state.recordings.find(owner, erased)->record;
        const QDateTime at = state.library.now();
        record.trashedAt = at;
        record.purgeAfter = at.addSecs(state.library.retention.count());
        record.updatedAt = at;
    });

    // Recently Deleted, opened again, lists it with its trash button; the confirmation's
    // "Delete Permanently" erases it.
    ASSERT_TRUE(openFromTheSidebar(course)) << dump(bus.tree());
    ASSERT_TRUE(openFromTheSidebar(s("Recently deleted"))) << dump(bus.tree());
    QString eraseButton;
    tree = treeOnce([&](const AccessibleNode &app) { return !(eraseButton = eraseLectureButton(app)).isEmpty(); });
    ASSERT_FALSE(eraseButton.isEmpty()) << dump(tree);
    const QSet<QString> filesBefore = dataFiles();
    ASSERT_TRUE(bus.press(s("push button"), eraseButton));
    const auto confirmation = [](const AccessibleNode &app) {
        return app.find([](const AccessibleNode &node) {
            return node.role == s("dialog") && node.name == s("Permanently delete this recording?") && node.has("showing");
        });
    };
    tree = treeOnce([&](const AccessibleNode &app) { return confirmation(app) != nullptr; });
    ASSERT_TRUE(tree && confirmation(*tree)) << dump(tree);
    (void)screenshot(s("e2e-library-erase-recording-confirmation"));
    ASSERT_TRUE(bus.press(s("push button"), s("Delete Permanently"),
                          std::pair{s("dialog"), s("Permanently delete this recording?")}));

    // Its audio and metadata go from this computer and from the service; the other lecture,
    // the note and the course stay.
    const QStringList erasedFiles{s("Voxtide/recordings/") + erased + s(".m4a"),
                                  s("Voxtide/recordings/metadata/") + erased + s(".json")};
    QSet<QString> gone;
    ASSERT_TRUE(spinUntil([&] {
        gone = filesBefore - dataFiles();
        return std::all_of(erasedFiles.begin(), erasedFiles.end(), [&](const QString &file) { return gone.contains(file); });
    })) << "still here: " << QStringList((filesBefore - gone).values()).join(s(", ")).toStdString();
    EXPECT_EQ(localRecordings(), (std::map<QString, LocalRecording>{{kept, recorded.at(kept)}}));
    for (const QString &file : gone)
        EXPECT_TRUE(file.contains(erased)) << "gone, though not the erased lecture's: " << file.toStdString();
    bool purged = false;
    EXPECT_TRUE(spinUntil([&] {
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            const RecordingState::Stored *stored = state.recordings.find(owner, erased);
            purged = stored && stored->purged;
        });
        return purged;
    })) << "the service still holds the erased lecture";
    EXPECT_EQ(serviceAmiss({kept}), QStringList());

    // The note is whole on this computer too.
    ASSERT_TRUE(terminate()) << diagnostics();
    QString database;
    QDirIterator found(home.filePath(s("data")), {s("notes.sqlite")}, QDir::Files, QDirIterator::Subdirectories);
    if (found.hasNext())
        database = found.next();
    ASSERT_FALSE(database.isEmpty()) << "no note database in the app's data folder";
    LocalNoteStore store(database);
    const std::optional<Note> note = runCoro(store.note(noteID));
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->title, noteTitle);
    EXPECT_EQ(note->plainText.trimmed(), noteText);
    EXPECT_FALSE(note->trashedAt.has_value());
    EXPECT_EQ(note->courseSpaceId, courseID);
    EXPECT_EQ(note->notebookId, notebookID);
}
} // namespace
