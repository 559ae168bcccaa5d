// The main window's handling of the requests handed to it from outside its content.

#include "app/AppSession.h"
#include "library/LibraryPresenter.h"
#include "library/LibraryTrashTexts.h"
#include "notes/WorkbenchNotesState.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchView.h"
#include "workspace/WorkbenchLog.h"

#include <QPointer>
#include <QTimer>

void WorkbenchView::performMainWindowPresentation(const MainWindowPresentation &presentation)
{
    if (const auto handoff = presentation.libraryHandoff())
        routeLibraryHandoff(*handoff);
    else
        requestStop();
}

void WorkbenchView::routeLibraryHandoff(const LibraryHandoff &request)
{
    // The sidebar is a column of this window, never a sheet over it, so no request has to
    // wait for it to close: every request is performed as it arrives.
    performLibraryHandoff(request);
}

void WorkbenchView::reviewFirstNoteConflict(const NoteConflictSnapshot &conflict)
{
    if (std::optional<LibraryRestoreRequest> request = LibraryRestoreRequest::fromConflict(conflict))
        m_libraryPresenter->presentRestoreRequest(std::move(*request));
    else
        routeLibraryHandoff(LibraryHandoff::reviewConflict(conflict));
}

void WorkbenchView::performLibraryHandoff(const LibraryHandoff &request)
{
    switch (request.kind()) {
    case LibraryHandoff::Kind::signIn:
        presentSignIn(request.signInReason());
        return;
    case LibraryHandoff::Kind::reviewConflict: {
        WorkbenchNotePresentations next = notePresentations();
        next.noteConflictPresented = request.conflict();
        setNotePresentations(std::move(next));
        return;
    }
    case LibraryHandoff::Kind::openNote: {
        // The note to show is the selected one; the request's id leaves the selection as it is.
        WorkbenchNotePresentations next = notePresentations();
        next.isNoteHistoryPresented = false;
        next.isNotesInspectorPresented = true;
        setNotePresentations(std::move(next));
        return;
    }
    case LibraryHandoff::Kind::legal:
        if (m_urlOpener)
            m_urlOpener(request.legalAddress());
        return;
    case LibraryHandoff::Kind::deleteAccount: {
        WorkbenchPresentations next = presentations();
        next.isAccountDeletionWarningPresented = true;
        setPresentations(next);
        return;
    }
    case LibraryHandoff::Kind::emailPreferences: {
        WorkbenchPresentations next = presentations();
        next.isEmailPreferencesPresented = true;
        setPresentations(next);
        return;
    }
    case LibraryHandoff::Kind::newNote:
        // Its own task on the next turn of the event loop; the request returns at once.
        QTimer::singleShot(0, this, [this] { (void)startNewNote(); });
        return;
    case LibraryHandoff::Kind::recentlyDeleted:
        selectWorkbenchRoute(WorkbenchRoute::recentlyDeleted());
        return;
    case LibraryHandoff::Kind::supportChat:
        if (m_windowOpener)
            m_windowOpener(QStringLiteral("support"));
        else
            qCInfo(workbenchLog) << "the support chat was asked for before its window exists";
        return;
    }
}

QCoro::Task<void> WorkbenchView::startNewNote()
{
    return m_flow->startNewNote();
}

void WorkbenchView::setNotePresentations(WorkbenchNotePresentations presentations)
{
    m_flow->setNotePresentations(std::move(presentations));
}

void WorkbenchView::setWindowOpener(WindowOpener opener)
{
    m_windowOpener = std::move(opener);
}
