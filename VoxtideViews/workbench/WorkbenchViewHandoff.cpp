// The main window's handling of the requests handed to it from outside its content.

#include "app/AppSession.h"
#include "workbench/WorkbenchLog.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNotesState.h"
#include "workbench/WorkbenchView.h"

#include <QPointer>
#include <QTimer>

namespace {

// Requests name main windows by the number of their native window, which fits an int.
std::optional<int> requestNumber(std::optional<qint64> windowNumber)
{
    if (!windowNumber)
        return std::nullopt;
    return static_cast<int>(*windowNumber);
}

} // namespace

void WorkbenchView::takePendingPresentation()
{
    if (const auto presentation = m_session.takePendingPresentation(requestNumber(m_windowNumber)))
        performMainWindowPresentation(*presentation);
}

void WorkbenchView::performMainWindowPresentation(const MainWindowPresentation &presentation)
{
    if (const auto handoff = presentation.libraryHandoff())
        routeLibraryHandoff(*handoff);
    else
        requestStop();
}

void WorkbenchView::registerStopConfirmation()
{
    const std::optional<int> asking =
        m_presentations.isStopConfirmationPresented ? requestNumber(m_windowNumber) : std::nullopt;
    if (asking == m_registeredAsAskingToStop)
        return;
    m_session.setWindowAsksToStop(m_registeredAsAskingToStop, false);
    m_session.setWindowAsksToStop(asking, true);
    m_registeredAsAskingToStop = asking;
}

void WorkbenchView::routeLibraryHandoff(const LibraryHandoff &request)
{
    // The sidebar is a column of this window, never a sheet over it, so no request has to
    // wait for it to close: every request is performed as it arrives.
    performLibraryHandoff(request);
}

void WorkbenchView::performLibraryHandoff(const LibraryHandoff &request)
{
    switch (request.kind()) {
    case LibraryHandoff::Kind::signIn:
        presentSignIn(request.signInReason());
        return;
    case LibraryHandoff::Kind::reviewConflict: {
        MainWindowNotePresentations next = m_notePresentations;
        next.noteConflictPresented = request.conflict();
        setNotePresentations(std::move(next));
        return;
    }
    case LibraryHandoff::Kind::openNote: {
        // The note to show is the selected one; the request's id leaves the selection as it is.
        MainWindowNotePresentations next = m_notePresentations;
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
        MainWindowPresentations next = m_presentations;
        next.isAccountDeletionWarningPresented = true;
        setPresentations(next);
        return;
    }
    case LibraryHandoff::Kind::emailPreferences: {
        MainWindowPresentations next = m_presentations;
        next.isEmailPreferencesPresented = true;
        setPresentations(next);
        return;
    }
    case LibraryHandoff::Kind::newNote:
        // Its own task on the next turn of the event loop; the request returns at once.
        QTimer::singleShot(0, this, [this] { (void)startNewNote(); });
        return;
    case LibraryHandoff::Kind::recentlyDeleted:
        selectMacRoute(MacRoute::recentlyDeleted());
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
    // Creating the note (which also selects it) arrives with the notes screens. Until then
    // no note is made and the inspector opens on the selected note's document, or on an
    // empty note; edits of the selected note not saved yet stay in the draft rather than
    // being thrown away.
    const WorkbenchNotesState &notes = model().notes();
    const std::optional<QString> &selected = notes.selectedNoteID.get();
    if (!selected || !notes.noteDraftDirtyIDs.contains(*selected))
        loadSelectedNoteDraft();
    MainWindowNotePresentations next = m_notePresentations;
    next.isNoteHistoryPresented = false;
    next.isNotesInspectorPresented = true;
    setNotePresentations(std::move(next));
    co_return;
}

void WorkbenchView::loadSelectedNoteDraft()
{
    WorkbenchNotesState &notes = model().notes();
    RichTextDocument draft = RichTextDocument::withBlocks(RichTextDocument::emptyBlocks());
    if (const std::optional<QString> &selected = notes.selectedNoteID.get()) {
        for (const Note &note : notes.notes.get())
            if (note.id == *selected)
                draft = note.document;
    }
    notes.noteDraft.set(std::move(draft));
}

void WorkbenchView::setNotePresentations(MainWindowNotePresentations presentations)
{
    if (m_notePresentations == presentations)
        return;
    // The modal reading counts the conflict review through the window's presentation flags.
    MainWindowPresentations flags = m_presentations;
    flags.noteConflictPresented = presentations.noteConflictPresented.has_value();
    m_notePresentations = std::move(presentations);
    setPresentations(flags);
    scheduleRefresh();
}

void WorkbenchView::setWindowOpener(WindowOpener opener)
{
    m_windowOpener = std::move(opener);
}
