/*
 * Fills a library page with the title and rows for the kind of route it was built for. Each
 * refresh reads a new input from the model, picks the row builder by kind and hands the result to
 * showContent. A course page then passes the window's route to routeChanged, which remembers the
 * last one so that repeated refreshes do not choose the place for new notes again. Operations
 * started here go through runUnawaited, since no caller waits for them.
 */
#include "library/LibraryRoutePage.h"

#include "kit/WorkbenchButton.h"
#include "library/LibraryScreenBuilders.h"
#include "library/WorkbenchLibraryState.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/LibraryModelSnapshot.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"
#include "workspace/WorkbenchLog.h"

#include <QHBoxLayout>
#include <QPointer>

#include <exception>

namespace {

// Runs a model operation the page starts and nobody awaits; a failure it throws is logged
// (the model shows its own failures in the banner).
QCoro::Task<void> runUnawaited(QCoro::Task<void> task, const char *what)
{
    // An exception from the task surfaces at the co_await, so that has to be inside the try.
    // Callers discard the returned task, and nobody else would see the error.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog) << what << "failed:" << error.what();
    }
}

} // namespace

LibraryRoutePage::LibraryRoutePage(WorkbenchRoute::Kind kind, WorkbenchWindow &window, QWidget *parent)
    : LibraryPage(window, parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("library-route-page"));
    if (kind == WorkbenchRoute::Kind::allRecordings) {
        m_showHidden = new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Show Hidden Recordings"),
                                           this);
        m_showHidden->setSymbol(QStringLiteral("eye"));
        m_showHidden->setToolTip(QStringLiteral("Show recordings removed from this computer"));
        m_showHidden->setAccessibleName(QStringLiteral("Show Hidden Recordings"));
        m_showHidden->setAccessibleDescription(QStringLiteral("Show recordings removed from this computer"));
        // Stays hidden until a refresh has asked the model. Pages of other kinds never create the
        // button, so m_showHidden is null there.
        m_showHidden->hide();
        connect(m_showHidden, &QAbstractButton::clicked, this, &LibraryRoutePage::showHiddenRecordings);
        headerTrailing().addWidget(m_showHidden);
    }
}

LibraryRoutePage::~LibraryRoutePage() = default;

void LibraryRoutePage::refresh()
{
    const WorkbenchModel &model = window().model();
    const WorkbenchRoute &route = window().navigation().navigation().route;
    const LibraryScreenInput input = libraryScreenInput(model);
    const auto titleOf = [&](const WorkbenchRoute &shown) {
        return libraryRouteTitle(shown, input.index.courseSpaces, input.index.notebooksByCourse);
    };
    switch (m_kind) {
    case WorkbenchRoute::Kind::allRecordings:
        showContent(titleOf(WorkbenchRoute::allRecordings()), allRecordingsRows(input));
        m_showHidden->setVisible(model.recordings().hasRecordingsRemovedFromThisMac());
        break;
    case WorkbenchRoute::Kind::allNotes:
        showContent(titleOf(WorkbenchRoute::allNotes()), allNotesRows(input));
        break;
    case WorkbenchRoute::Kind::course:
        // Shown for course routes only; another route leaves it as it was.
        if (route.kind() != WorkbenchRoute::Kind::course)
            return;
        showContent(titleOf(route), courseRows(route.courseSpaceID(), route.notebookID(), input));
        routeChanged(route);
        break;
    case WorkbenchRoute::Kind::live:
    case WorkbenchRoute::Kind::recentlyDeleted:
        break;
    }
}

void LibraryRoutePage::routeChanged(const WorkbenchRoute &route)
{
    if (m_selectedRoute == route)
        return;
    // Stored before the callback is looked at, so the callback must be installed before a route's
    // first refresh to run for it. Routes A, A, B, A start it three times.
    m_selectedRoute = route;
    if (m_courseForNewNotes)
        (void)runUnawaited(m_courseForNewNotes(route.courseSpaceID(), route.notebookID()),
                           "choosing the course for new notes");
}

void LibraryRoutePage::showHiddenRecordings()
{
    (void)runUnawaited(window().model().recordings().showHiddenRecordings(), "showing hidden recordings");
}
