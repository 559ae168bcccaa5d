#pragma once

// The model signed in against the stand-in back end, with a player that records the files
// it is handed: for the play requests, the audio download, the detail page's opening and
// the recording outlines.

#include "auth/AuthManagerTestSupport.h"
#include "recordings/AudioPlayerError.h"
#include "recordings/LocalRecordingStore.h"
#include "standin/StandInState.h"
#include "support/EventLoopWaits.h"
#include "support/RunCoro.h"
#include "support/StandInBackend.h"
#include "workbench/WorkbenchModelTestSupport.h"
#include "workspace/ModelTestAccess.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace PlaybackModelTest {

using namespace WorkbenchTest;

inline const QDateTime lectureDay(QDate(2026, 10, 5), QTime(9, 0), QTimeZone::utc());

// A finished lecture of "user-1" as the cloud listing reports it: no audio on this
// computer, no transcript, no outline.
inline Recording cloudLecture(const QString &id)
{
    Recording r;
    r.id = id;
    r.ownerId = s("user-1");
    r.createdAt = lectureDay;
    r.endedAt = lectureDay.addSecs(3600);
    r.durationMs = 3'600'000;
    r.title = s("Lecture ") + id;
    r.targetLanguages = {LanguageCode::mandarin};
    return r;
}

inline QByteArray exportPathOf(const QString &id)
{
    return "/api/v1/recordings/" + id.toUtf8() + "/export";
}

inline QByteArray outlinePathOf(const QString &id)
{
    return "/api/v1/recordings/" + id.toUtf8() + "/outline";
}

// The export's answer with the audio itself.
inline StandInAnswer exportedAudioAnswer(QByteArray body, std::optional<QByteArray> contentType)
{
    StandInAnswer answer = StandInAnswer::empty(200);
    if (contentType)
        answer.headers = {{"Content-Type", *contentType}};
    answer.body = std::move(body);
    return answer;
}

class PlaybackModelFixture : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        if (HasFatalFailure())
            return;
        token = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
        playback = std::make_unique<PlaybackController>([this](const QUrl &file) -> std::shared_ptr<AudioPlaying> {
            loadedFiles.append(file);
            if (playerCannotOpen)
                throw AudioPlayerError(AudioPlayerError::Kind::cannotDecode, s("no audio stream"));
            player = std::make_shared<FakeAudioPlayer>(3600);
            player->startsPlaying = playerStarts;
            return player;
        });
        buildModel(HTTPSession());
    }

    // The model on `session`, in place of the one there: a test that must see a time-out
    // gives it a short one.
    void buildModel(HTTPSession session)
    {
        model.reset();
        processPendingEvents();
        model = std::make_unique<WorkbenchModel>(backend.apiBaseURL(), std::nullopt, token, std::move(session),
                                                 *noteStore, anonymousOwnerID, playback.get(), *defaults, platform);
    }

    // The recordings as a cloud listing left them.
    void listInCloud(std::vector<Recording> recordings) const
    {
        for (const Recording &r : recordings)
            ModelTestAccess::bookkeeping(model->recordings()).remoteRecordingIDs.insert(r.id);
        ModelTestAccess::state(model->recordings()).recordings.set(std::move(recordings));
    }

    [[nodiscard]] int requestsTo(const QByteArray &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : backend.requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

    [[nodiscard]] bool nothingWaitsForAudio() const
    {
        return !model->recordings().state().pendingPlaybackRecordingID.get();
    }

    // Every audio download has ended and what it started has run.
    [[nodiscard]] ::testing::AssertionResult downloadsEnded() const
    {
        auto ended = waitUntil([this] { return ModelTestAccess::bookkeeping(model->recordings()).audioDownloads.isEmpty(); });
        settle();
        return ended;
    }

    [[nodiscard]] std::optional<QString> banner() const { return model->account().banner().bannerError.get(); }

    [[nodiscard]] const Recording *listedCopy(const QString &id) const
    {
        for (const Recording &r : model->recordings().state().recordings.get()) {
            if (r.id == id)
                return &r;
        }
        return nullptr;
    }

    StandInBackend backend;
    QString token;
    QList<QUrl> loadedFiles;
    bool playerCannotOpen = false;
    bool playerStarts = true;
};

} // namespace PlaybackModelTest
