/*
 * Gives tests direct access to what the models keep private. Most functions return a reference to
 * a member, so a write takes effect in the model at once, without the model's own methods running
 * and without a signal from here. A few return a copy of a counter, set fields, or call a private
 * method so that the model's own logic runs. Nothing is stored here, and a returned reference is
 * valid only as long as the model it came from.
 */
#pragma once

#include "insights/InsightsModel.h"
#include "library/LibraryModel.h"
#include "live/LiveSessionModel.h"
#include "notes/NotesModel.h"
#include "recordingsmodel/RecordingsModel.h"
#include "workbench/WorkbenchModel.h"
#include "workspace/AccountWorkspace.h"

// What tests may do that only a model does otherwise: write the state it owns, to set up the
// situation a test starts from. Each model names this type its friend; nothing of the app
// uses it.
struct ModelTestAccess
{
    // The overloads of state() are told apart by the model passed in, so a test writes state(x)
    // for each model that has one.
    static WorkbenchAccountState &state(AccountWorkspace &workspace) { return workspace.m_state; }
    static WorkbenchBannerState &banner(AccountWorkspace &workspace) { return workspace.m_banner; }
    static WorkbenchInsightsState &state(InsightsModel &insights) { return insights.m_state; }
    static WorkbenchNotesState &state(NotesModel &notes) { return notes.m_state; }
    // The live table of tasks, not a copy: adding or removing an entry here changes what the model
    // itself finds under that key.
    static QHash<QString, TaskHandle> &noteSaveTasks(NotesModel &notes) { return notes.m_noteSaveTasks; }
    static TaskHandle &noteSyncTask(NotesModel &notes) { return notes.m_noteSyncTask; }
    // Returned by value, so a test can read it before and after a step and compare, but cannot
    // change it.
    static qint64 noteDraftGeneration(const NotesModel &notes) { return notes.m_noteDraftGeneration; }
    static WorkbenchLibraryState &state(LibraryModel &library) { return library.m_state; }
    static LibraryBookkeeping &bookkeeping(LibraryModel &library) { return library.m_books; }
    // The const overload serves checks that hold only a const model; the other one is needed to
    // write.
    static const LibraryBookkeeping &bookkeeping(const LibraryModel &library) { return library.m_books; }
    static WorkbenchRecordingsState &state(RecordingsModel &recordings) { return recordings.m_state; }
    static RecordingsBookkeeping &bookkeeping(RecordingsModel &recordings) { return recordings.m_books; }
    static const RecordingsBookkeeping &bookkeeping(const RecordingsModel &recordings) { return recordings.m_books; }
    static WorkbenchCaptureState &capture(LiveSessionModel &live) { return live.m_capture; }
    static WorkbenchSessionState &session(LiveSessionModel &live) { return live.m_session; }
    static LiveSessionBookkeeping &bookkeeping(LiveSessionModel &live) { return live.m_books; }
    static const LiveSessionBookkeeping &bookkeeping(const LiveSessionModel &live) { return live.m_books; }
    static LiveSessionLifecycle &lifecycle(LiveSessionModel &live) { return live.m_lifecycle; }
    // Puts the session in `stage` with `stopsWrappingUp` stops finishing behind it; the
    // count of starts stays.
    static void setLifecycle(LiveSessionModel &live, LiveSessionLifecycle::Stage stage, int stopsWrappingUp = 0)
    {
        // Both fields are written as given, with no check that the stage can follow the current
        // one. Leaving out the count resets it: a call with 2 followed by one without it leaves 0.
        live.m_lifecycle.m_stage = stage;
        live.m_lifecycle.m_stopsWrappingUp = stopsWrappingUp;
    }
    static WorkbenchClockState &clock(LiveSessionModel &live) { return live.m_clock; }
    static WorkbenchCaptionsState &captions(LiveSessionModel &live) { return live.m_captions; }
    static WorkbenchTimings &timings(WorkbenchModel &model) { return model.m_timings; }
    static TaskHandle &insightPollTask(InsightsModel &insights) { return insights.m_insightPollTask; }
    static QHash<QString, InsightsModel::RecordingOutlineCheck> &recordingOutlineChecks(InsightsModel &insights)
    {
        return insights.m_recordingOutlineChecks;
    }
    static void applyInsightJobUpdate(InsightsModel &insights, std::optional<RemoteRecordingInsightJob> job)
    {
        // Runs the model's own handling instead of writing state; std::nullopt passes on that
        // there is no job.
        insights.applyInsightJobUpdate(std::move(job));
    }
    [[nodiscard]] static QCoro::Task<void> requestRecordingOutline(InsightsModel &insights, QString recordingID)
    {
        // Not a coroutine itself: it passes on the model's task, which a test has to take in order
        // to wait for the end of the request.
        return insights.requestRecordingOutline(std::move(recordingID));
    }
    static qint64 insightLoadGeneration(const InsightsModel &insights) { return insights.m_insightLoadGeneration; }

    static void setAnonymousWorkspace(AccountWorkspace &workspace, bool anonymous)
    {
        // Changes the flag alone; state belonging to the former kind of workspace stays as it was.
        workspace.m_isAnonymousWorkspace = anonymous;
    }
};
