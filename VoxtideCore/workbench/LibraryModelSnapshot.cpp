/*
 * Fills one LibraryScreenInput from three parts of the model: its recordings, its notes and its
 * library state. The trash listings are split in the same way, with trashed notes coming from the
 * notes state and trashed recordings and containers from the library state.
 */
#include "workbench/LibraryModelSnapshot.h"

#include "library/WorkbenchLibraryState.h"
#include "notes/WorkbenchNotesState.h"
#include "recordingsmodel/WorkbenchRecordingsState.h"
#include "workbench/WorkbenchModel.h"

LibraryScreenInput libraryScreenInput(const WorkbenchModel &model)
{
    const WorkbenchLibraryState &library = model.library().state();
    LibraryScreenInput input;
    input.index.recordings = model.recordings().state().recordings.get();
    input.index.notes = model.notes().state().notes.get();
    input.index.notebooksByCourse = library.notebooksByCourse.get();
    input.index.courseSpaces = library.courseSpaces.get();
    input.index.detailRecordings = model.recordings().state().detailRecordings.get();
    input.supportsRecordingTrash = library.supportsRecordingTrash.get();
    input.supportsContainerTrash = library.supportsContainerTrash.get();
    input.trashedContainers = library.trashedContainers.get();
    input.trashedRecordings = library.trashedRecordings.get();
    input.trashedNotes = model.notes().state().trashedNotes.get();
    // These last three fields do not depend on the model; a page that needs a query or listed
    // notebooks has to set them on the returned value.
    input.noteQuery = std::nullopt;
    input.listsNotebooks = false;
    input.device = LibraryDevice::mac;
    return input;
}
