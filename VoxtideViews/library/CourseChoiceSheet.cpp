/*
 * Builds the picker row and the create row and keeps them in step with the course list, the chosen
 * id and the working state. A new list or choice goes through refresh(), which refills the picker
 * and then updates the buttons; typing a name updates the buttons alone. Both actions check their
 * conditions, go busy, start a coroutine and leave the busy state when it ends. The choice is held
 * as a course id, not an index, so it survives a reordered list.
 */
#include "library/CourseChoiceSheet.h"

#include "kit/PopupPicker.h"
#include "kit/RoundedBorderField.h"
#include "kit/WorkbenchButton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int rowSpacing = 8;

QHBoxLayout *controlRow(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rowSpacing);
    return layout;
}

} // namespace

CourseChoiceSheet::CourseChoiceSheet(QWidget *window, std::vector<RemoteCourseSpace> courses, ChooseAction onChoose,
                                     CreateAction onCreate, CloseAction onLater, CloseAction onDismissed)
    : LibrarySheet(window, sheetWidth, ButtonTitles{QStringLiteral("Later"), std::nullopt},
                   [this] {
                       // Evaluated at the dismissal, not at construction: closeEvent() raises the
                       // flag around the base class's handling, so one callback serves both ways
                       // out.
                       const CloseAction &close = m_closedByWindowSystem ? m_onDismissed : m_onLater;
                       if (close)
                           close();
                   })
    , m_courses(std::move(courses))
    , m_onChoose(std::move(onChoose))
    , m_onCreate(std::move(onCreate))
    , m_onLater(std::move(onLater))
    , m_onDismissed(std::move(onDismissed))
    , m_pickerRow(new QWidget)
    , m_coursePicker(new PopupPicker)
    , m_useCourse(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Use Course")))
    , m_nameField(new RoundedBorderField)
    , m_createCourse(new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Create Course")))
{
    addHeading(title.toString());
    addSecondaryText(message.toString());

    QHBoxLayout *picker = controlRow(m_pickerRow);
    auto *pickerTitle = new QLabel(QStringLiteral("Course"));
    pickerTitle->setBuddy(m_coursePicker);
    m_coursePicker->setAccessibleName(QStringLiteral("Course"));
    m_useCourse->setAccessibleName(m_useCourse->text());
    picker->addWidget(pickerTitle, 0, Qt::AlignVCenter);
    picker->addWidget(m_coursePicker, 1, Qt::AlignVCenter);
    picker->addWidget(m_useCourse, 0, Qt::AlignVCenter);
    addContent(m_pickerRow);

    auto *createRow = new QWidget;
    QHBoxLayout *create = controlRow(createRow);
    m_nameField->setPlaceholderText(QStringLiteral("New course name"));
    m_nameField->setAccessibleName(QStringLiteral("New course name"));
    m_createCourse->setAccessibleName(m_createCourse->text());
    create->addWidget(m_nameField, 1, Qt::AlignVCenter);
    create->addWidget(m_createCourse, 0, Qt::AlignVCenter);
    addContent(createRow);

    addFailureAndButtons();

    connect(m_coursePicker, &QComboBox::currentIndexChanged, this, [this] {
        // Refilling the picker in refresh() moves its current index too; taken for a user's pick,
        // that would overwrite the selection and start another refill inside the first.
        if (m_refreshing)
            return;
        const QVariant id = m_coursePicker->currentData();
        select(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
    });
    connect(m_useCourse, &QAbstractButton::clicked, this, &CourseChoiceSheet::useCourse);
    connect(m_nameField, &QLineEdit::textChanged, this, &CourseChoiceSheet::refreshButtons);
    connect(m_createCourse, &QAbstractButton::clicked, this, &CourseChoiceSheet::createCourse);

    if (!m_courses.empty())
        m_selection = m_courses.front().id;
    refresh();
}

CourseChoiceSheet::~CourseChoiceSheet() = default;

void CourseChoiceSheet::setCourses(std::vector<RemoteCourseSpace> courses)
{
    m_courses = std::move(courses);
    // With "b" selected, a new list of a and b keeps b, a list of a and c falls back to a, and an
    // empty list leaves no selection, which disables "Use Course".
    const bool stillListed = m_selection && std::ranges::any_of(m_courses, [&](const RemoteCourseSpace &course) {
                                 return course.id == *m_selection;
                             });
    if (!stillListed)
        m_selection = m_courses.empty() ? std::nullopt : std::optional<QString>(m_courses.front().id);
    refresh();
}

void CourseChoiceSheet::select(const std::optional<QString> &courseID)
{
    m_selection = courseID;
    refresh();
}

void CourseChoiceSheet::refresh()
{
    m_refreshing = true;
    m_pickerRow->setVisible(!m_courses.empty());
    m_coursePicker->clear();
    for (const RemoteCourseSpace &course : m_courses)
        m_coursePicker->addItem(course.name, course.id);
    // The id stored beside each name is what is matched, so courses of the same name stay
    // distinct. Without a selection the index is -1 and no item is current.
    m_coursePicker->setCurrentIndex(m_selection ? m_coursePicker->findData(*m_selection) : -1);
    m_refreshing = false;
    refreshButtons();
    fitHeight();
}

void CourseChoiceSheet::refreshButtons()
{
    m_useCourse->setEnabled(!isWorking() && m_selection.has_value());
    m_createCourse->setEnabled(!isWorking() && !m_nameField->text().trimmed().isEmpty());
}

void CourseChoiceSheet::setBusy(bool busy)
{
    setWorking(busy);
    refreshButtons();
}

void CourseChoiceSheet::useCourse()
{
    // Public, so it repeats the button's conditions instead of relying on the button being
    // disabled.
    if (isWorking() || !m_selection || !m_onChoose)
        return;
    const auto chosen = std::ranges::find_if(m_courses, [&](const RemoteCourseSpace &c) { return c.id == *m_selection; });
    if (chosen == m_courses.end())
        return;
    // Busy before the task starts: a task that ends without suspending may run the callback at
    // once, and going busy after that would never be undone.
    setBusy(true);
    // The sheet goes once the course is open and no choice is needed; until then it waits.
    QCoro::connect(m_onChoose(*chosen), this, [this] { setBusy(false); });
}

void CourseChoiceSheet::createCourse()
{
    // A name of three spaces stops here, while " Physics " passes and is handed on with its
    // spaces.
    if (isWorking() || m_nameField->text().trimmed().isEmpty() || !m_onCreate)
        return;
    // The name as typed: trimming is the create operation's.
    const QString name = m_nameField->text();
    setBusy(true);
    clearFailureMessage();
    QCoro::connect(m_onCreate(name), this, [this](const std::optional<QString> &failure) {
        if (failure)
            showFailure(*failure);
        setBusy(false);
    });
}

void CourseChoiceSheet::closeEvent(QCloseEvent *event)
{
    // Escape and "Later" reject the sheet without a close event; the window system's close
    // button and a close of the window under it come here.
    m_closedByWindowSystem = true;
    LibrarySheet::closeEvent(event);
    // Touches the sheet after the dismissal may have run, so `onDismissed` must not delete it on
    // the spot; the presentation's dropSheet() uses deleteLater().
    m_closedByWindowSystem = false;
}
