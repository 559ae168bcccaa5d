#include "workbench/WorkbenchModel.h"

#include "notestore/NoteSyncCoordinator.h"

QCoro::Task<void> WorkbenchModel::applyAccessToken(std::optional<QString> token)
{
    const std::optional<QString> oldOwner = m_workspace->currentUserID();
    const std::optional<QString> newOwner = m_workspace->accountUserID(token);
    const bool ownerChanges = oldOwner != newOwner;

    if (ownerChanges) {
        const ResumeGuard guard = m_workspace->guard(this);
        QCoro::Task<void> settling = m_notesModel->settleBeforeOwnerChange();
        co_await std::move(settling);
        if (!guard.alive())
            co_return;
    }

    m_workspace->setAccessToken(token);
    if (ownerChanges || !token)
        m_workspace->clearAccountDetails();
    if (ownerChanges) {
        // The notes, the library, the insights and the recordings answer the announcement
        // by clearing themselves.
        m_workspace->beginNewOwner();
        restoreCaptureSettings();
    }
    // Read again for every token: the owner shown now decides whose they are.
    m_recordingsModel->loadRecordingDismissals();

    // Last: nothing of the model is touched once the coordinator answers.
    co_await m_notesModel->noteSync().setAuth(std::move(token));
}
