// Links to a moment of a recording: from a note, or from the desktop (a second launch with
// the link). The recording's page comes up and the moment is scrolled to or played.
#include "shell/WorkbenchFlow.h"

#include "app/AppSession.h"
#include "captions/CaptionTimelinePair.h"
#include "recordings/PlaybackController.h"
#include "recordings/RecordingTimestampLinks.h"
#include "workbench/RecordingPlayability.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QSet>
#include <QUrl>

#include <span>

#include <type_traits>

// The result says whether the link was recognised, not whether a jump took place: a link put on
// wait returns true as well, and only one that does not parse returns false.
bool WorkbenchFlow::followRecordingLink(const QUrl &url)
{
    // The parser is given the percent-encoded form of the URL, here and for quick note links, so
    // both entry points read a link alike.
    const std::optional<RecordingTimestamp> moment = parseRecordingTimestampLink(url.toString(QUrl::FullyEncoded));
    if (!moment)
        return false;
    if (!model().recordings().recording(moment->recordingID)) {
        // Not listed yet (a link that came with the launch, before the library loaded):
        // the recordings area's next changes try again.
        m_waitingRecordingLink = std::pair(moment->recordingID, moment->ms);
        return true;
    }
    // This link wins over an older one still waiting; otherwise that recording, turning up later,
    // would pull the window away from the page opened now.
    m_waitingRecordingLink.reset();
    jumpToRecordingMoment(moment->recordingID, moment->ms);
    return true;
}

// May be called on every change of the library: it does nothing without a waiting link, and keeps
// the wait while the recording is still not listed.
void WorkbenchFlow::retryWaitingRecordingLink()
{
    if (!m_waitingRecordingLink || !model().recordings().recording(m_waitingRecordingLink->first))
        return;
    // The wait is emptied before the jump, so a call that comes back here while the page changes
    // finds nothing to follow twice. The id and moment are held in a local copy, which outlives
    // the reset.
    const auto [recordingID, ms] = *std::exchange(m_waitingRecordingLink, std::nullopt);
    jumpToRecordingMoment(recordingID, ms);
}

namespace {

// The rows a recording's page shows: its transcript paired for its output language.
std::vector<CaptionTimelinePair> recordingPageRows(WorkbenchModel &model, const Recording &recording)
{
    // The first target language decides: with two targets, rows are paired for the first one. The
    // output selected for capture serves only a recording that has no targets.
    const LanguageCode output = !recording.targetLanguages.empty() ? recording.targetLanguages.front()
                                                                    : model.live().capture().selectedOutput.get();
    return CaptionTimelinePair::pairs(recording.transcriptSegments, output);
}

} // namespace

// Unlike followRecordingLink, this neither changes the page nor waits for a recording that is not
// there; such a link still counts as handled.
bool WorkbenchFlow::followQuickNoteLink(const QUrl &url, const QString &recordingID, bool isLive)
{
    const std::optional<RecordingTimestamp> moment = parseRecordingTimestampLink(url.toString(QUrl::FullyEncoded));
    if (!moment)
        return false;
    // Another recording's moment is handled by doing nothing: the quick note belongs here.
    if (moment->recordingID != recordingID)
        return true;
    WorkbenchModel &m = model();
    const Recording *recording = m.recordings().knownRecording(recordingID);
    if (!recording)
        return true;
    const bool isLoaded = m.playback().recordingID() == recordingID;
    // Under the live page the live captions are the ones shown; else the recording's page.
    const std::vector<CaptionTimelinePair> pageRows
        = isLive ? std::vector<CaptionTimelinePair>() : recordingPageRows(m, *recording);
    // The span only borrows its rows, so the page's rows need the named vector above, which lives
    // until the action has been chosen.
    const std::span<const CaptionTimelinePair> rows
        = isLive ? std::span<const CaptionTimelinePair>(m.live().liveCaptionRows().rows()) : std::span(pageRows);
    // The empty set is for segment ids: a link carries just a moment, so the row is chosen by
    // time.
    const std::optional<RecordingLinkAction> action
        = targetPairID(moment->ms, {}, isLive, isLoaded, canPlayRecordingNow(m, *recording), rows);
    if (action)
        performRecordingLinkAction(*action, recordingID);
    return true;
}

void WorkbenchFlow::jumpToLiveOutlinePoint(const LiveOutlinePoint &point)
{
    WorkbenchModel &m = model();
    const std::optional<QString> recordingID = m.live().activeRecordingID();
    // The id is tested first, so that having no active recording never counts as loaded, even if
    // the player has none either.
    const bool isLoaded = recordingID && m.playback().recordingID() == recordingID;
    const QSet<QString> segmentIDs(point.segmentIds.cbegin(), point.segmentIds.cend());
    // Nothing plays while a session runs: the live captions scroll.
    const std::optional<RecordingLinkAction> action
        = targetPairID(point.startMs, segmentIDs, true, isLoaded, false, m.live().liveCaptionRows().rows());
    if (action)
        performRecordingLinkAction(*action, recordingID.value_or(QString()));
}

// Chapters go through followTargetID, which is also told whether playback is running and takes the
// chapter's single segment id instead of a set.
void WorkbenchFlow::jumpToChapter(const QString &recordingID, const RecordingChapter &chapter)
{
    WorkbenchModel &m = model();
    const Recording *recording = m.recordings().recording(recordingID);
    if (!recording)
        return;
    const std::vector<CaptionTimelinePair> rows = recordingPageRows(m, *recording);
    const bool isLoaded = m.playback().recordingID() == recordingID;
    const std::optional<RecordingLinkAction> action
        = followTargetID(chapter.startMs, chapter.segmentId, rows, isLoaded, m.playback().isPlaying(),
                         canPlayRecordingNow(m, *recording));
    if (action)
        performRecordingLinkAction(*action, recordingID);
}

// Takes the same decision as jumpToRecordingMoment but leaves the navigation alone, since the page
// is already showing.
void WorkbenchFlow::jumpToRecordingOutlinePoint(const QString &recordingID, const LiveOutlinePoint &point)
{
    WorkbenchModel &m = model();
    const Recording *recording = m.recordings().recording(recordingID);
    if (!recording)
        return;
    const std::vector<CaptionTimelinePair> rows = recordingPageRows(m, *recording);
    const QSet<QString> segmentIDs(point.segmentIds.cbegin(), point.segmentIds.cend());
    const bool isLive = m.live().activeRecordingID() == recordingID;
    const bool isLoaded = m.playback().recordingID() == recordingID;
    const std::optional<RecordingLinkAction> action
        = targetPairID(point.startMs, segmentIDs, isLive, isLoaded, canPlayRecordingNow(m, *recording), rows);
    if (action)
        performRecordingLinkAction(*action, recordingID);
}

void WorkbenchFlow::jumpToRecordingMoment(const QString &recordingID, qint64 ms)
{
    WorkbenchModel &m = model();
    const Recording *recording = m.recordings().recording(recordingID);
    if (!recording)
        return;

    // The recording's page, on top of whatever the window showed.
    const WorkbenchDetail page = WorkbenchDetail::recording(recordingID);
    WorkbenchNavigation navigation = m_navigation.navigation();
    // Navigation is left as it is only when the page is already on top and the search is blank. A
    // path of A then this page stays, so going back still leads to A; a path of A then B is
    // replaced by this page alone.
    if (navigation.path.isEmpty() || navigation.path.last() != page || !navigation.searchText.trimmed().isEmpty()) {
        navigation.searchText.clear();
        navigation.path = {page};
        m_navigation.setNavigation(std::move(navigation));
    }

    const std::vector<CaptionTimelinePair> rows = recordingPageRows(m, *recording);
    const bool isLive = m.live().activeRecordingID() == recordingID;
    const bool isLoaded = m.playback().recordingID() == recordingID;
    const std::optional<RecordingLinkAction> action
        = targetPairID(ms, {}, isLive, isLoaded, canPlayRecordingNow(m, *recording), rows);
    if (action)
        performRecordingLinkAction(*action, recordingID);
}

// The last branch takes whatever is neither a scroll nor a seek, so a new kind of action would be
// played unless it gets its own branch.
void WorkbenchFlow::performRecordingLinkAction(const RecordingLinkAction &action, const QString &recordingID)
{
    WorkbenchModel &m = model();
    std::visit(
        [&](const auto &step) {
            using Step = std::decay_t<decltype(step)>;
            if constexpr (std::is_same_v<Step, RecordingLinkAction::Scroll>) {
                setCaptionScrollRequest(CaptionScrollRequest::next(step.pairID, m_macCaptionScrollRequest));
            } else if constexpr (std::is_same_v<Step, RecordingLinkAction::Seek>) {
                // The seek goes to whatever the player has loaded and does not look at
                // recordingID; the caller's isLoaded value is what ties the two together.
                m.playback().seek(step.ms);
                setDetailFollowing(true);
            } else {
                setDetailFollowing(true);
                // The action holds only the moment, so the recording is looked up again by id; if
                // it is no longer listed, nothing plays, though following is already on.
                if (const Recording *recording = m.recordings().recording(recordingID))
                    m.recordings().playRecording(*recording, step.ms);
            }
        },
        action.action);
}
