/*
 * Answers the window's commands with neutral results: the action set is value-initialised and the
 * note command is a coroutine that ends at once. The modal query forwards to isModalPresented();
 * the other calls leave the view unchanged.
 */
#include "workbench/views/WorkbenchView.h"

// Placeholders until the commands land.
WorkbenchCommandActions WorkbenchView::macCommandActions() { return {}; }
bool WorkbenchView::isCommandModalPresented() const { return isModalPresented(); }
void WorkbenchView::showLive() {}
void WorkbenchView::selectMacRoute(const MacRoute &) {}
void WorkbenchView::toggleInspector() {}
void WorkbenchView::togglePauseCommand() {}
void WorkbenchView::jumpToLatestCommand() {}
void WorkbenchView::toggleCaptionsPanelCommand() {}
QCoro::Task<void> WorkbenchView::newNoteCommand() { co_return; }
void WorkbenchView::setCaptionsPanelOpen(bool) {}
void WorkbenchView::setCaptionsPanelToggle(CaptionsPanelToggle) {}
void WorkbenchView::setLanguagePopoverPresented(bool) {}
