// Finding a recording by id, and whether its cloud data may be asked for.

#include "recordingsmodel/RecordingsModel.h"

#include "recordingsmodel/RecordingsHost.h"
#include "workspace/AccountWorkspace.h"

#include <algorithm>

// The pointer aims into the model's own containers, so a change to the list or the detail copies
// can leave it dangling: take what is needed before a write or a co_await.
const Recording *RecordingsModel::recording(const QString &id) const
{
    const std::vector<Recording> &listed = m_state.recordings.get();
    if (const auto found = std::find_if(listed.begin(), listed.end(), [&](const Recording &r) { return r.id == id; });
        found != listed.end()) {
        return &*found;
    }
    // Reached only for an unlisted id; when both hold it, the listed copy wins, even without its
    // transcript.
    const QHash<QString, Recording> &detail = m_state.detailRecordings.get();
    if (const auto found = detail.constFind(id); found != detail.constEnd())
        return &*found;
    return nullptr;
}

const Recording *RecordingsModel::knownRecording(const QString &id) const
{
    if (const Recording *found = recording(id))
        return found;
    // The live session's recording is known before the listing has it.
    if (const Recording *live = m_host.activeRecording(); live && live->id == id)
        return live;
    return nullptr;
}

// Credentials alone decide; the recording is not looked at.
bool RecordingsModel::canUseRecordingAI(const Recording &) const
{
    return m_workspace.hasAPICredentials();
}

bool RecordingsModel::canUseRecordingAI(const QString &) const
{
    return m_workspace.hasAPICredentials();
}

// Without credentials even an id in the remote set counts as local, so renameRecording changes the
// title here without a request.
bool RecordingsModel::isCloudRecording(const QString &id) const
{
    return m_workspace.hasAPICredentials() && m_books.remoteRecordingIDs.contains(id);
}

Recording RecordingsModel::recordingKeepingKnownOutline(Recording replacement) const
{
    if (replacement.liveOutline)
        return replacement;
    // Fills a gap only: an outline the replacement brings is never overwritten.
    if (const Recording *known = recording(replacement.id); known && known->liveOutline)
        replacement.liveOutline = known->liveOutline;
    return replacement;
}
