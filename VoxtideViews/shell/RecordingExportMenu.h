#pragma once

class QMenu;
class WorkbenchWindow;
struct Recording;

// Fills `menu` (emptied first) with a recording's export entries: "Markdown", "HTML", "PDF"
// and "JSON", "Original audio", then "Copy transcript" and "Copy as Markdown", all enabled.
// Each entry acts on the recording as it was when the menu was filled. An export or the
// audio ends with the window's export-ready sheet; the copies report through their notice or
// the banner. The toolbar's export menu and a recording row's "Export" submenu both use it.
//
// Main thread only; the window outlives the menu.
void fillRecordingExportMenu(QMenu &menu, WorkbenchWindow &window, const Recording &recording);
