#pragma once

// Which of its sheets, dialogs and prompts one main window has up, as far as the window's
// modal reading needs to know: each field says only whether that presentation is up (for
// the ones held as an optional value in the window: whether the value is present). The
// parts of the app that own a presentation set its field through the window.
//
// Plain value; the window holds one. Fields in the order the modal reading tests them.
struct WorkbenchPresentations final
{
    bool isLoginPresented = false;
    bool isAccountDeletionPresented = false;
    bool isAccountDeletionWarningPresented = false;
    bool isExportSharePresented = false;
    bool isEmailPreferencesPresented = false;
    bool noteConflictPresented = false;
    bool presentedLegalLink = false;
    bool isSupportChatPresented = false;
    bool recordingPendingDeletion = false;
    bool notePendingDeletion = false;
    bool notePendingPermanentDeletion = false;
    bool libraryPendingContainerDeletion = false;
    bool libraryRestoreRequest = false;
    bool libraryPendingPermanentDeletion = false;
    bool libraryParentRestorePrompt = false;
    // The user put the course choice off for now.
    bool libraryCourseChoiceDeferred = false;
    bool isCreatingCourseSpace = false;
    bool libraryNewNotebookCourseID = false;
    bool isStopConfirmationPresented = false;

    friend bool operator==(const WorkbenchPresentations &, const WorkbenchPresentations &) = default;
};

// What the modal reading takes from the model.
struct WorkbenchModalInputs final
{
    bool supportsContainerTrash = false;
    bool needsCourseChoice = false;
    bool isRecording = false;
    bool hasMicrophoneFailure = false;
};

// The library asks for a course for new notes: the model needs one, nothing records, the
// user has not put it off, and no container deletion or restore is waiting.
[[nodiscard]] bool isCourseChoiceWanted(const WorkbenchPresentations &presentations,
                                        const WorkbenchModalInputs &model);

// Whether anything modal is up in the window. A pending container deletion counts only
// where the server keeps deleted containers; the microphone failure card counts, the
// session-conflict and account-restriction cards and the update-required screen do not.
[[nodiscard]] bool isModalPresented(const WorkbenchPresentations &presentations,
                                    const WorkbenchModalInputs &model);
