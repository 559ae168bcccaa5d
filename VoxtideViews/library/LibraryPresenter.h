#pragma once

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

class QWidget;
class WorkbenchModel;

// The main window's side of the library's sheets: it keeps what the window has pending (a
// course or notebook deletion, a restore into a chosen place, the offer to restore an item's
// trashed course), shows the deletion and restore destination sheets for them over the
// window, and turns what the user does there and on Recently Deleted's rows into the
// model's library operations, reacting to their outcomes with the next sheet or a banner.
//
// A sheet action's failures show inside the sheet: the model reports them into a capture
// bound for that one operation. Every presentation that ends or is replaced moves the
// presentation epoch on; an action that finds the epoch moved when it ends also hands its
// failure text to the banner, since the sheet that asked is gone.
//
// One per main window, owned by it. Main thread only; the model must outlive it.
class LibraryPresenter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryPresenter)

public:
    LibraryPresenter(WorkbenchModel &model, QWidget &window);
    ~LibraryPresenter() override;

    // --- presentations ---------------------------------------------------------------
    // Asks for the typed-name confirmation of a course or notebook's deletion. The sheet
    // shows only while the model offers deleted containers; the value stays pending
    // meanwhile.
    void presentContainerDeletion(PendingContainerDeletion pending);
    // The deletion as the window holds it (also while its sheet is held back).
    [[nodiscard]] const std::optional<PendingContainerDeletion> &pendingContainerDeletion() const
    {
        return m_pendingDeletion;
    }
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
    [[nodiscard]] int libraryPresentationEpoch() const { return m_epoch; }

    // The sheets up now; null when none.
    [[nodiscard]] CourseDeletionSheet *deletionSheet() const { return m_deletionSheet; }
    [[nodiscard]] RestoreDestinationSheet *restoreSheet() const { return m_restoreSheet; }

    // --- sheet actions -----------------------------------------------------------------
    // Runs one sheet operation with its failures captured: none on success, else the
    // reported text or `fallback`. The operation answers whether it succeeded and reports
    // through the sink it is given.
    using SheetOperation = std::function<QCoro::Task<bool>(WorkbenchErrorSink errors)>;
    [[nodiscard]] QCoro::Task<std::optional<QString>> runLibrarySheetAction(QString fallback, SheetOperation operation);
    // Makes a course of the typed name; the failure text or none.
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
    void closeDeletion();
    void closeRestoreRequest();
    // Ends a sheet's presentation, moving the epoch on.
    template <typename Sheet>
    void dropSheet(QPointer<Sheet> &sheet);
    template <typename Value>
    void clearPresentation(std::optional<Value> &value);
    [[nodiscard]] QCoro::Task<std::optional<QString>> deleteContainer(PendingContainerDeletion pending);

    WorkbenchModel &m_model;
    QWidget &m_window;
    int m_epoch = 0;
    std::optional<PendingContainerDeletion> m_pendingDeletion;
    std::optional<LibraryRestoreRequest> m_restoreRequest;
    std::optional<RemoteTrashedContainer> m_parentRestorePrompt;
    QPointer<CourseDeletionSheet> m_deletionSheet;
    QPointer<RestoreDestinationSheet> m_restoreSheet;
    // The lists the restore sheet was last given.
    std::vector<RemoteCourseSpace> m_sheetCourses;
    QHash<QString, std::vector<RemoteNotebook>> m_sheetNotebooks;
};
