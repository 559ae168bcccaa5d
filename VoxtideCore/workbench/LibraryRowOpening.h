#pragma once

#include "workbench/WorkbenchNavigation.h"

#include <QCoroTask>
#include <QString>

class WorkbenchNavigator;
class WorkbenchModel;

// Opening a recording or a note from a library row or the sidebar.

// The navigation after opening `detail`: with `clearsSearch` (the sidebar's rows) the
// search is cleared and the window goes to the detail's list with no detail open first;
// then the detail is pushed (and becomes the list's selection when it is the first one).
[[nodiscard]] WorkbenchNavigation navigationOpeningDetail(WorkbenchNavigation navigation, const WorkbenchDetail &detail,
                                                    bool clearsSearch);

// Opens the recording's detail page at once; nothing when the model has no such recording.
// Any note still being opened is dropped.
void openLibraryRecording(WorkbenchModel &model, WorkbenchNavigator &navigation, const QString &recordingID,
                          bool clearsSearch);

// Opens the note once the note being edited has been saved and the note loaded; the page
// is pushed only when the window is still where it was when asked (no other open, no move
// to another route, path or search meanwhile). Nothing when the model has no such note.
// Completes when done or dropped; never throws. Main thread only.
QCoro::Task<void> openLibraryNote(WorkbenchModel &model, WorkbenchNavigator &navigation, QString noteID,
                                  bool clearsSearch);

// Either of the two, for a row's item: what a library row's primary action, its screen
// reader action and the sidebar's rows run. Returns at once; a note opens later.
void openLibraryDetail(WorkbenchModel &model, WorkbenchNavigator &navigation, const WorkbenchDetail &detail,
                       bool clearsSearch);
