#pragma once

#include "library/LibraryPage.h"
#include "workbench/WorkbenchNavigation.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class WorkbenchButton;

// The page of a library route: All recordings, All notes, or a course or one of its
// notebooks (the window's route says which). All recordings offers "Show Hidden Recordings"
// while recordings removed from this computer could come back. A course page titles itself
// by its notebook over its course, or by its course ("Course" until the course is listed),
// and makes its course and notebook the ones new notes go to each time the route changes.
//
// Main thread only.
class LibraryRoutePage final : public LibraryPage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryRoutePage)

public:
    LibraryRoutePage(WorkbenchRoute::Kind kind, WorkbenchWindow &window, QWidget *parent = nullptr);
    ~LibraryRoutePage() override;

    [[nodiscard]] WorkbenchRoute::Kind kind() const { return m_kind; }

    // What a course page calls as its route changes: makes the course (and notebook) the one
    // new notes go to. The window installs the model's operation; without one nothing runs.
    using CourseForNewNotes =
        std::function<QCoro::Task<void>(QString courseSpaceID, std::optional<QString> notebookID)>;
    void setCourseForNewNotes(CourseForNewNotes select) { m_courseForNewNotes = std::move(select); }

    // All recordings only: the button, shown while hidden recordings exist.
    [[nodiscard]] WorkbenchButton *showHiddenRecordingsButton() const { return m_showHidden; }

protected:
    void refresh() override;

private:
    void routeChanged(const WorkbenchRoute &route);
    void showHiddenRecordings();

    const WorkbenchRoute::Kind m_kind;
    WorkbenchButton *m_showHidden = nullptr;
    CourseForNewNotes m_courseForNewNotes;
    // The course route the page last chose new notes' place for.
    std::optional<WorkbenchRoute> m_selectedRoute;
};
