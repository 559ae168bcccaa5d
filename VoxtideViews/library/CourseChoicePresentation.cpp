#include "library/CourseChoicePresentation.h"

#include "library/CourseChoiceSheet.h"
#include "library/LibraryPresenter.h"
#include "library/WorkbenchLibraryState.h"
#include "shell/CourseSheetsFlow.h"
#include "shell/WorkbenchFlow.h"
#include "workbench/WorkbenchModel.h"

#include <QWidget>

CourseChoicePresentation::CourseChoicePresentation(WorkbenchModel &model, WorkbenchFlow &flow,
                                                   LibraryPresenter &library, QWidget &window)
    : QObject(&window)
    , m_model(model)
    , m_flow(flow)
    , m_library(library)
    , m_window(window)
{
}

CourseChoicePresentation::~CourseChoicePresentation()
{
    // The sheet calls back into this object; it goes with it.
    delete m_sheet.data();
}

void CourseChoicePresentation::refresh()
{
    if (!m_flow.shouldPresentCourseChoice()) {
        dropSheet();
        return;
    }
    const std::vector<RemoteCourseSpace> &courses = m_model.library().state().courseSpaces.get();
    if (m_sheet) {
        if (m_sheetCourses != courses) {
            m_sheetCourses = courses;
            m_sheet->setCourses(m_sheetCourses);
        }
        return;
    }
    m_sheetCourses = courses;
    WorkbenchModel *model = &m_model;
    LibraryPresenter *library = &m_library;
    WorkbenchFlow *flow = &m_flow;
    m_sheet = new CourseChoiceSheet(
        &m_window, m_sheetCourses,
        [model](RemoteCourseSpace course) { return model->library().selectCourseSpace(std::move(course)); },
        [library](QString name) { return library->createCourse(std::move(name)); },
        [flow] { flow->setCourseChoiceDeferred(true); }, [flow] { flow->courseChoiceDismissed(); });
    m_sheet->open();
}

void CourseChoicePresentation::dropSheet()
{
    if (!m_sheet)
        return;
    // A creation still running reports to the banner once it ends: its sheet is gone.
    m_flow.courseSheets().advancePresentationEpoch();
    // It may still be on the stack of the call that asked.
    m_sheet->hide();
    m_sheet->deleteLater();
    m_sheet = nullptr;
}
