/*
 * Gathers what the window's commands need in one value: flags read at the moment of the call, and
 * closures that reach the window again when they are invoked. The closures lead back to the small
 * command methods below, which hand the work to the window's flow. Two pieces of state are handled
 * here instead: the export sheet, which is built and replaced as outcomes arrive, and the captions
 * panel toggle, a callback supplied from outside.
 */
#include "app/AppSession.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"
#include "workbench/WorkbenchFocusKeeper.h"
#include "workbench/WorkbenchView.h"

#include "insights/InsightsModel.h"
#include "library/ExportReadySheet.h"
#include "workspace/DesktopFileSharing.h"
#include "workspace/WorkbenchLog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// Runs `command` on the window while it exists: a menu may hold a value after its window
// has gone.
template<typename Command>
WorkbenchCommandActions::Action onWindow(WorkbenchView *window, Command command)
{
    // The QPointer turns null when the widget is destroyed, so a closure called after that does
    // nothing.
    return [window = QPointer<WorkbenchView>(window), command] {
        if (window)
            command(*window);
    };
}

// The text editor that has the keyboard focus, moved to the end of its text; false when the
// focus is elsewhere.
bool moveFocusedTextEditorToEnd()
{
    // With no focus widget this is null, both kinds of cast then give null, and the function
    // returns false. QTextEdit and QPlainTextEdit are unrelated classes, so each needs its own
    // test.
    QWidget *focus = QApplication::focusWidget();
    if (auto *edit = qobject_cast<QTextEdit *>(focus)) {
        edit->moveCursor(QTextCursor::End);
        return true;
    }
    if (auto *edit = qobject_cast<QPlainTextEdit *>(focus)) {
        edit->moveCursor(QTextCursor::End);
        return true;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(focus)) {
        // The false argument moves the cursor without extending a selection, as moveCursor does by
        // default for the two editors above.
        edit->end(false);
        return true;
    }
    return false;
}

} // namespace

// The flags do not update themselves: a caller that needs the present state has to ask for a new
// value. The closures, in contrast, act on the window as it is when they run.
WorkbenchCommandActions WorkbenchView::macCommandActions()
{
    const WorkbenchSessionState &live = model().live().session();
    const WorkbenchNavigation &navigation = m_navigation->navigation();
    const bool isRecording = live.isRecording.get();

    WorkbenchCommandActions actions;
    actions.scopeID = m_macCommandScopeID;
    actions.isRecording = isRecording;
    actions.isFinishing = live.isFinishingRecording.get();
    actions.isPaused = live.isTranslationPaused.get();
    actions.canFind = navigation.showsCaptions(isRecording);
    actions.canJumpToLatest = navigation.captionsCommandAvailable(isRecording, m_flow->sourceCaptionFollowing(),
                                                                  m_flow->macDetailFollowing());
    actions.isModalPresented = isCommandModalPresented();
    if (const std::optional<AccountRestriction> &current = model().account().state().accountRestrictions.get().current())
        actions.restrictionHelp = current->titleAndReason();
    actions.isCaptionsPanelOpen = m_flow->isCaptionsPanelOpen();
    actions.hasWorkbench = true;

    actions.startRecording = onWindow(this, [](WorkbenchView &w) { w.startRecording(); });
    actions.requestStop = onWindow(this, [](WorkbenchView &w) { w.requestStop(); });
    actions.togglePause = onWindow(this, [](WorkbenchView &w) { w.togglePauseCommand(); });
    // The returned task is dropped on purpose. A QCoro task starts when it is called and runs on
    // without its handle, so the menu does not wait for the note.
    actions.newNote = onWindow(this, [](WorkbenchView &w) { (void)w.newNoteCommand(); });
    actions.find = onWindow(this, [](WorkbenchView &w) { w.showCaptionFind(); });
    actions.toggleInspector = onWindow(this, [](WorkbenchView &w) { w.toggleInspector(); });
    actions.jumpToLatest = onWindow(this, [](WorkbenchView &w) { w.jumpToLatestCommand(); });
    // Passing true lets a focused text field take the key first; the menu entry above goes to the
    // captions without that check.
    actions.jumpToLatestByKey = onWindow(this, [](WorkbenchView &w) { w.jumpToLatestCommand(true); });
    actions.showLive = onWindow(this, [](WorkbenchView &w) { w.showLive(); });
    actions.showAllRecordings = onWindow(this, [](WorkbenchView &w) { w.selectWorkbenchRoute(WorkbenchRoute::allRecordings()); });
    actions.showAllNotes = onWindow(this, [](WorkbenchView &w) { w.selectWorkbenchRoute(WorkbenchRoute::allNotes()); });
    actions.toggleCaptionsPanel = onWindow(this, [](WorkbenchView &w) { w.toggleCaptionsPanelCommand(); });
    return actions;
}

void WorkbenchView::showLive()
{
    selectWorkbenchRoute(WorkbenchRoute::live());
}

void WorkbenchView::selectWorkbenchRoute(const WorkbenchRoute &route)
{
    // Told before the route changes, so the keeper is already prepared when the flow switches
    // pages.
    m_focusKeeper->followNextPage();
    m_flow->selectRoute(route);
}

ExportReadySheet *WorkbenchView::exportReadySheet() const
{
    return m_exportSheet;
}

// Shows the sheet for a prepared export or for an export error. With neither, the old sheet is
// removed, the presented flag is cleared and nothing new opens.
void WorkbenchView::presentExportOutcome()
{
    const WorkbenchInsightsState &insights = model().insights().state();
    const bool shown = insights.preparedExportURL.get() || insights.exportError.get();
    // A new outcome replaces the sheet of the one before.
    delete m_exportSheet;
    // Works on a copy and writes the whole value back, so the other presentation flags keep their
    // values.
    WorkbenchPresentations presentations = this->presentations();
    presentations.isExportSharePresented = shown;
    setPresentations(presentations);
    if (!shown)
        return;
    // A sharing object that is already set is used as it is. Otherwise a desktop one is made on
    // first need; the unique_ptr member owns it and m_fileSharing only points to it.
    if (!m_fileSharing) {
        m_desktopFileSharing = std::make_unique<DesktopFileSharing>();
        m_fileSharing = m_desktopFileSharing.get();
    }
    // The share closure captures this local pointer, so the sheet stays with the sharing object it
    // was opened with.
    FileSharing *sharing = m_fileSharing;
    m_exportSheet = new ExportReadySheet(
        *this, insights.preparedExportURL.get(), insights.exportError.get(),
        [sharing](const QString &path) { sharing->share(path); },
        [this] {
            // Reads the presentations again rather than reusing the copy made before opening,
            // because other flags may have changed while the sheet was up. Deletion is deferred so
            // that the call which led here can return before the sheet is destroyed.
            WorkbenchPresentations closed = this->presentations();
            closed.isExportSharePresented = false;
            setPresentations(closed);
            if (m_exportSheet)
                m_exportSheet->deleteLater();
        });
    m_exportSheet->open();
}

void WorkbenchView::toggleInspector()
{
    m_flow->toggleInspector();
}

void WorkbenchView::togglePauseCommand()
{
    m_flow->togglePause();
}

void WorkbenchView::jumpToLatestCommand(bool fromKeyPress)
{
    // The key keeps its text meaning while a text field or editor has the focus.
    if (fromKeyPress && moveFocusedTextEditorToEnd())
        return;
    m_flow->jumpToLatest();
}

void WorkbenchView::toggleCaptionsPanelCommand()
{
    // Until a toggle has been set the command does nothing.
    if (m_captionsPanelToggle)
        m_captionsPanelToggle(*this);
}

QCoro::Task<void> WorkbenchView::newNoteCommand()
{
    // Hands the flow's task to the caller, who may await it or drop it.
    return m_flow->newNoteCommand();
}

void WorkbenchView::setNoteEditorSelection(const RichTextSelection &selection)
{
    m_flow->setNoteEditorSelection(selection);
}

void WorkbenchView::setNoteEditorFocusID(std::optional<QString> noteID)
{
    m_flow->setNoteEditorFocusID(std::move(noteID));
}

void WorkbenchView::showNote(const QString &noteID)
{
    (void)m_flow->showNote(noteID);
}

void WorkbenchView::createNoteFromPanel()
{
    (void)m_flow->createNoteFromPanel();
}

void WorkbenchView::setCaptionsPanelOpen(bool open)
{
    m_flow->setCaptionsPanelOpen(open);
}

void WorkbenchView::setCaptionsPanelToggle(CaptionsPanelToggle toggle)
{
    // Replaces any earlier toggle; an empty one turns the command off.
    m_captionsPanelToggle = std::move(toggle);
}

void WorkbenchView::setLanguagePopoverPresented(bool presented)
{
    m_flow->setLanguagePopoverPresented(presented);
}
