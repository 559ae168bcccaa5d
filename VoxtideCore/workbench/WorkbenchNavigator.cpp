/*
 * Holds a window's navigation and sends each change through one comparison and one assignment. The
 * setters that alter a single part copy the current value, change the copy and hand it to assign,
 * which stores it before announcing, so slots read the new state. A library announcement takes the
 * same path after its course and notebook ids are compared with those kept from the last one.
 * Tickets are not kept here: a caller holds its own, and it is checked against one built from the
 * present state.
 */
#include "workbench/WorkbenchNavigator.h"

#include "library/WorkbenchLibraryState.h"

namespace {

QStringList courseIDs(const WorkbenchLibraryState &library)
{
    QStringList ids;
    for (const RemoteCourseSpace &course : library.courseSpaces.get())
        ids.append(course.id);
    return ids;
}

// A route on a course that is gone shows All recordings instead; the open detail pages
// close with it unless a search runs (the search results stay what they were).
void dropRemovedCourses(WorkbenchNavigation &navigation, const QStringList &previous, const QStringList &current)
{
    for (const QString &courseID : previous) {
        if (current.contains(courseID))
            continue;
        // After the fallback the route is no longer a course, so the remaining ids cannot match it
        // again.
        if (navigation.route.kind() != WorkbenchRoute::Kind::course || navigation.route.courseSpaceID() != courseID)
            continue;
        navigation.route = WorkbenchRoute::allRecordings();
        if (navigation.isSearchBlank()) {
            navigation.path.clear();
            navigation.librarySelection.reset();
        }
    }
}

QHash<QString, QStringList> notebookIDsByCourse(const WorkbenchLibraryState &library)
{
    QHash<QString, QStringList> ids;
    const QHash<QString, std::vector<RemoteNotebook>> &byCourse = library.notebooksByCourse.get();
    for (auto course = byCourse.cbegin(); course != byCourse.cend(); ++course) {
        // The lookup creates the entry, so a course with no notebooks is kept with an empty list.
        QStringList &list = ids[course.key()];
        for (const RemoteNotebook &notebook : course.value())
            list.append(notebook.id);
    }
    return ids;
}

} // namespace

// The ids are read here so that the first announcement is compared with what the library held at
// construction.
WorkbenchNavigator::WorkbenchNavigator(const WorkbenchLibraryState &library, QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_courseIDs(courseIDs(library))
    , m_notebookIDs(notebookIDsByCourse(library))
{
    // The area announces a change of any of its values; most leave the notebooks alone.
    connect(&library, &WorkbenchStateArea::changed, this, &WorkbenchNavigator::libraryChanged);
}

WorkbenchNavigator::~WorkbenchNavigator() = default;

void WorkbenchNavigator::setNavigation(WorkbenchNavigation navigation)
{
    assign(std::move(navigation));
}

void WorkbenchNavigator::setSearchText(const QString &text)
{
    WorkbenchNavigation next = m_navigation;
    next.searchText = text;
    // Runs on the copy, so the new text and the closed pages arrive in one assignment and one
    // announcement.
    next.searchTextChanged(m_navigation.searchText);
    assign(std::move(next));
}

void WorkbenchNavigator::push(const WorkbenchDetail &detail)
{
    WorkbenchNavigation next = m_navigation;
    next.push(detail);
    assign(std::move(next));
}

void WorkbenchNavigator::setInspectorPresented(bool presented)
{
    WorkbenchNavigation next = m_navigation;
    next.isInspectorPresented = presented;
    assign(std::move(next));
}

WorkbenchOpenTickets::Ticket WorkbenchNavigator::takeOpenTicket()
{
    // Raising the serial outdates earlier tickets: one taken at 4 no longer matches once the next
    // request makes it 5.
    ++m_openTickets.latestSerial;
    return WorkbenchOpenTickets::Ticket::of(m_openTickets.latestSerial, m_navigation);
}

bool WorkbenchNavigator::isCurrent(const WorkbenchOpenTickets::Ticket &ticket) const
{
    return ticket == WorkbenchOpenTickets::Ticket::of(m_openTickets.latestSerial, m_navigation);
}

void WorkbenchNavigator::assign(WorkbenchNavigation navigation)
{
    if (navigation == m_navigation)
        return;
    // Must be compared before the move below overwrites the old value. A search going from "a" to
    // "ab" with no page open leaves the layout equal, so only changed() is emitted.
    const bool layoutMoves = navigation.animatedLayout() != m_navigation.animatedLayout();
    m_navigation = std::move(navigation);
    if (layoutMoves)
        Q_EMIT layoutChanged();
    Q_EMIT changed();
}

void WorkbenchNavigator::libraryChanged()
{
    QStringList courses = courseIDs(m_library);
    QHash<QString, QStringList> notebooks = notebookIDsByCourse(m_library);
    WorkbenchNavigation next = m_navigation;
    // Courses first: a course and its notebook gone together end on All recordings.
    if (courses != m_courseIDs) {
        dropRemovedCourses(next, m_courseIDs, courses);
        m_courseIDs = std::move(courses);
    }
    if (notebooks != m_notebookIDs) {
        next.dropRemovedNotebooks(m_notebookIDs, notebooks);
        m_notebookIDs = std::move(notebooks);
    }
    assign(std::move(next));
}
