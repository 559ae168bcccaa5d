/*
 * Shows the choice of a course and notebook to restore into, or a field for making a course when
 * the list is empty. The chosen ids are the state and the pickers only mirror it: a pick goes
 * through chooseCourse() or chooseNotebook() to the ids, and refresh() rebuilds the widgets from
 * them. New lists enter by setCourses(), which first settles the ids against them. Creating and
 * restoring run as coroutines between setWorking(true) and setWorking(false), and their answers
 * come back to callbacks bound to the sheet.
 */
#include "library/RestoreDestinationSheet.h"

#include "kit/PlainTextLabel.h"
#include "kit/PopupPicker.h"
#include "kit/RoundedBorderField.h"
#include "kit/WorkbenchButton.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int pickerSpacing = 8;

// Lets chosenNotebooks() return a reference even when there is no list to refer to.
const std::vector<RemoteNotebook> noNotebooks;

// The choice's id, or none for the "any notebook" choice.
std::optional<QString> choiceID(const QComboBox &picker)
{
    // The "any notebook" entry is added without data, so its variant is invalid; a picker with no
    // current entry gives the same.
    const QVariant data = picker.currentData();
    return data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt;
}

} // namespace

// The base is initialised first, so confirmTitle is read before texts is moved from. The note's
// text comes from m_texts, which therefore has to stay declared ahead of m_emptyCourseNote.
RestoreDestinationSheet::RestoreDestinationSheet(QWidget *window, Texts texts, std::vector<RemoteCourseSpace> courses,
                                                 QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse,
                                                 CreateCourseAction onCreateCourse, RestoreAction onRestore,
                                                 CloseAction onClose)
    : LibrarySheet(window, sheetWidth, texts.confirmTitle, std::move(onClose))
    , m_texts(std::move(texts))
    , m_courses(std::move(courses))
    , m_notebooksByCourse(std::move(notebooksByCourse))
    , m_onCreateCourse(std::move(onCreateCourse))
    , m_onRestore(std::move(onRestore))
    , m_pickers(new QWidget)
    , m_coursePicker(new PopupPicker)
    , m_notebookPicker(new PopupPicker)
    , m_emptyCourseNote(makeSecondaryText(m_texts.emptyCourseNote.value_or(QString())))
    , m_createArea(new QWidget)
    , m_courseName(new RoundedBorderField)
    , m_newCourse(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("New Course")))
{
    addHeading(m_texts.title);
    addSecondaryText(m_texts.message);

    // The pickers, and under them the remark for a course without notebooks.
    auto *pickerColumn = new QVBoxLayout(m_pickers);
    pickerColumn->setContentsMargins(0, 0, 0, 0);
    pickerColumn->setSpacing(pickerSpacing);
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(pickerSpacing);
    form->setVerticalSpacing(pickerSpacing);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_coursePicker->setAccessibleName(QStringLiteral("Course"));
    m_notebookPicker->setAccessibleName(QStringLiteral("Notebook"));
    form->addRow(QStringLiteral("Course"), m_coursePicker);
    form->addRow(QStringLiteral("Notebook"), m_notebookPicker);
    pickerColumn->addLayout(form);
    pickerColumn->addWidget(m_emptyCourseNote);
    addContent(m_pickers);

    // With no course to pick: make one.
    auto *createColumn = new QVBoxLayout(m_createArea);
    createColumn->setContentsMargins(0, 0, 0, 0);
    createColumn->setSpacing(pickerSpacing);
    auto *noCourse = new PlainTextLabel(noCourseText.toString());
    noCourse->setWordWrap(true);
    createColumn->addWidget(noCourse);
    auto *createRow = new QHBoxLayout;
    createRow->setContentsMargins(0, 0, 0, 0);
    createRow->setSpacing(pickerSpacing);
    m_courseName->setPlaceholderText(QStringLiteral("Course name"));
    m_courseName->setAccessibleName(QStringLiteral("Course name"));
    m_newCourse->setAccessibleName(m_newCourse->text());
    createRow->addWidget(m_courseName, 1);
    createRow->addWidget(m_newCourse);
    createColumn->addLayout(createRow);
    addContent(m_createArea);

    addFailureAndButtons();

    // refresh() clears and refills the pickers, which changes their index too. Without the
    // m_refreshing check, the clear alone would arrive here as "no course" and wipe the choice
    // being shown.
    connect(m_coursePicker, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_refreshing)
            chooseCourse(choiceID(*m_coursePicker));
    });
    connect(m_notebookPicker, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_refreshing)
            chooseNotebook(choiceID(*m_notebookPicker));
    });
    connect(m_courseName, &QLineEdit::textChanged, this, &RestoreDestinationSheet::refreshNewCourse);
    connect(m_newCourse, &QAbstractButton::clicked, this, &RestoreDestinationSheet::createCourse);

    // Set before refresh(), which carries the ids to the pickers and never the other way.
    m_courseID = m_courses.empty() ? std::nullopt : std::optional<QString>(m_courses.front().id);
    refresh();
}

RestoreDestinationSheet::~RestoreDestinationSheet() = default;

void RestoreDestinationSheet::setCourses(std::vector<RemoteCourseSpace> courses,
                                         QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse)
{
    m_courses = std::move(courses);
    m_notebooksByCourse = std::move(notebooksByCourse);
    const bool stillListed = m_courseID && std::ranges::any_of(m_courses, [&](const RemoteCourseSpace &course) {
                                 return course.id == *m_courseID;
                             });
    // With B chosen out of A and B, a new list of A and C moves the choice to A and drops the
    // notebook, which belonged to B. With no course chosen before, the first one listed is taken;
    // an empty list leaves none.
    if (!stillListed) {
        m_courseID = m_courses.empty() ? std::nullopt : std::optional<QString>(m_courses.front().id);
        m_notebookID.reset();
    }
    // A notebook deleted meanwhile is no destination: the picker falls back to its first
    // entry, and so does what a confirm sends.
    if (m_notebookID && std::ranges::none_of(chosenNotebooks(), [&](const RemoteNotebook &notebook) {
            return notebook.id == *m_notebookID;
        }))
        m_notebookID.reset();
    refresh();
}

void RestoreDestinationSheet::chooseCourse(const std::optional<QString> &courseID)
{
    // Picking the same course again keeps its notebook; another course drops it, since the id
    // belongs to the old course's list.
    if (courseID != m_courseID) {
        m_courseID = courseID;
        m_notebookID.reset();
    }
    refresh();
}

void RestoreDestinationSheet::chooseNotebook(const std::optional<QString> &notebookID)
{
    m_notebookID = notebookID;
    refresh();
}

// The reference points into m_notebooksByCourse or at the shared empty list, so it must not be
// kept across setCourses(). A course missing from the map counts as one without notebooks.
const std::vector<RemoteNotebook> &RestoreDestinationSheet::chosenNotebooks() const
{
    if (!m_courseID)
        return noNotebooks;
    const auto found = m_notebooksByCourse.constFind(*m_courseID);
    return found == m_notebooksByCourse.cend() ? noNotebooks : *found;
}

// Rebuilds both pickers from the ids and lists, with m_refreshing raised from before the first
// change until after the last. It can run at any time, as it alters no choice.
void RestoreDestinationSheet::refresh()
{
    m_refreshing = true;
    const bool hasCourses = !m_courses.empty();
    m_pickers->setVisible(hasCourses);
    m_createArea->setVisible(!hasCourses);

    m_coursePicker->clear();
    for (const RemoteCourseSpace &course : m_courses)
        m_coursePicker->addItem(course.name, course.id);
    m_coursePicker->setCurrentIndex(m_courseID ? m_coursePicker->findData(*m_courseID) : -1);

    const std::vector<RemoteNotebook> &notebooks = chosenNotebooks();
    m_notebookPicker->clear();
    m_notebookPicker->addItem(m_texts.anyNotebookLabel);
    for (const RemoteNotebook &notebook : notebooks)
        m_notebookPicker->addItem(notebook.name, notebook.id);
    // Entry 0 is "any notebook", so the notebooks start at 1: with the second one chosen,
    // findData() gives 2. An id that is not found gives -1, which is raised to 0.
    m_notebookPicker->setCurrentIndex(m_notebookID ? std::max(m_notebookPicker->findData(*m_notebookID), 0) : 0);
    // The form is nested in the column layout of m_pickers, where the recursive search finds it.
    // Hiding the row takes the "Notebook" label away with the picker.
    auto *form = m_pickers->findChild<QFormLayout *>();
    form->setRowVisible(m_notebookPicker, !notebooks.empty());
    m_emptyCourseNote->setVisible(m_courseID && notebooks.empty() && m_texts.emptyCourseNote);
    m_refreshing = false;

    // The height is fitted last, once the areas, the notebook row and the note are shown or
    // hidden.
    refreshNewCourse();
    refreshConfirm();
    fitHeight();
}

void RestoreDestinationSheet::refreshNewCourse()
{
    // Trimmed just for the test: a name of spaces alone keeps the button disabled.
    m_newCourse->setEnabled(!isWorking() && !m_courseName->text().trimmed().isEmpty());
}

// A course is enough, as a missing notebook means any. startConfirm() dereferences the course id
// and relies on this having been true.
bool RestoreDestinationSheet::canConfirm() const
{
    return m_courseID.has_value();
}

void RestoreDestinationSheet::createCourse()
{
    // Repeats the button's conditions because the method is public and can be called without a
    // click.
    if (isWorking() || m_courseName->text().trimmed().isEmpty() || !m_onCreateCourse)
        return;
    // The name as typed: trimming is the create operation's.
    const QString name = m_courseName->text();
    // Raised before the action starts, so that a second call returns at the check above while the
    // first still runs.
    setWorking(true);
    refreshNewCourse();
    QCoro::connect(m_onCreateCourse(name), this, [this](const std::optional<QString> &failure) {
        if (failure) {
            showFailure(*failure);
        } else {
            clearFailureMessage();
        }
        // Reached after success and failure alike, so the controls come back either way. Success
        // adds nothing to m_courses: the new course shows up when setCourses() brings it, and the
        // typed name stays in its field.
        setWorking(false);
        refreshNewCourse();
    });
}

void RestoreDestinationSheet::startConfirm()
{
    if (!m_onRestore)
        return;
    setWorking(true);
    refreshNewCourse();
    clearFailureMessage();
    // Built before the action starts, so the restore works on the place chosen at the confirm,
    // whatever is picked later.
    const LibraryDestination destination{*m_courseID, m_notebookID};
    QCoro::connect(m_onRestore(destination), this, [this](const RestoreDestinationStep &step) {
        setWorking(false);
        refreshNewCourse();
        if (step.kind == RestoreDestinationStep::Kind::explain)
            showFailure(step.text);
        else
            dismiss();
    });
}
