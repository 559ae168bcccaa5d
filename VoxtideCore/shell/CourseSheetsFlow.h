#pragma once

#include "library/LibraryTrashTexts.h"
#include "model/LibraryContainerKind.h"
#include "workspace/WorkbenchErrorSink.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class WorkbenchModel;
class WorkbenchNavigator;

// Whether a typed name may make a course or notebook: something is left once white space
// and line breaks are trimmed from both ends. There is no length limit at creation.
[[nodiscard]] bool isCreatableContainerName(const QString &typed);

// What the deletion sheet says when a course or notebook did not go and the model gave no
// reason of its own.
[[nodiscard]] QString containerDeletionFailure(const QString &name);

// What one main window does with its courses and notebooks, apart from the widgets that show
// it: the "New Course" and "New Notebook" prompts with their typed names, the course or
// notebook waiting for its confirmed deletion, and the epoch of the library's presentations
// that a sheet action compares to learn whether the sheet that asked is still there.
//
// The prompts close as Create is pressed; the creation goes on without them and opens what
// the server made in the window's navigation once it answers. A failure is the model's to
// report (the banner) and leaves the navigation alone.
//
// Every change of what the window shows of this state announces `changed`. Main thread only;
// one per main window. The model and the navigation outlive it.
class CourseSheetsFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CourseSheetsFlow)

public:
    CourseSheetsFlow(WorkbenchModel &model, WorkbenchNavigator &navigation, QObject *parent = nullptr);
    ~CourseSheetsFlow() override;

    // --- "New Course" ----------------------------------------------------------------------
    [[nodiscard]] bool isCreatingCourseSpace() const { return m_isCreatingCourseSpace; }
    [[nodiscard]] const QString &newCourseSpaceName() const { return m_newCourseSpaceName; }
    // The Courses header's plus button: an empty name, then the prompt.
    void openNewCourse();
    void setNewCourseSpaceName(const QString &name);
    [[nodiscard]] bool canCreateCourse() const { return isCreatableContainerName(m_newCourseSpaceName); }
    // Cancel or Escape: the prompt closes; the typed name stays until the next opening.
    void cancelNewCourse();
    // Create: closes the prompt and makes the course of the name as typed; once the server
    // has made it, the window shows its page with the search cleared. Does nothing while
    // Create is disabled.
    [[nodiscard]] QCoro::Task<void> createCourse();

    // --- "New Notebook" --------------------------------------------------------------------
    // The course that gets the new notebook; the prompt is up while it is set.
    [[nodiscard]] const std::optional<QString> &libraryNewNotebookCourseID() const { return m_newNotebookCourseID; }
    [[nodiscard]] const QString &newNotebookName() const { return m_newNotebookName; }
    // A course's "New Notebook…": an empty name, then the prompt for that course.
    void openNewNotebook(const QString &courseSpaceID);
    void setNewNotebookName(const QString &name);
    [[nodiscard]] bool canCreateNotebook() const
    {
        return m_newNotebookCourseID && isCreatableContainerName(m_newNotebookName);
    }
    void cancelNewNotebook();
    // Create: takes the course as it is now, closes the prompt and makes the notebook there.
    [[nodiscard]] QCoro::Task<void> createNotebook();
    // Makes a notebook of the name as typed in a listed course (making that course the one
    // new notes go to first, as the model creates notebooks there) and shows the notebook's
    // page with the search cleared. Nothing for a course that is not listed or a name the
    // model made nothing of.
    [[nodiscard]] QCoro::Task<void> createNotebookInCourse(QString name, QString courseSpaceID);

    // --- the deletion of a course or notebook ------------------------------------------------
    // A course's or notebook's "Delete…": the deletion waits for its confirmation, with what
    // the container holds now in the library's lists. `courseSpaceID` is the course's own id
    // for a course, the notebook's course for a notebook.
    void askToDeleteContainer(LibraryContainerKind kind, const QString &id, const QString &courseSpaceID,
                              const QString &name);
    void presentContainerDeletion(PendingContainerDeletion pending);
    // The deletion as the window holds it, also while its sheet is held back.
    [[nodiscard]] const std::optional<PendingContainerDeletion> &libraryPendingContainerDeletion() const
    {
        return m_pendingDeletion;
    }
    // What the deletion sheet shows: the pending deletion while the server keeps deleted
    // containers, else none.
    [[nodiscard]] std::optional<PendingContainerDeletion> presentedContainerDeletion() const;
    // The sheet's close action; the epoch moves on.
    void closeContainerDeletion();
    // The sheet's Delete: the container goes to Recently Deleted; none, else the failure
    // text for the sheet (the model's own, or containerDeletionFailure()).
    [[nodiscard]] QCoro::Task<std::optional<QString>> deleteContainer(PendingContainerDeletion pending);

    // --- the library's sheet actions ------------------------------------------------------------
    [[nodiscard]] int libraryPresentationEpoch() const { return m_epoch; }
    // A library presentation ended or was replaced.
    void advancePresentationEpoch() { ++m_epoch; }
    // Runs one sheet operation with its failures captured: none on success, else the
    // reported text or `fallback`, which also goes to the banner when the epoch moved
    // meanwhile. The operation answers whether it succeeded and reports through its sink.
    using SheetOperation = std::function<QCoro::Task<bool>(WorkbenchErrorSink errors)>;
    [[nodiscard]] QCoro::Task<std::optional<QString>> runLibrarySheetAction(QString fallback, SheetOperation operation);

Q_SIGNALS:
    void changed();

private:
    // Stores `value` and announces it, unless it is there already.
    template <typename Value>
    void change(Value &field, Value value);
    void libraryChanged();
    void showCourseRoute(const QString &courseSpaceID, const std::optional<QString> &notebookID);

    WorkbenchModel &m_model;
    WorkbenchNavigator &m_navigation;
    bool m_isCreatingCourseSpace = false;
    QString m_newCourseSpaceName;
    std::optional<QString> m_newNotebookCourseID;
    QString m_newNotebookName;
    std::optional<PendingContainerDeletion> m_pendingDeletion;
    // Whether the deletion was offered at the last look, to announce its coming and going.
    bool m_deletionPresented = false;
    int m_epoch = 0;
};
