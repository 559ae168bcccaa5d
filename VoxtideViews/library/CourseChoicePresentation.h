#pragma once

#include "library/CourseChoiceSheet.h"
#include "model/RemoteCourseSpace.h"

#include <QObject>
#include <QPointer>

#include <vector>

class LibraryPresenter;
class QWidget;
class WorkbenchFlow;
class WorkbenchModel;

// The main window's course choice sheet: up while the window's flow says the choice is
// wanted, with the model's courses, and gone as soon as it is not (a course was opened or
// made, the user put it off, another library sheet came first, a recording started). A
// sheet presented again starts afresh.
//
// "Use Course" opens the chosen course in the model; "Create Course" makes one through the
// library presenter, so that its failure stays in the sheet; "Later" puts the choice off,
// and so does the window system's closing of the sheet while a choice is still needed and
// nothing records.
//
// One per main window, owned by it. Main thread only; the model, the flow and the
// presenter outlive it.
class CourseChoicePresentation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CourseChoicePresentation)

public:
    CourseChoicePresentation(WorkbenchModel &model, WorkbenchFlow &flow, LibraryPresenter &library, QWidget &window);
    ~CourseChoicePresentation() override;

    // Brings the sheet up or takes it away as the flow says, and hands it the model's
    // courses; the window calls it on its refresh, once it is on screen.
    void refresh();

    // The sheet up now; null when none.
    [[nodiscard]] CourseChoiceSheet *sheet() const { return m_sheet; }

private:
    void dropSheet();

    WorkbenchModel &m_model;
    WorkbenchFlow &m_flow;
    LibraryPresenter &m_library;
    QWidget &m_window;
    QPointer<CourseChoiceSheet> m_sheet;
    // The courses the sheet was last given.
    std::vector<RemoteCourseSpace> m_sheetCourses;
};
