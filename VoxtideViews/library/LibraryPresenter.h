#pragma once

#include "library/ContainerNamePrompt.h"
#include "library/CourseDeletionSheet.h"
#include "library/LibraryTrashTexts.h"
#include "library/RestoreDestinationSheet.h"
#include "model/LibraryDestination.h"
#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"
#include "model/RemoteTrashedContainer.h"
#include "workspace/WorkbenchErrorSink.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class CourseSheetsFlow;
class QWidget;
class WorkbenchModel;

// The main window's side of the library's sheets: it keeps what the window has pending for
// a restore (a restore into a chosen place, the offer to restore an item's trashed course),
// shows the restore destination sheet for it and, from the window's course sheets, the
// "New Course" and "New Notebook" prompts and the deletion sheet of a course or notebook over
// the window; it turns what the user does there and on Recently Deleted's rows into the
// model's library operations, reacting to their outcomes with the next sheet or a banner.
//
// A sheet action's failures show inside the sheet: the model reports them into a capture
// bound for that one operation. Every presentation that ends or is replaced moves the course
// sheets' presentation epoch on; an action that finds the epoch moved when it ends also hands
// its failure text to the banner, since the sheet that asked is gone.
//
// One per main window, owned by it. Main thread only; the model and the course sheets must
// outlive it.
class LibraryPresenter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryPresenter)

public:
    LibraryPresenter(WorkbenchModel &model, CourseSheetsFlow &courseSheets, QWidget &window);
    ~LibraryPresenter() override;

    // --- presentations ---------------------------------------------------------------
    // Opens the restore destination sheet for `request`, replacing one that is up.
    void presentRestoreRequest(LibraryRestoreRequest request);
    [[nodiscard]] const std::optional<LibraryRestoreRequest> &restoreRequest() const { return m_restoreRequest; }
    // The trashed course whose restore is offered because an item's course is in Recently
    // Deleted; the prompt that offers it clears it.
    [[nodiscard]] const std::optional<RemoteTrashedContainer> &parentRestorePrompt() const
    {
        return m_parentRestorePrompt;
    }
    void clearParentRestorePrompt();

    // The sheets up now; null when none.
    [[nodiscard]] CourseDeletionSheet *deletionSheet() const { return m_deletionSheet; }
    [[nodiscard]] RestoreDestinationSheet *restoreSheet() const { return m_restoreSheet; }
    [[nodiscard]] ContainerNamePrompt *newCoursePrompt() const { return m_newCoursePrompt; }
    [[nodiscard]] ContainerNamePrompt *newNotebookPrompt() const { return m_newNotebookPrompt; }

    // --- sheet actions -----------------------------------------------------------------
    // Makes a course of the typed name from a sheet; the failure text or none.
    [[nodiscard]] QCoro::Task<std::optional<QString>> createCourse(QString name);
    // A new destination sheet for `request` over the window, with the model's courses and
    // notebooks; not yet shown.
    [[nodiscard]] RestoreDestinationSheet *restoreDestinationSheet(const LibraryRestoreRequest &request);
    // Restores the request's item into the chosen place: what the sheet does next.
    [[nodiscard]] QCoro::Task<RestoreDestinationStep> confirmRestoreDestination(LibraryRestoreRequest request,
                                                                                LibraryDestination destination);

    // --- restores from Recently Deleted's rows -------------------------------------------
    [[nodiscard]] QCoro::Task<void> restoreContainerFromTrash(RemoteTrashedContainer container);
    [[nodiscard]] QCoro::Task<void> restoreRecordingFromTrash(Recording recording);
    [[nodiscard]] QCoro::Task<void> restoreNoteFromTrash(Note note);

Q_SIGNALS:
    // After a pending deletion, restore request or parent restore prompt came or went.
    void presentationsChanged();

private:
    void libraryChanged();
    void refreshDeletionSheet();
    void refreshNamePrompts();
    void refreshNamePrompt(QPointer<ContainerNamePrompt> &prompt, bool wanted, const ContainerNamePrompt::Texts &texts,
                           const QString &text, ContainerNamePrompt::TextAction onTextChanged,
                           ContainerNamePrompt::CreateAction onCreate, LibrarySheet::CloseAction onClose);
    void closeRestoreRequest();
    // Ends a sheet's presentation, moving the epoch on.
    template <typename Sheet>
    void dropSheet(QPointer<Sheet> &sheet);
    template <typename Value>
    void clearPresentation(std::optional<Value> &value);

    WorkbenchModel &m_model;
    CourseSheetsFlow &m_courseSheets;
    QWidget &m_window;
    std::optional<LibraryRestoreRequest> m_restoreRequest;
    std::optional<RemoteTrashedContainer> m_parentRestorePrompt;
    QPointer<CourseDeletionSheet> m_deletionSheet;
    QPointer<RestoreDestinationSheet> m_restoreSheet;
    QPointer<ContainerNamePrompt> m_newCoursePrompt;
    QPointer<ContainerNamePrompt> m_newNotebookPrompt;
    // The lists the restore sheet was last given.
    std::vector<RemoteCourseSpace> m_sheetCourses;
    QHash<QString, std::vector<RemoteNotebook>> m_sheetNotebooks;
};
