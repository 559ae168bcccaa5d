#pragma once

#include "library/LibrarySheet.h"
#include "model/LibraryDestination.h"
#include "model/RemoteCourseSpace.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

// What the presenter's restore tells the sheet to do next: stay open and explain why, or close.
struct RestoreDestinationStep
{
    enum class Kind {
        explain,
        close,
    };

    Kind kind = Kind::close;
    QString text; // the explanation; empty for close

    [[nodiscard]] static RestoreDestinationStep explain(QString text) { return {Kind::explain, std::move(text)}; }
    [[nodiscard]] static RestoreDestinationStep close() { return {Kind::close, {}}; }

    friend bool operator==(const RestoreDestinationStep &, const RestoreDestinationStep &) = default;
};

// The sheet in which the user picks the course, and perhaps the notebook, that something
// comes back into from Recently Deleted, or makes a course when there is none to pick. 400
// wide. Its texts, courses and actions are the presenter's; it keeps only the choice, the
// typed course name, the failure and whether an action runs.
//
// The first course is chosen as the sheet opens; when the presenter passes new courses the
// choice stays while its course is listed, else the first course is chosen (so a course made
// here is chosen as soon as it is listed). A new course choice resets the notebook to the
// "any notebook" choice. "New Course" hands the typed name to the create action and shows
// what it answers; the confirm button hands the chosen place to the restore action, which
// either explains (the sheet stays open, the text under its controls) or closes it.
//
// Main thread only.
class RestoreDestinationSheet final : public LibrarySheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RestoreDestinationSheet)

public:
    static constexpr int sheetWidth = 400;

    // The failure text, or none when the course was made.
    using CreateCourseAction = std::function<QCoro::Task<std::optional<QString>>(QString name)>;
    using RestoreAction = std::function<QCoro::Task<RestoreDestinationStep>(LibraryDestination destination)>;

    struct Texts
    {
        QString title;
        QString message;
        QString anyNotebookLabel;
        std::optional<QString> emptyCourseNote;
        QString confirmTitle;
    };

    RestoreDestinationSheet(QWidget *window, Texts texts, std::vector<RemoteCourseSpace> courses,
                            QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse,
                            CreateCourseAction onCreateCourse, RestoreAction onRestore, CloseAction onClose);
    ~RestoreDestinationSheet() override;

    // The presenter's fresh lists.
    void setCourses(std::vector<RemoteCourseSpace> courses,
                    QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse);

    [[nodiscard]] const std::optional<QString> &courseID() const { return m_courseID; }
    [[nodiscard]] const std::optional<QString> &notebookID() const { return m_notebookID; }
    void chooseCourse(const std::optional<QString> &courseID);
    void chooseNotebook(const std::optional<QString> &notebookID);

    // "New Course" with the typed name.
    void createCourse();

    [[nodiscard]] QComboBox *coursePicker() const { return m_coursePicker; }
    [[nodiscard]] QComboBox *notebookPicker() const { return m_notebookPicker; }
    [[nodiscard]] QLabel *emptyCourseNoteLabel() const { return m_emptyCourseNote; }
    [[nodiscard]] QWidget *pickers() const { return m_pickers; }
    [[nodiscard]] QWidget *createRow() const { return m_createArea; }
    [[nodiscard]] QLineEdit *courseNameField() const { return m_courseName; }
    [[nodiscard]] WorkbenchButton *newCourseButton() const { return m_newCourse; }

    static constexpr QStringView noCourseText = u"You have no other course. Create one to restore into.";

protected:
    [[nodiscard]] bool canConfirm() const override;
    void startConfirm() override;

private:
    [[nodiscard]] const std::vector<RemoteNotebook> &chosenNotebooks() const;
    void refresh();
    void refreshNewCourse();

    Texts m_texts;
    std::vector<RemoteCourseSpace> m_courses;
    QHash<QString, std::vector<RemoteNotebook>> m_notebooksByCourse;
    CreateCourseAction m_onCreateCourse;
    RestoreAction m_onRestore;
    std::optional<QString> m_courseID;
    std::optional<QString> m_notebookID;
    bool m_refreshing = false;

    QWidget *m_pickers;
    QComboBox *m_coursePicker;
    QComboBox *m_notebookPicker;
    QLabel *m_emptyCourseNote;
    QWidget *m_createArea;
    QLineEdit *m_courseName;
    WorkbenchButton *m_newCourse;
};
