// The automatic title of a recording that just ended: the service names it a little later,
// so the model asks every ten seconds, for two minutes at most, and writes the title into
// its lists and the recording's file.

#include "recordingsmodel/RecordingsModel.h"

#include "model/APIClientError.h"
#include "recordings/LocalRecordingStore.h"
#include "recordingsmodel/RecordingsHost.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/ErrorClassifiers.h"
#include "workspace/WorkbenchClock.h"
#include "workspace/WorkbenchLog.h"
#include "workspace/WorkbenchPlatform.h"
#include "workspace/WorkbenchTimings.h"

#include <QJsonObject>

#include <algorithm>
#include <array>

namespace {

// Requests at about 10, 20, … 120 s after the start.
constexpr int maximumTitleRequests = 12;

// The members of a metadata file that the title fields are written to.
constexpr std::array titleFieldKeys{QLatin1StringView("title"), QLatin1StringView("titleSource"),
                                    QLatin1StringView("category"), QLatin1StringView("keywords"),
                                    QLatin1StringView("titleStatus")};

} // namespace

void RecordingsModel::startTitlePolling(const QString &recordingID)
{
    if (m_workspace.isAnonymousWorkspace() || !m_workspace.hasAPICredentials())
        return;
    if (const auto running = m_books.recordingTitlePollTasks.constFind(recordingID);
        running != m_books.recordingTitlePollTasks.cend()) {
        running->cancel();
        m_books.recordingTitlePollTasks.erase(running);
    }
    const TaskHandle poll = TaskHandle::make();
    m_books.recordingTitlePollTasks.insert(recordingID, poll);
    (void)pollRecordingTitle(recordingID, poll, m_workspace.guard(this));
}

QCoro::Task<void> RecordingsModel::pollRecordingTitle(QString recordingID, TaskHandle poll, ResumeGuard guard)
{
    for (int request = 0; request < maximumTitleRequests; ++request) {
        const bool waited = co_await m_clock.sleep(
            poll, std::chrono::duration_cast<std::chrono::milliseconds>(m_timings.recordingTitlePollInterval));
        if (!guard.alive())
            co_return;
        if (!waited || poll.isCancelled() || !guard.current())
            break;

        const qint64 stamp = m_workspace.takeListingNumber();
        std::optional<RemoteRecording> answer;
        std::exception_ptr failure;
        try {
            const SessionAPIClient client = m_workspace.apiClient();
            answer = co_await client.fetchRecording(recordingID);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard.alive())
            co_return;
        if (failure) {
            // Gone from the service: no title will come. Anything else is tried again.
            if (isNotFoundError(failure))
                break;
            continue;
        }
        if (poll.isCancelled() || !guard.current())
            break;
        const qint64 newest = std::max(m_books.recordingTitleChangeByID.value(recordingID, 0),
                                       m_books.appliedActiveRecordingListing);
        // A rename or a listing after the request was sent knows better.
        if (newest < stamp) {
            m_books.recordingTitleChangeByID.insert(recordingID, stamp);
            applyRemoteRecordingTitle(answer->titleFields(), recordingID);
        }
        if (answer->titleStatus != RecordingTitleStatus::pending)
            break;
    }
    finishTitlePolling(recordingID, poll);
}

void RecordingsModel::finishTitlePolling(const QString &recordingID, const TaskHandle &poll)
{
    // A newer poll of the same recording keeps its entry.
    if (m_books.recordingTitlePollTasks.value(recordingID) == poll)
        m_books.recordingTitlePollTasks.remove(recordingID);
}

void RecordingsModel::applyRemoteRecordingTitle(const RecordingTitleFields &fields, const QString &recordingID)
{
    m_state.recordings.modify([&](std::vector<Recording> &recordings) {
        const auto found = std::ranges::find_if(recordings, [&](const Recording &r) { return r.id == recordingID; });
        if (found == recordings.end())
            return false;
        found->applyTitleFields(fields);
        return true;
    });
    if (m_state.detailRecordings.get().contains(recordingID)) {
        m_state.detailRecordings.modify(
            [&](QHash<QString, Recording> &detail) { detail[recordingID].applyTitleFields(fields); });
    }
    // The running session writes its own recording's file.
    if (m_host.activeRecordingID() == recordingID)
        return;
    // The file is patched, never written whole from a copy read here: whatever else it
    // holds stays as it is.
    const QJsonObject titled = [&fields] {
        Recording carrier;
        carrier.applyTitleFields(fields);
        return carrier.toJson();
    }();
    try {
        (void)LocalRecordingStore::patchMetadata(recordingID, [&titled](QJsonObject &metadata) {
            for (const QLatin1StringView key : titleFieldKeys) {
                if (const QJsonValue value = titled.value(key); !value.isUndefined())
                    metadata.insert(key, value);
                else
                    metadata.remove(key);
            }
        });
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "a recording's title could not be written to its file: %s", error.what());
    }
}
