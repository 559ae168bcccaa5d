// The main window's conflict review: the sheet of the conflict its presentations hold, the
// choice carried out by the library's resolution, and the close when the conflict is gone.

#include "library/LibraryModel.h"
#include "notes/NoteConflictReviewSheet.h"
#include "notes/WorkbenchNotesState.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchView.h"

#include <QCoroTask>

#include <algorithm>

NoteConflictReviewSheet *WorkbenchView::noteConflictReview() const
{
    return m_noteConflictSheet;
}

void WorkbenchView::refreshNoteConflictReview()
{
    const std::optional<NoteConflictSnapshot> &presented = notePresentations().noteConflictPresented;
    if (presented && !m_noteConflictResolving) {
        // A sync that found the conflict settled (another device took this computer's words)
        // closes its review instead of asking what no longer needs an answer.
        const std::vector<NoteConflictSnapshot> &conflicts = model().notes().state().noteConflicts.get();
        if (std::none_of(conflicts.begin(), conflicts.end(),
                         [&](const NoteConflictSnapshot &each) { return each.id == presented->id; })) {
            closeNoteConflictReview();
            return;
        }
    }
    if (m_noteConflictSheet && (!presented || m_noteConflictSheet->conflict().id != presented->id)) {
        delete m_noteConflictSheet.data();
        m_noteConflictResolving = false;
    }
    if (!presented || m_noteConflictSheet)
        return;
    auto *sheet = new NoteConflictReviewSheet(
        *this, *presented,
        [this](NoteConflictResolution resolution) {
            if (!m_noteConflictSheet || m_noteConflictResolving)
                return;
            m_noteConflictResolving = true;
            QPointer<NoteConflictReviewSheet> sheet = m_noteConflictSheet;
            // Whatever the outcome the review closes; a failure stays in the sync badge.
            QCoro::connect(model().library().resolveNoteConflict(sheet->conflict(), resolution), this, [this, sheet] {
                if (sheet && sheet == m_noteConflictSheet) {
                    m_noteConflictResolving = false;
                    closeNoteConflictReview();
                }
            });
        },
        [this] { closeNoteConflictReview(); });
    m_noteConflictSheet = sheet;
    sheet->open();
}

void WorkbenchView::closeNoteConflictReview()
{
    const WorkbenchNotePresentations &now = notePresentations();
    setNotePresentations(WorkbenchNotePresentations{std::nullopt, now.isNotesInspectorPresented, now.isNoteHistoryPresented});
}
