/*
 * Builds the context menus of the library's recording and note rows. libraryRowMenu finds the row
 * in the model's current lists, copies the record and the state the entries depend on, and passes
 * them with callbacks to recordingRowMenu or noteRowMenu, which know nothing of the model. The
 * rename, move and delete callbacks hold their own copy of the record and a guarded pointer,
 * because they run later, when the lists may have changed. Renaming and deleting only ask the
 * confirmations object, while a move starts a task on the model at once.
 */
#include "library/LibraryRowMenus.h"

#include "kit/MenuSymbolIcon.h"
#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "shell/LibraryItemConfirmations.h"
#include "shell/RecordingExportMenu.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigation.h"

#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// A move goes on after the menu closed; the model reports a failure itself.
void runMove(QCoro::Task<void> task, QObject *context)
{
    // A menu entry cannot await the task, so it is handed over here. The continuation is tied to
    // the life of `context` and has nothing left to do.
    QCoro::connect(std::move(task), context, [] {});
}

void addRecordingMoveEntries(QMenu &moveTo, const RecordingRowMenuInputs &inputs,
                             const RecordingRowMenuActions &actions)
{
    const Recording &recording = inputs.recording;
    // Course and notebook must both match. A recording in a course but in no notebook therefore
    // matches that course's "No Notebook" entry, and one in no course matches nothing.
    const auto isHere = [&](const QString &courseID, const std::optional<QString> &notebookID) {
        return recording.courseSpaceId == courseID && recording.notebookId == notebookID;
    };
    const auto addMove = [&](QMenu &menu, const QString &title, const QString &courseID,
                             const std::optional<QString> &notebookID) {
        // The entry belongs to the menu it is added to and keeps copies of the callback and the
        // ids, so it does not depend on `inputs` or `actions` once this function has returned.
        QAction *entry = menu.addAction(title, &menu, [move = actions.move, courseID, notebookID] {
            if (move)
                move(courseID, notebookID);
        });
        entry->setEnabled(!isHere(courseID, notebookID));
    };
    for (const RemoteCourseSpace &course : inputs.courseSpaces) {
        // A course missing from the hash yields an empty list and is treated like one without
        // notebooks: a single entry in place of a submenu.
        const std::vector<RemoteNotebook> notebooks = inputs.notebooksByCourse.value(course.id);
        if (notebooks.empty()) {
            addMove(moveTo, course.name, course.id, std::nullopt);
            continue;
        }
        QMenu *courseMenu = moveTo.addMenu(course.name);
        // A course with notebooks A and B gets "No Notebook", a separator, A and B; for a
        // recording that lies in A only the A entry is disabled.
        addMove(*courseMenu, QStringLiteral("No Notebook"), course.id, std::nullopt);
        courseMenu->addSeparator();
        for (const RemoteNotebook &notebook : notebooks)
            addMove(*courseMenu, notebook.name, course.id, notebook.id);
    }
    // Offered only to a recording that is in a course. Passing no course and no notebook takes it
    // out of both.
    if (recording.courseSpaceId) {
        moveTo.addSeparator();
        moveTo.addAction(QStringLiteral("Remove from Course"), &moveTo, [move = actions.move] {
            if (move)
                move(std::nullopt, std::nullopt);
        });
    }
}

} // namespace

std::unique_ptr<QMenu> recordingRowMenu(const RecordingRowMenuInputs &inputs, RecordingRowMenuActions actions,
                                        const QColor &iconColor)
{
    const Recording &recording = inputs.recording;
    // Both are needed: the server must keep deleted recordings and this recording must be in the
    // cloud. The same flag chooses the wording of the delete entry, which stays the same while the
    // recording is active and merely disabled.
    const bool trashable = inputs.supportsRecordingTrash && inputs.isCloudRecording;
    const bool active = inputs.activeRecordingID == recording.id;
    const bool movable = trashable && !active;

    auto menu = std::make_unique<QMenu>();
    menu->setAccessibleName(QStringLiteral("Recording"));
    QAction *rename = menu->addAction(QStringLiteral("Rename\u2026"), menu.get(), [run = actions.rename] {
        if (run)
            run();
    });
    rename->setEnabled(!active && !inputs.renameBlockReason);
    // For an empty tooltip QAction falls back to the entry's text, so the menu shows tooltips only
    // when there is a reason to tell. A recording that is merely active has its entry disabled
    // without one.
    rename->setToolTip(inputs.renameBlockReason.value_or(QString()));
    // The reason shows over the disabled entry.
    menu->setToolTipsVisible(inputs.renameBlockReason.has_value());
    QMenu *exportMenu =
        menu->addMenu(menuSymbolIcon(QStringLiteral("arrow.down.doc"), iconColor), QStringLiteral("Export"));
    // Called while the menu is built, not when the submenu opens, so the callback is needed only
    // until this function returns.
    if (actions.fillExport)
        actions.fillExport(*exportMenu);
    menu->addSeparator();
    if (movable) {
        QMenu *moveTo = menu->addMenu(QStringLiteral("Move to"));
        // With no courses to move to, the submenu stays enabled as long as the recording is in a
        // course, since "Remove from Course" is then still in it.
        moveTo->menuAction()->setEnabled(!inputs.courseSpaces.empty() || recording.courseSpaceId);
        addRecordingMoveEntries(*moveTo, inputs, actions);
    }
    QAction *remove = menu->addAction(menuSymbolIcon(QStringLiteral("trash"), iconColor),
                                      trashable ? QStringLiteral("Move to Recently Deleted\u2026")
                                                : QStringLiteral("Delete\u2026"),
                                      menu.get(), [run = actions.remove] {
                                          if (run)
                                              run();
                                      });
    remove->setEnabled(!active);
    return menu;
}

std::unique_ptr<QMenu> noteRowMenu(const Note &note, const std::vector<RemoteNotebook> &candidates,
                                   std::function<void(const RemoteNotebook &)> move, std::function<void()> remove,
                                   const QColor &iconColor)
{
    auto menu = std::make_unique<QMenu>();
    menu->setAccessibleName(QStringLiteral("Note"));
    // With fewer than two candidates the submenu and its separator are both left out, and the
    // delete entry stands alone.
    if (candidates.size() >= 2) {
        QMenu *moveTo = menu->addMenu(QStringLiteral("Move to"));
        for (const RemoteNotebook &notebook : candidates) {
            // Each entry keeps its own copy of the callback and the notebook, because `notebook`
            // refers into the caller's list, which need not outlive the menu.
            QAction *entry = moveTo->addAction(notebook.name, moveTo, [move, notebook] {
                if (move)
                    move(notebook);
            });
            entry->setEnabled(note.notebookId != notebook.id);
        }
        menu->addSeparator();
    }
    menu->addAction(menuSymbolIcon(QStringLiteral("trash"), iconColor), QStringLiteral("Delete Note\u2026"), menu.get(),
                    [remove = std::move(remove)] {
                        if (remove)
                            remove();
                    });
    return menu;
}

std::unique_ptr<QMenu> libraryRowMenu(WorkbenchWindow &window, LibraryItemConfirmations &confirmations,
                                      const WorkbenchDetail &row, const QColor &iconColor)
{
    WorkbenchModel &model = window.model();
    const WorkbenchLibraryState &library = model.library().state();
    // These become null when their object is destroyed; an entry triggered after that does
    // nothing.
    QPointer<WorkbenchModel> guarded(&model);
    QPointer<LibraryItemConfirmations> asking(&confirmations);
    if (row.kind == WorkbenchDetail::Kind::recording) {
        const Recording *listed = model.recordings().recording(row.id);
        if (!listed)
            return nullptr;
        // Copied because the entries can run long after this lookup, when `listed` may no longer
        // point to the recording.
        const Recording recording = *listed;
        // The values follow the order of the struct's fields. The two flags are neighbours of the
        // same type, so swapping them would compile and go unnoticed.
        RecordingRowMenuInputs inputs{recording,
                                      library.supportsRecordingTrash.get(),
                                      model.recordings().isCloudRecording(recording.id),
                                      model.live().activeRecordingID(),
                                      model.recordings().recordingRenameBlockReason(recording),
                                      library.courseSpaces.get(),
                                      library.notebooksByCourse.get()};
        // In field order: rename, move, remove, fillExport. Rename and remove have the same
        // signature, so their order matters here too. The export callback may hold the window by
        // reference because it is called before recordingRowMenu returns.
        RecordingRowMenuActions actions{
            [asking, recording] {
                if (asking)
                    asking->askToRenameRecording(recording);
            },
            [guarded, recording](std::optional<QString> courseID, std::optional<QString> notebookID) {
                if (guarded)
                    runMove(guarded->library().moveRecording(recording, std::move(courseID), std::move(notebookID)),
                            guarded);
            },
            [asking, recording] {
                if (asking)
                    asking->askToDeleteRecording(recording);
            },
            [&window, recording](QMenu &exportMenu) { fillRecordingExportMenu(exportMenu, window, recording); }};
        return recordingRowMenu(inputs, std::move(actions), iconColor);
    }

    // Every kind other than a recording is looked up among the notes by its id.
    const std::vector<Note> &notes = model.notes().state().notes.get();
    const auto found = std::ranges::find_if(notes, [&](const Note &note) { return note.id == row.id; });
    if (found == notes.end())
        return nullptr;
    const Note note = *found;
    // A course without an entry in the hash gives no candidates, and so a menu without "Move to".
    return noteRowMenu(
        note, library.notebooksByCourse.get().value(note.courseSpaceId),
        [guarded, note](const RemoteNotebook &notebook) {
            if (guarded)
                runMove(guarded->notes().moveNote(note, notebook), guarded);
        },
        [asking, note] {
            if (asking)
                asking->askToDeleteNote(note);
        },
        iconColor);
}
