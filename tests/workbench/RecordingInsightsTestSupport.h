#pragma once

// The model signed in as "user-1" against the stand-in back end, with the saved insights of
// that account's recordings seeded on the stand-in: for the tests of loading, polling,
// generating and asking.

#include "workbench/WorkbenchModelTestSupport.h"

#include "support/RunCoro.h"
#include "support/StandInBackend.h"

#include "standin/StandInState.h"

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>

namespace WorkbenchTest {

// A summary whose sections cite moments of the recording: two chapters.
inline RecordingInsightResult lectureSummary()
{
    RecordingInsightResult result;
    result.schema = s("voxtide.insight");
    result.version = 1;
    result.title = s("Thermodynamics");
    result.overview = s("Heat and work.");
    result.sections = {
        RecordingInsightSection{s("s1"), s("Entropy"), s("Why it rises."), {{s("seg-9"), 95'000}, {s("seg-4"), 40'000}}},
        RecordingInsightSection{s("s2"), s("Welcome"), s("The plan."), {{s("seg-1"), 2'000}}},
    };
    return result;
}

// An assistant turn of recording "r1" in its wire form.
inline QJsonObject turnJson(const QString &id, const QString &question)
{
    return QJsonObject{{s("id"), id},          {s("recordingId"), s("r1")}, {s("clientRequestId"), id},
                       {s("question"), question}, {s("answer"), s("An answer.")}, {s("references"), QJsonArray()},
                       {s("createdAt"), s("2025-03-01T09:30:00Z")}};
}

class RecordingInsightsTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        backend.acceptToken(s("user-1"), s("tok-1"));
    }

    WorkbenchModel &signedIn()
    {
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), s("user-1"), s("tok-1"), HTTPSession(),
                                                 *noteStore, anonymousOwnerID, playback.get(), *defaults, platform);
        return *model;
    }

    WorkbenchModel &signedOut()
    {
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, std::nullopt, HTTPSession(),
                                                 *noteStore, anonymousOwnerID, playback.get(), *defaults, platform);
        return *model;
    }

    // Gives "user-1"'s recording `id` a completed job with `summary` and two assistant turns.
    void seedCompletedJob(const QString &id, const RecordingInsightResult &summary) const
    {
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            StandInRecordingInsights &recording = state.insights.recording(s("user-1"), id);
            StandInInsightJob job;
            job.id = s("job-") + id;
            job.templateName = s("education");
            job.language = s("en");
            job.sourceHash = s("hash");
            job.createdAt = QDateTime::currentDateTimeUtc();
            job.age.start();
            job.document = summary.toJson();
            recording.job = job;
            recording.turns = {turnJson(s("t1"), s("What is entropy?")), turnJson(s("t2"), s("And heat?"))};
        });
    }

    // "user-1"'s recording `id` has no job; the service says `autoStatus` about it.
    void seedAutoStatus(const QString &id, std::optional<QString> autoStatus) const
    {
        backend.onServerThread([&](StandInServer &, StandInState &state) {
            state.insights.recording(s("user-1"), id).autoStatus = autoStatus;
        });
    }

    [[nodiscard]] int insightRequests(const char *path = nullptr) const
    {
        int count = 0;
        for (const RecordedRequest &request : backend.requests()) {
            const QByteArray target = request.path();
            if (path ? target == QByteArray(path)
                     : (target.endsWith("/insights") || target.endsWith("/ai-messages")))
                ++count;
        }
        return count;
    }

    [[nodiscard]] static StandInAnswer after(StandInAnswer answer, std::chrono::milliseconds delay)
    {
        answer.delay = delay;
        return answer;
    }

    void load(const QString &id) { runCoro(model->insights().loadRecordingInsights(id), std::chrono::seconds(20)); }

    StandInBackend backend;
};

} // namespace WorkbenchTest
