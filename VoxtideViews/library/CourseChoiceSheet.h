#pragma once

#include "library/LibrarySheet.h"
#include "model/RemoteCourseSpace.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;

// The sheet that asks for a course for new notes and recordings once the one they went to
// was deleted: pick one of the courses ("Use Course") or make one ("Create Course"), or put
// the choice off ("Later", also Escape). 420 wide, without a default button: Return goes
// to the focused control.
//
// The first course is chosen as the sheet opens; when the presenter passes new courses the
// choice stays while its course is listed, else the first course is chosen. Without any
// course only the create row, the failure and "Later" show. A failed creation keeps the
// typed name and shows the presenter's text under the controls; choosing a course has no
// failure of its own. The sheet goes when the presenter stops presenting it.
//
// "Later" hands the dismissal to `onLater`; the window system's closing of the sheet, a
// dismissal the user did not choose from the sheet, goes to `onDismissed`.
//
// Main thread only.
class CourseChoiceSheet final : public LibrarySheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CourseChoiceSheet)

public:
    static constexpr int sheetWidth = 420;
    static constexpr QStringView title = u"Choose a course for new notes";
    static constexpr QStringView message
        = u"The course you were using was deleted. New notes and recordings go to the course you choose.";

    using ChooseAction = std::function<QCoro::Task<void>(RemoteCourseSpace course)>;
    // The failure text, or none when the course was made.
    using CreateAction = std::function<QCoro::Task<std::optional<QString>>(QString name)>;

    CourseChoiceSheet(QWidget *window, std::vector<RemoteCourseSpace> courses, ChooseAction onChoose,
                      CreateAction onCreate, CloseAction onLater, CloseAction onDismissed);
    ~CourseChoiceSheet() override;

    // The presenter's fresh list.
    void setCourses(std::vector<RemoteCourseSpace> courses);

    [[nodiscard]] const std::optional<QString> &selection() const { return m_selection; }
    void select(const std::optional<QString> &courseID);

    // "Use Course" and "Create Course".
    void useCourse();
    void createCourse();

    [[nodiscard]] QWidget *pickerRow() const { return m_pickerRow; }
    [[nodiscard]] QComboBox *coursePicker() const { return m_coursePicker; }
    [[nodiscard]] WorkbenchButton *useCourseButton() const { return m_useCourse; }
    [[nodiscard]] QLineEdit *nameField() const { return m_nameField; }
    [[nodiscard]] WorkbenchButton *createCourseButton() const { return m_createCourse; }
    [[nodiscard]] WorkbenchButton *laterButton() const { return cancelButton(); }

protected:
    [[nodiscard]] bool canConfirm() const override { return false; }
    void startConfirm() override {}
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();
    void refreshButtons();
    void setBusy(bool busy);

    std::vector<RemoteCourseSpace> m_courses;
    ChooseAction m_onChoose;
    CreateAction m_onCreate;
    CloseAction m_onLater;
    CloseAction m_onDismissed;
    std::optional<QString> m_selection;
    bool m_refreshing = false;
    // The window system is closing the sheet: its dismissal is not "Later".
    bool m_closedByWindowSystem = false;

    QWidget *m_pickerRow;
    QComboBox *m_coursePicker;
    WorkbenchButton *m_useCourse;
    QLineEdit *m_nameField;
    WorkbenchButton *m_createCourse;
};
