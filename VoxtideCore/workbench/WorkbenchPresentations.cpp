/*
 * Reduces a window's presentation flags and a few model values to two answers: whether the course
 * choice is due, and whether anything modal is up, the first feeding the second.
 */
#include "workbench/WorkbenchPresentations.h"

bool isCourseChoiceWanted(const WorkbenchPresentations &presentations, const WorkbenchModalInputs &model)
{
    return model.needsCourseChoice && !model.isRecording && !presentations.libraryCourseChoiceDeferred
        && !presentations.libraryPendingContainerDeletion && !presentations.libraryRestoreRequest;
}

bool isModalPresented(const WorkbenchPresentations &p, const WorkbenchModalInputs &model)
{
    // Without container trash, a pending container deletion does not count here, yet it still
    // holds back the course choice, which tests that flag alone.
    return p.isLoginPresented || p.isAccountDeletionPresented || p.isAccountDeletionWarningPresented
        || p.isExportSharePresented || p.isEmailPreferencesPresented || p.noteConflictPresented
        || p.presentedLegalLink || p.isSupportChatPresented || p.recordingPendingDeletion
        || p.notePendingDeletion || p.notePendingPermanentDeletion
        || (model.supportsContainerTrash && p.libraryPendingContainerDeletion) || p.libraryRestoreRequest
        || p.libraryPendingPermanentDeletion || p.libraryParentRestorePrompt || isCourseChoiceWanted(p, model)
        || p.isCreatingCourseSpace || p.libraryNewNotebookCourseID || model.hasMicrophoneFailure
        || p.isStopConfirmationPresented;
}
