// Finding a recording by id, and whether its cloud data may be asked for.

#include "workbench/WorkbenchModel.h"

#include <algorithm>

// Finds recordings by id, first in the list, then in the detail cache, and for `knownRecording`
// also in the live session. Results are pointers into those containers, so they hold only until
// the container changes. Cloud questions depend on the workspace having API credentials, and a
// replacement recording uses the same lookup to keep an outline already known.
const Recording *WorkbenchModel::recording(const QString &id) const
{
    const std::vector<Recording> &listed = m_recordings.recordings.get();
    if (const auto found = std::find_if(listed.begin(), listed.end(), [&](const Recording &r) { return r.id == id; });
        found != listed.end()) {
        return &*found;
    }
    const QHash<QString, Recording> &detail = m_recordings.detailRecordings.get();
    if (const auto found = detail.constFind(id); found != detail.constEnd())
        return &*found;
    return nullptr;
}

const Recording *WorkbenchModel::knownRecording(const QString &id) const
{
    if (const Recording *found = recording(id))
        return found;
    // The live session's recording is known before the listing has it.
    if (m_session.activeRecording && m_session.activeRecording->id == id)
        return &*m_session.activeRecording;
    return nullptr;
}

bool WorkbenchModel::isLiveRecordingBusy() const
{
    // A stop that is still wrapping up counts as busy: with recording over and no active id, a
    // `stopsWrappingUp` of 1 still gives true.
    return m_session.isRecording.get() || m_session.activeRecordingID || m_session.isStopping
           || m_session.stopsWrappingUp > 0;
}

bool WorkbenchModel::canUseRecordingAI(const Recording &) const
{
    return m_workspace->hasAPICredentials();
}

bool WorkbenchModel::canUseRecordingAI(const QString &) const
{
    return m_workspace->hasAPICredentials();
}

bool WorkbenchModel::isCloudRecording(const QString &id) const
{
    return m_workspace->hasAPICredentials() && m_recordings.remoteRecordingIDs.contains(id);
}

Recording WorkbenchModel::recordingKeepingKnownOutline(Recording replacement) const
{
    // An outline that comes with the replacement wins; the known one only fills a gap.
    if (replacement.liveOutline)
        return replacement;
    if (const Recording *known = recording(replacement.id); known && known->liveOutline)
        replacement.liveOutline = known->liveOutline;
    return replacement;
}
