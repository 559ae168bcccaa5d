#pragma once

// A main window over fakes whose model can be signed in at the stand-in back end and driven
// through the phases of a live session, for the tests of the windows that show live
// captions (the live page, the floating captions window).

#include "workbench/WorkbenchWindowTestSupport.h"

#include "auth/AuthManagerTestSupport.h"
#include "auth/TokenResponse.h"
#include "shell/LiveSessionPhase.h"
#include "support/StandInBackend.h"
#include "workspace/ModelTestAccess.h"

#include <QJsonObject>

namespace LiveCaptionsTest {

inline TranscriptSegment segment(const QString &id, LanguageCode language, const QString &text, qint64 startMs,
                                 std::optional<LanguageCode> target = std::nullopt)
{
    TranscriptSegment made;
    made.id = id;
    made.language = language;
    made.text = text;
    made.startMs = startMs;
    made.endMs = startMs + 2400;
    made.isFinal = true;
    made.targetLanguage = target;
    return made;
}

class LiveCaptionsWindowTest : public WorkbenchWindowTest::WindowTest
{
protected:
    // Signs in with a token the stand-in back end accepts, as `identity` when given; the
    // model's requests go there.
    void signIn(const std::optional<AccountIdentity> &identity = std::nullopt)
    {
        using WorkbenchWindowTest::s;
        token = backend.acceptToken(s("user-1"), AuthTest::jwt(QJsonObject{{s("sub"), s("user-1")}}));
        SessionAPIClient client = model().account().apiClient();
        client.baseURL = backend.apiBaseURL();
        model().account().setAPIClient(client);
        session->auth().adoptTokenResponse(TokenResponse{token, s("refresh-1"), 3600, std::nullopt}, std::nullopt,
                                           identity);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().account().apiClient().accessToken == token; }, 10000));
        // The sign-in's workspace refresh ends with a note sync: its requests must not land
        // among the test's own.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const WorkbenchNotesState &notes = model().notes().state();
                return (notes.lastNoteSyncResult.get() || notes.noteSyncError.get()) && !notes.isSyncingNotes.get();
            },
            10000));
        settle();
    }

    void setPhase(LiveSessionPhase phase)
    {
        WorkbenchSessionState &live = ModelTestAccess::session(model().live());
        live.isRecording.set(phase != LiveSessionPhase::idle);
        live.isTranslationPaused.set(phase == LiveSessionPhase::paused);
        live.isReconnecting.set(phase == LiveSessionPhase::reconnecting);
        live.isFinishingRecording.set(phase == LiveSessionPhase::finishing);
        settle();
    }

    void setTranscript(std::vector<TranscriptSegment> segments)
    {
        ModelTestAccess::captions(model().live()).transcriptSegments.modify(
            [&](CaptionTranscript &transcript) { transcript.assign(std::move(segments)); });
        settle();
    }

    StandInBackend backend;
    QString token;
};

} // namespace LiveCaptionsTest
