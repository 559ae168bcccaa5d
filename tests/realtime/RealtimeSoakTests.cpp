// Two minutes of audio streamed through twenty dropped connections: the stand-in must end
// up with every sample exactly once, in order.
//
// Sped up where the timings allow it: capture produces a 100 ms frame every 2 ms (fifty
// times real time), so the replay pace is raised to match (catchUpPaceDivisor, four in the
// service's default, is a setting); everything else, including the reconnect through the
// REST resume and a fresh ticket, runs as in the application.
#include "RealtimeStandInSupport.h"

#include <QPointer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace RealtimeTest;

constexpr int totalFrames = 1200; // two minutes of 100 ms frames
constexpr int drops = 20;
constexpr quint32 seed = 20250301;

struct Reconnection
{
    bool running = false;
    int attempts = 0;
    int failures = 0;
};

// What the workbench does after a loss: resume the session for a new ticket, reconnect
// resuming, wait for readiness. A failure leaves the loss in place for the next attempt.
QCoro::Task<void> reconnect(SessionAPIClient client, QString sessionId, QList<LanguageCode> targets,
                            QPointer<RealtimeSessionController> controller, Reconnection *state)
{
    ++state->attempts;
    try {
        const CreatedRealtimeSession resumed = co_await client.resumeSession(sessionId);
        if (!controller)
            co_return;
        controller->connect(RealtimeSessionConfiguration{sessionId, resumed.wsTicket, client.baseURL, targets,
                                                         client.accessToken, std::nullopt},
                            true);
        co_await controller->waitUntilReady(5'000'000'000);
    } catch (const std::exception &) {
        ++state->failures;
    }
    state->running = false;
}

TEST(RealtimeSoak, TwentyDropsLoseNoSampleAndRepeatNone)
{
    StandInHarness h;
    QRandomGenerator random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    h.controller.setCatchUpPaceDivisor(500);
    const CreatedRealtimeSession session = h.createSession({LanguageCode::french, LanguageCode::german});
    const QString sessionId = session.sessionId;

    int scheduledDrops = 0;
    const auto scheduleDrop = [&] {
        if (scheduledDrops == drops)
            return;
        ++scheduledDrops;
        const int after = int(random.bounded(5, 40));
        h.onEndpoint(
            [&](RealtimeEndpoint &, StandInState &state) { state.realtime.dropAfterFrames.insert(sessionId, after); });
    };
    // Each new connection gets its drop once it is ready.
    QObject::connect(&h.controller, &RealtimeSessionController::isConnectedChanged, &h.controller,
                     [&](bool connected) {
                         if (connected)
                             scheduleDrop();
                     });

    h.controller.connect(h.configuration(session), false);
    runCoro(h.controller.waitUntilReady(5'000'000'000));

    std::vector<QByteArray> sent;
    Reconnection reconnection;
    int reconnectIn = -1; // feeding ticks until the next reconnect starts
    QTimer capture;
    capture.setTimerType(Qt::PreciseTimer);
    QObject::connect(&capture, &QTimer::timeout, &h.controller, [&] {
        if (int(sent.size()) < totalFrames) {
            const qint64 sequence = qint64(sent.size());
            sent.push_back(speechFrame(sequence));
            h.controller.sendAudio(sequence, sequence * 100, sent.back());
        }
        // A loss is reconnected after a short, random wait, as the back-off would.
        if (h.controller.hasLostConnection() && !reconnection.running) {
            if (reconnectIn < 0)
                reconnectIn = int(random.bounded(0, 15));
            if (reconnectIn-- == 0) {
                reconnection.running = true;
                reconnect(h.client(), sessionId, session.acceptedTargetLanguages, &h.controller, &reconnection);
            }
        }
    });
    capture.start(2);

    const auto settled = [&] {
        return int(sent.size()) == totalFrames && h.controller.isConnected() && !h.controller.hasLostConnection()
               && h.controller.catchUp().empty() && !h.controller.isReplaying()
               && h.record(sessionId).frames >= totalFrames;
    };
    ASSERT_TRUE(waitUntil(settled, 45'000)) << "frames at the stand-in: " << h.record(sessionId).frames
                                            << ", still queued: " << h.controller.catchUp().size();
    capture.stop();
    runCoro(h.controller.stop());

    const RealtimeSessionRecord record = h.record(sessionId);
    int dropped = 0;
    for (const RealtimeConnectionRecord &connection : record.connections) {
        dropped += connection.droppedByTest ? 1 : 0;
        EXPECT_EQ(connection.sequenceBreaks, 0);
    }
    EXPECT_EQ(dropped, drops);
    EXPECT_EQ(record.connections.size(), size_t(drops + 1));
    EXPECT_EQ(reconnection.failures, 0);

    std::vector<quint32> expected(static_cast<size_t>(totalFrames));
    std::iota(expected.begin(), expected.end(), 0u);
    EXPECT_EQ(record.sequences, expected);
    EXPECT_EQ(record.sessionSequenceBreaks, 0);
    EXPECT_EQ(record.samples, qint64(totalFrames) * 2400);
    EXPECT_EQ(record.pcmDigest, digestOf(sent));
    EXPECT_TRUE(record.problems.isEmpty()) << record.problems.join(u'\n').toStdString();
    EXPECT_EQ(h.controller.droppedCatchUpMs(), 0);

    // The session view kept growing through it all and stayed in order.
    EXPECT_GT(h.controller.transcriptSegments().size(), 100u);
    EXPECT_TRUE(std::is_sorted(h.controller.transcriptSegments().begin(), h.controller.transcriptSegments().end(),
                               TranscriptSegmentList::ordersBefore));
}

} // namespace
