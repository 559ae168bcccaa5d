// Renaming a recording, here and for a cloud recording on the service.
#include "recordingsmodel/RecordingsModel.h"

#include "model/RemoteRecording.h"
#include "recordings/RecordingName.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/ErrorClassifiers.h"

#include <exception>

namespace {

const QString renameLoadingReason = QStringLiteral("Loading your library…");

} // namespace

std::optional<QString> RecordingsModel::recordingRenameBlockReason(const Recording &recording) const
{
    if (m_workspace.hasAPICredentials()) {
        // The first listing says which recordings the cloud knows; before it, a rename
        // could not tell whether to ask the service.
        if (!m_state.hasListedCloudRecordings.get())
            return renameLoadingReason;
        return std::nullopt;
    }
    // Signed out or anonymous: a recording of the account stays as the account named it.
    if (isAccountRecording(recording))
        return QStringLiteral("Sign in to rename this recording.");
    return std::nullopt;
}

QCoro::Task<bool> RecordingsModel::renameRecording(QString id, QString name)
{
    const WorkbenchErrorSink banner = m_workspace.bannerSink();
    const std::optional<QString> validated = validatedRecordingName(name);
    if (!validated) {
        banner.report(RecordingName::lengthMessage());
        co_return false;
    }
    const Recording *found = recording(id);
    if (!found)
        co_return false;
    if (const std::optional<QString> reason = recordingRenameBlockReason(*found)) {
        banner.report(*reason == renameLoadingReason
                          ? QStringLiteral("Your library is still loading. Try renaming it again in a moment.")
                          : *reason);
        co_return false;
    }
    const RecordingTitleFields previous = found->titleFields();
    // `found` may dangle from here on: the lists change under every write.
    found = nullptr;

    if (!isCloudRecording(id)) {
        RecordingTitleFields renamed = previous;
        renamed.title = validated->isEmpty() ? std::nullopt : std::optional(*validated);
        renamed.titleSource = validated->isEmpty() ? std::nullopt : std::optional(RecordingTitleSource::user);
        applyRemoteRecordingTitle(renamed, id);
        co_return true;
    }

    // The new title shows at once; an empty one waits for the service's answer.
    std::optional<RecordingTitleFields> optimistic;
    if (!validated->isEmpty()) {
        optimistic = previous;
        optimistic->title = *validated;
        optimistic->titleSource = RecordingTitleSource::user;
        applyRemoteRecordingTitle(*optimistic, id);
    }
    noteRecordingTitleChange(id);

    const ResumeGuard guard = m_workspace.guard(this);
    std::optional<RemoteRecording> answer;
    std::exception_ptr failure;
    try {
        const SessionAPIClient client = m_workspace.apiClient();
        QCoro::Task<RemoteRecording> request = client.renameRecording(id, *validated);
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.alive())
        co_return false;
    if (failure) {
        // Only this rename's own title is taken back: one that replaced it meanwhile (a
        // later rename that succeeded, the automatic title) stays.
        const Recording *now = recording(id);
        if (optimistic && (!now || now->titleFields() == *optimistic))
            applyRemoteRecordingTitle(previous, id);
        if (isCancellationError(failure))
            co_return false;
        banner.report(isNotFoundError(failure)
                          ? QStringLiteral("This recording no longer exists.")
                          : QStringLiteral("Couldn't rename this recording. Check your connection and try again."));
        co_return false;
    }
    noteRecordingTitleChange(id);
    applyRemoteRecordingTitle(answer->titleFields(), id);
    co_return true;
}
