// The recordings that left the library and why, kept per owner in the user defaults; the
// helpers that take a recording out of the model's lists and its upload queue; the reset of
// the library bookkeeping at a change of workspace.

#include "recordingsmodel/RecordingsModel.h"

#include "insights/InsightsModel.h"
#include "library/LibraryModel.h"
#include "notestore/LocalNoteStore.h"
#include "recordings/LocalRecordingStore.h"
#include "recordings/PlaybackController.h"
#include "settings/UserDefaults.h"
#include "workspace/AccountWorkspace.h"
#include "workspace/WorkbenchLog.h"

#include <QStringList>

#include <algorithm>

namespace {

// Both prefixes are part of what is stored: if one changes, the entries already written under it
// are no longer found.
const QString dismissalsKeyPrefix = QStringLiteral("com.voxtide.recording-dismissals.");
const QString legacyDismissalsKeyPrefix = QStringLiteral("com.voxtide.dismissed-recordings.");

// The ids of the earlier list: a list of texts; anything else is no list.
std::optional<QStringList> storedDismissedIDs(const QVariant &stored)
{
    // Nothing stored gives no list, which differs from a stored empty list: the latter still goes
    // through the takeover in loadRecordingDismissals and has its key removed.
    if (!stored.isValid())
        return std::nullopt;
    const int type = stored.typeId();
    if (type != QMetaType::QStringList && type != QMetaType::QVariantList)
        return std::nullopt;
    QStringList ids;
    // Entries that are not texts are passed over, so a list of one text and one number yields one
    // id.
    for (const QVariant &entry : stored.toList()) {
        if (entry.typeId() == QMetaType::QString)
            ids.append(entry.toString());
    }
    return ids;
}

} // namespace

QString RecordingsModel::recordingDismissalsKey() const
{
    // The key follows the current user, or the anonymous owner when nobody is signed in. Loading
    // and persisting must therefore happen under the same owner, or one owner's map would be
    // written under another's key.
    return dismissalsKeyPrefix + m_workspace.currentUserID().value_or(m_workspace.anonymousOwnerId());
}

QString RecordingsModel::legacyDismissedRecordingsKey() const
{
    return legacyDismissalsKeyPrefix + m_workspace.currentUserID().value_or(m_workspace.anonymousOwnerId());
}

void RecordingsModel::loadRecordingDismissals()
{
    UserDefaults &defaults = m_defaults;
    const QString key = recordingDismissalsKey();

    QHash<QString, RecordingDismissal> loaded;
    if (const QVariant stored = defaults.object(key); stored.typeId() == QMetaType::QByteArray) {
        qsizetype skipped = 0;
        loaded = RecordingDismissal::decodeMap(stored.toByteArray(), &skipped);
        if (skipped > 0)
            qCWarning(workbenchLog, "%lld stored recording dismissals could not be read and were left out",
                      static_cast<long long>(skipped));
    } else if (stored.isValid()) {
        qCWarning(workbenchLog) << "the stored recording dismissals are not data; none are taken";
    }

    const QString legacyKey = legacyDismissedRecordingsKey();
    const std::optional<QStringList> legacyIDs = storedDismissedIDs(defaults.object(legacyKey));
    // With no earlier list there is nothing to take over, so the loaded map is published without
    // being written back.
    if (!legacyIDs) {
        m_state.recordingDismissals.set(std::move(loaded));
        return;
    }
    // An id already in the loaded map keeps its recorded reason; only unknown ids enter as legacy.
    for (const QString &id : *legacyIDs) {
        if (!loaded.contains(id))
            loaded.insert(id, RecordingDismissal{RecordingDismissal::Reason::legacy, false});
    }
    m_state.recordingDismissals.set(std::move(loaded));
    // Written before the earlier list is removed, so the ids are not dropped from their old place
    // first. Running the takeover again would do no harm, as ids already present are skipped.
    persistRecordingDismissals();
    defaults.remove(legacyKey);
}

void RecordingsModel::persistRecordingDismissals()
{
    // The whole map is written from the state, so the state must be changed before this is called.
    m_defaults.set(recordingDismissalsKey(),
                                  RecordingDismissal::encodeMap(m_state.recordingDismissals.get()));
}

bool RecordingsModel::isRecordingDismissed(const QString &id) const
{
    return m_state.recordingDismissals.get().contains(id);
}

bool RecordingsModel::isRecordingKeptOrCloudTrashed(const QString &id) const
{
    const QHash<QString, RecordingDismissal> &dismissals = m_state.recordingDismissals.get();
    const auto found = dismissals.constFind(id);
    // A recording with no dismissal counts as kept. Of the dismissed ones only cloudTrashed gives
    // true; deviceOnly, legacy and cloudDeleted give false.
    return found == dismissals.constEnd() || found->reason == RecordingDismissal::Reason::cloudTrashed;
}

QCoro::Task<void> RecordingsModel::showHiddenRecordings()
{
    using Reason = RecordingDismissal::Reason;
    // Changes are made on a copy and published once, after all ids have been handled.
    QHash<QString, RecordingDismissal> dismissals = m_state.recordingDismissals.get();
    QSet<QString> shownAgain;
    for (const QString &id : sortedDismissalIDs(dismissals)) {
        const RecordingDismissal &dismissal = dismissals[id];
        // A recording deleted in the cloud, or trashed there and already seen in the trash, stays
        // dismissed.
        const bool hiddenHereOnly = dismissal.reason == Reason::deviceOnly || dismissal.reason == Reason::legacy
                                    || (dismissal.reason == Reason::cloudTrashed && !dismissal.seenInTrash);
        if (hiddenHereOnly)
            shownAgain.insert(id);
    }
    if (shownAgain.isEmpty())
        co_return;

    for (const QString &id : std::as_const(shownAgain)) {
        // The reason has to be read before the entry is removed. Only a cloudTrashed recording has
        // its local trash state cleared.
        if (dismissals[id].reason == Reason::cloudTrashed)
            clearLocalRecordingTrashState(id);
        dismissals.remove(id);
    }
    // State, trash list and user defaults are all brought up to date before the refresh suspends,
    // so the refresh starts with these recordings no longer dismissed.
    m_state.recordingDismissals.set(std::move(dismissals));
    m_library.removeFromTrashedRecordings(shownAgain);
    persistRecordingDismissals();
    co_await m_workspace.refreshWorkspace();
}

QCoro::Task<void> RecordingsModel::removeLocalRecordingCopy(QString recordingID)
{
    // The dismissal is stored before the file is touched, so the recording stays dismissed even if
    // the deletion below fails.
    dismissRecording(recordingID, RecordingDismissal::Reason::cloudDeleted);
    m_library.removeFromTrashedRecordings({recordingID});

    // The service holds no copy any more, so this computer's is the last one: left on
    // disk it would be hidden by the dismissal for good and never come back.
    if (m_playback.recordingID() == recordingID)
        m_playback.stop();
    // A failed deletion is only logged; the recording must still leave the lists.
    try {
        LocalRecordingStore::deleteRecording(recordingID);
    } catch (const std::exception &error) {
        qCWarning(workbenchLog, "the local copy of a recording the service no longer holds was not deleted: %s",
                  error.what());
    }

    co_await removeRecordingFromLists(std::move(recordingID));
}

void RecordingsModel::clearLocalRecordingTrashState(const QString &recordingID)
{
    LocalRecordingStore::clearTrashState(recordingID);
}

QCoro::Task<void> RecordingsModel::removeRecordingFromLists(QString id)
{
    // The result tells whether an entry was really erased; the detail map below answers in the
    // same way.
    m_state.recordings.modify([&](std::vector<Recording> &listed) {
        return std::erase_if(listed, [&](const Recording &r) { return r.id == id; }) > 0;
    });
    m_state.detailRecordings.modify([&](QHash<QString, Recording> &detail) { return detail.remove(id); });
    if (m_books.lastOpenedDetailRecordingID == id)
        m_books.lastOpenedDetailRecordingID.reset();
    m_books.remoteRecordingIDs.remove(id);

    // The selection and its insights need replacing only if the removed recording was the selected
    // one.
    if (m_state.selectedRecordingID.get() != id)
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    co_await selectRememberedOrNewest(std::nullopt);
    if (!guard.alive())
        co_return;
    // The selection is read again after the suspension. If no recording is selected, the insights
    // are loaded for an empty id.
    co_await m_insights.loadRecordingInsights(m_state.selectedRecordingID.get().value_or(QString()));
}

QCoro::Task<void> RecordingsModel::skipPendingUpload(QString recordingID)
{
    // Uploads are deleted per owner, so without a signed-in user there is nothing to do.
    const std::optional<QString> owner = m_workspace.currentUserID();
    if (!owner)
        co_return;
    const ResumeGuard guard = m_workspace.guard(this);
    bool failed = false;
    try {
        co_await m_noteStore.deleteAudioUploads(std::move(recordingID), *owner);
    } catch (...) {
        // The error goes no further than this method: the caller carries on, and the user gets a
        // banner if the model is still alive.
        failed = true;
    }
    if (failed && guard.alive())
        m_workspace.bannerSink().report(QStringLiteral("Recording deleted; its pending upload will be skipped"));
}

bool RecordingsModel::isAccountRecording(const Recording &recording) const
{
    // A synced transcript or a title status is proof enough, even without an owner. With neither
    // of them and no owner, the result is false.
    if (recording.transcriptSyncedAt || recording.titleStatus)
        return true;
    // An owner that the signed-out workspace would not own is an account.
    return recording.ownerId && !recording.isOwned(std::nullopt, m_workspace.anonymousOwnerId());
}

bool RecordingsModel::hasRecordingsRemovedFromThisMac() const
{
    const QHash<QString, RecordingDismissal> &dismissals = m_state.recordingDismissals.get();
    // True exactly when showHiddenRecordings would find something to bring back, so its condition
    // and this switch must change together. An empty map gives false.
    return std::any_of(dismissals.cbegin(), dismissals.cend(), [](const RecordingDismissal &dismissal) {
        switch (dismissal.reason) {
        case RecordingDismissal::Reason::cloudTrashed:
            return !dismissal.seenInTrash;
        case RecordingDismissal::Reason::deviceOnly:
        case RecordingDismissal::Reason::legacy:
            return true;
        case RecordingDismissal::Reason::cloudDeleted:
            return false;
        }
        // Reached only by a value outside the listed reasons.
        return false;
    });
}

void RecordingsModel::dismissRecording(const QString &id, RecordingDismissal::Reason reason)
{
    m_state.recordingDismissals.modify([&](QHash<QString, RecordingDismissal> &dismissals) {
        // An earlier dismissal of the same id is replaced, not kept: deviceOnly followed by
        // cloudDeleted leaves cloudDeleted.
        dismissals.insert(id, RecordingDismissal{reason, false});
        return true;
    });
    persistRecordingDismissals();
}

