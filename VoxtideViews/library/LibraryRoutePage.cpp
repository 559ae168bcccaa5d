#include "library/LibraryRoutePage.h"

#include "kit/WorkbenchButton.h"
#include "library/LibraryModelSnapshot.h"
#include "library/LibraryScreenBuilders.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/MainWindowNavigation.h"
#include "workbench/WorkbenchLibraryState.h"
#include "workbench/WorkbenchLog.h"
#include "workbench/WorkbenchModel.h"

#include <QHBoxLayout>
#include <QPointer>

#include <exception>

namespace {

// Runs a model operation the page starts and nobody awaits; a failure it throws is logged
// (the model shows its own failures in the banner).
QCoro::Task<void> runUnawaited(QCoro::Task<void> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog) << what << "failed:" << error.what();
    }
}

} // namespace

LibraryRoutePage::LibraryRoutePage(MacRoute::Kind kind, WorkbenchWindow &window, QWidget *parent)
    : LibraryPage(window, parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("library-route-page"));
    if (kind == MacRoute::Kind::allRecordings) {
        m_showHidden = new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Show Hidden Recordings"),
                                           this);
        m_showHidden->setSymbol(QStringLiteral("eye"));
        m_showHidden->setToolTip(QStringLiteral("Show recordings removed from this computer"));
        m_showHidden->setAccessibleName(QStringLiteral("Show Hidden Recordings"));
        m_showHidden->setAccessibleDescription(QStringLiteral("Show recordings removed from this computer"));
        m_showHidden->hide();
        connect(m_showHidden, &QAbstractButton::clicked, this, &LibraryRoutePage::showHiddenRecordings);
        headerTrailing().addWidget(m_showHidden);
    }
}

LibraryRoutePage::~LibraryRoutePage() = default;

void LibraryRoutePage::refresh()
{
    const WorkbenchModel &model = window().model();
    const MacRoute &route = window().navigation().navigation().route;
    const LibraryScreenInput input = libraryScreenInput(model);
    const auto titleOf = [&](const MacRoute &shown) {
        return libraryRouteTitle(shown, input.index.courseSpaces, input.index.notebooksByCourse);
    };
    switch (m_kind) {
    case MacRoute::Kind::allRecordings:
        showContent(titleOf(MacRoute::allRecordings()), allRecordingsRows(input));
        m_showHidden->setVisible(model.hasRecordingsRemovedFromThisMac());
        break;
    case MacRoute::Kind::allNotes:
        showContent(titleOf(MacRoute::allNotes()), allNotesRows(input));
        break;
    case MacRoute::Kind::course:
        // Shown for course routes only; another route leaves it as it was.
        if (route.kind() != MacRoute::Kind::course)
            return;
        showContent(titleOf(route), courseRows(route.courseSpaceID(), route.notebookID(), input));
        routeChanged(route);
        break;
    case MacRoute::Kind::live:
    case MacRoute::Kind::recentlyDeleted:
        break;
    }
}

void LibraryRoutePage::routeChanged(const MacRoute &route)
{
    if (m_selectedRoute == route)
        return;
    m_selectedRoute = route;
    if (m_courseForNewNotes)
        (void)runUnawaited(m_courseForNewNotes(route.courseSpaceID(), route.notebookID()),
                           "choosing the course for new notes");
}

void LibraryRoutePage::showHiddenRecordings()
{
    (void)runUnawaited(window().model().showHiddenRecordings(), "showing hidden recordings");
}
