/*
 * Holds one window's navigation value and corrects it when the library drops a course or notebook
 * it points to. The setters build a new value and hand it to assign(), the one place that stores
 * it and emits the signals. libraryChanged() compares fresh id lists with those kept from the last
 * time, which is how it tells a removal from other library changes. Open tickets are checked
 * against both the latest serial and the navigation of that moment.
 */
#include "workbench/MainWindowNavigation.h"

#include "workbench/WorkbenchLibraryState.h"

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
void dropRemovedCourses(MacNavigation &navigation, const QStringList &previous, const QStringList &current)
{
    for (const QString &courseID : previous) {
        // Only an id that was known before and is missing now counts: with previous [a, b] and
        // current [b], a route on a moves, while a route on an id in neither list stays.
        if (current.contains(courseID))
            continue;
        if (navigation.route.kind() != MacRoute::Kind::course || navigation.route.courseSpaceID() != courseID)
            continue;
        navigation.route = MacRoute::allRecordings();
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
        // The lookup adds the key even when the course has no notebooks, so a listed but empty
        // course differs from one not listed.
        QStringList &list = ids[course.key()];
        for (const RemoteNotebook &notebook : course.value())
            list.append(notebook.id);
    }
    return ids;
}

} // namespace

MainWindowNavigation::MainWindowNavigation(const WorkbenchLibraryState &library, QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_courseIDs(courseIDs(library))
    , m_notebookIDs(notebookIDsByCourse(library))
{
    // The area announces a change of any of its values; most leave the notebooks alone.
    connect(&library, &WorkbenchStateArea::changed, this, &MainWindowNavigation::libraryChanged);
}

MainWindowNavigation::~MainWindowNavigation() = default;

void MainWindowNavigation::setNavigation(MacNavigation navigation)
{
    assign(std::move(navigation));
}

void MainWindowNavigation::setSearchText(const QString &text)
{
    MacNavigation next = m_navigation;
    next.searchText = text;
    // m_navigation still holds the old text here, as only the copy was changed.
    next.searchTextChanged(m_navigation.searchText);
    assign(std::move(next));
}

void MainWindowNavigation::push(const MacDetail &detail)
{
    MacNavigation next = m_navigation;
    next.push(detail);
    assign(std::move(next));
}

void MainWindowNavigation::setInspectorPresented(bool presented)
{
    MacNavigation next = m_navigation;
    next.isInspectorPresented = presented;
    assign(std::move(next));
}

MacOpenTickets::Ticket MainWindowNavigation::takeOpenTicket()
{
    // With the serial at 4 this issues 5; a further request issues 6, and isCurrent() then
    // compares the first ticket with one built from 6.
    ++m_openTickets.latestSerial;
    return MacOpenTickets::Ticket::of(m_openTickets.latestSerial, m_navigation);
}

bool MainWindowNavigation::isCurrent(const MacOpenTickets::Ticket &ticket) const
{
    return ticket == MacOpenTickets::Ticket::of(m_openTickets.latestSerial, m_navigation);
}

void MainWindowNavigation::assign(MacNavigation navigation)
{
    if (navigation == m_navigation)
        return;
    // Compared before the move below, which overwrites the old value.
    const bool layoutMoves = navigation.animatedLayout() != m_navigation.animatedLayout();
    m_navigation = std::move(navigation);
    if (layoutMoves)
        Q_EMIT layoutChanged();
    Q_EMIT changed();
}

void MainWindowNavigation::libraryChanged()
{
    QStringList courses = courseIDs(m_library);
    QHash<QString, QStringList> notebooks = notebookIDsByCourse(m_library);
    MacNavigation next = m_navigation;
    // Courses first: a course and its notebook gone together end on All recordings.
    if (courses != m_courseIDs) {
        dropRemovedCourses(next, m_courseIDs, courses);
        m_courseIDs = std::move(courses);
    }
    if (notebooks != m_notebookIDs) {
        next.dropRemovedNotebooks(m_notebookIDs, notebooks);
        m_notebookIDs = std::move(notebooks);
    }
    // Both id snapshots are up to date by now, so a slot of changed() that alters the library does
    // not meet the same removal again.
    assign(std::move(next));
}
