/*
 * Checks two decisions about the main window from tables of small setups: whether something modal
 * is up, and whether the course choice is to be asked for. A row's function sets flags on the
 * window's presentations, on the inputs taken from the model, or on both, and the answer is
 * compared with the expected one. The two decisions are linked, because a wanted course choice is
 * modal by itself. Recording, putting it off and a pending container deletion hold it back, and
 * both tables check this.
 */
#include "workbench/WorkbenchPresentations.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Shared by both tests, so the last field has two meanings: in the first table whether the window
// counts as modal, in the second whether the course choice is wanted.
struct Case
{
    const char *name;
    std::function<void(WorkbenchPresentations &, WorkbenchModalInputs &)> set;
    bool modal;
};

} // namespace

TEST(WorkbenchPresentations, WhatCountsAsModal)
{
    using P = WorkbenchPresentations;
    using M = WorkbenchModalInputs;
    const Case cases[] = {
        {"nothing", [](P &, M &) {}, false},
        {"sign-in sheet", [](P &p, M &) { p.isLoginPresented = true; }, true},
        {"account deletion sheet", [](P &p, M &) { p.isAccountDeletionPresented = true; }, true},
        {"account deletion warning", [](P &p, M &) { p.isAccountDeletionWarningPresented = true; }, true},
        {"export share", [](P &p, M &) { p.isExportSharePresented = true; }, true},
        {"e-mail preferences", [](P &p, M &) { p.isEmailPreferencesPresented = true; }, true},
        {"note conflict", [](P &p, M &) { p.noteConflictPresented = true; }, true},
        {"legal link", [](P &p, M &) { p.presentedLegalLink = true; }, true},
        {"support chat", [](P &p, M &) { p.isSupportChatPresented = true; }, true},
        {"recording deletion", [](P &p, M &) { p.recordingPendingDeletion = true; }, true},
        {"note deletion", [](P &p, M &) { p.notePendingDeletion = true; }, true},
        {"note permanent deletion", [](P &p, M &) { p.notePendingPermanentDeletion = true; }, true},
        {"container deletion without container trash", [](P &p, M &) { p.libraryPendingContainerDeletion = true; },
         false},
        {"container deletion with container trash",
         [](P &p, M &m) {
             // A pending container deletion counts as modal only together with this support flag;
             // the row above sets the deletion alone and expects false.
             p.libraryPendingContainerDeletion = true;
             m.supportsContainerTrash = true;
         },
         true},
        {"restore request", [](P &p, M &) { p.libraryRestoreRequest = true; }, true},
        {"permanent deletion", [](P &p, M &) { p.libraryPendingPermanentDeletion = true; }, true},
        {"parent restore prompt", [](P &p, M &) { p.libraryParentRestorePrompt = true; }, true},
        {"course choice", [](P &, M &m) { m.needsCourseChoice = true; }, true},
        {"course choice while recording",
         [](P &, M &m) {
             // Recording holds the choice back. The flag is not modal by itself either, as the
             // last row shows, so nothing is left to count.
             m.needsCourseChoice = true;
             m.isRecording = true;
         },
         false},
        {"course choice put off",
         [](P &p, M &m) {
             m.needsCourseChoice = true;
             p.libraryCourseChoiceDeferred = true;
         },
         false},
        {"course choice behind a container deletion (no container trash)",
         [](P &p, M &m) {
             // The deletion is not modal here, since container trash is unsupported, yet it still
             // holds the course choice back. Neither side counts, and the answer is false.
             m.needsCourseChoice = true;
             p.libraryPendingContainerDeletion = true;
         },
         false},
        {"new course sheet", [](P &p, M &) { p.isCreatingCourseSpace = true; }, true},
        {"new notebook sheet", [](P &p, M &) { p.libraryNewNotebookCourseID = true; }, true},
        {"microphone failure card", [](P &, M &m) { m.hasMicrophoneFailure = true; }, true},
        {"stop confirmation", [](P &p, M &) { p.isStopConfirmationPresented = true; }, true},
        {"recording alone", [](P &, M &m) { m.isRecording = true; }, false},
    };
    for (const Case &c : cases) {
        // New values for each row, so that a flag set by one row cannot decide the next.
        WorkbenchPresentations presentations;
        WorkbenchModalInputs model;
        c.set(presentations, model);
        EXPECT_EQ(isModalPresented(presentations, model), c.modal) << c.name;
    }
}

TEST(WorkbenchPresentations, WhenTheCourseChoiceIsAskedFor)
{
    using P = WorkbenchPresentations;
    using M = WorkbenchModalInputs;
    const Case cases[] = {
        {"no choice needed", [](P &, M &) {}, false},
        {"needed", [](P &, M &m) { m.needsCourseChoice = true; }, true},
        {"needed while recording",
         [](P &, M &m) {
             m.needsCourseChoice = true;
             m.isRecording = true;
         },
         false},
        {"needed but put off",
         [](P &p, M &m) {
             m.needsCourseChoice = true;
             p.libraryCourseChoiceDeferred = true;
         },
         false},
        {"needed behind a container deletion",
         [](P &p, M &m) {
             m.needsCourseChoice = true;
             p.libraryPendingContainerDeletion = true;
         },
         false},
        {"needed behind a restore request",
         [](P &p, M &m) {
             // A restore request belongs to the library and holds the choice back, while the
             // e-mail preferences below do not, although they are modal themselves.
             m.needsCourseChoice = true;
             p.libraryRestoreRequest = true;
         },
         false},
        {"needed beside another sheet of the window",
         [](P &p, M &m) {
             m.needsCourseChoice = true;
             p.isEmailPreferencesPresented = true;
         },
         true},
        {"put off with no choice needed", [](P &p, M &) { p.libraryCourseChoiceDeferred = true; }, false},
    };
    for (const Case &c : cases) {
        WorkbenchPresentations presentations;
        WorkbenchModalInputs model;
        c.set(presentations, model);
        EXPECT_EQ(isCourseChoiceWanted(presentations, model), c.modal) << c.name;
    }
}
