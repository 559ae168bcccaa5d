#pragma once

#include "model/LanguageCode.h"
#include "model/LiveOutline.h"
#include "model/LiveTranslationSummary.h"
#include "model/RealtimeEvent.h"
#include "model/TranscriptSegment.h"
#include "realtime/RealtimeConnectionState.h"
#include "realtime/RealtimeSessionConfiguration.h"
#include "realtime/RealtimeSocket.h"
#include "realtime/RealtimeWaiter.h"
#include "realtime/TranscriptSegmentList.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

// The client of the translation service's realtime websocket for one live session at a
// time, reused for the next. Audio goes up as binary frames, server events come back and
// become transcripts, translations, a summary and an outline; while the connection is lost,
// audio and pause/resume messages wait in a catch-up queue (at most ten minutes of audio)
// and are replayed, in order and faster than real time, once the service is ready again.
//
// Thread and lifetime: main thread only. One object lives as long as the workbench; its
// published values announce every change through the signals below. Socket events, audio
// and timers drive a small state machine; only waitUntilReady() and stop() suspend a caller.
// Destroying the controller resumes those callers with RealtimeWaitCancelled.
//
// Heartbeat: a ping goes out every heartbeatInterval and must be answered before the next
// one is due. A peer behind a half-open connection takes audio without a word, so a missed
// pong is a lost connection, and whatever left since the last answered ping goes back into
// the catch-up queue: only a pong proves that the service has read it.
//
// Time: every wait is configurable so that tests run fast. The defaults are the service's:
// a ping every 20 s (heartbeatInterval), 45 s for the close handshake
// (closeTimeoutNanoseconds), replay at four times real time (catchUpPaceDivisor); the ready
// wait is the caller's argument (the workbench passes 20 s). "Now" comes from the clock
// given at construction (UTC wall time by default).
class RealtimeSessionController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RealtimeSessionController)

public:
    using Clock = std::function<QDateTime()>;

    // One queued outgoing message.
    struct PendingMessage
    {
        qint64 id = 0;                   // from nextPendingID; unique for the controller's life
        RealtimeSocketMessage message;   // an encoded audio frame, or a JSON control message
        std::optional<qint64> sequence;  // the frame's sequence; absent for control messages
        double durationMs = 0;           // audio in the message; 0 for control messages

        friend bool operator==(const PendingMessage &, const PendingMessage &) = default;
    };

    static constexpr double catchUpCapMs = 600000;  // ten minutes of audio
    static constexpr double pcmBytesPerMs = 48;     // 24000 samples/s, 2 bytes each
    static constexpr quint64 defaultCloseTimeoutNanoseconds = 45'000'000'000;
    static constexpr std::chrono::milliseconds defaultHeartbeatInterval{20'000};
    static constexpr double defaultCatchUpPaceDivisor = 4.0;
    static constexpr quint16 goingAwayCloseCode = 1001;
    static constexpr quint16 normalCloseCode = 1000;

    // Without a factory, each connection is a RealtimeWebSocket.
    explicit RealtimeSessionController(RealtimeSocketFactory socketFactory = {}, Clock clock = {},
                                       QObject *parent = nullptr);
    ~RealtimeSessionController() override;

    // --- published state ------------------------------------------------------
    [[nodiscard]] bool isConnected() const { return m_isConnected; }
    [[nodiscard]] const RealtimeConnectionState &connectionState() const { return m_connectionState; }
    [[nodiscard]] bool isStopping() const { return m_isStopping; }
    [[nodiscard]] const std::optional<QString> &lastError() const { return m_lastError; }
    [[nodiscard]] const std::optional<QString> &lastErrorCode() const { return m_lastErrorCode; }
    [[nodiscard]] const std::optional<TranscriptSegment> &sourceTranscript() const { return m_sourceTranscript; }
    [[nodiscard]] const std::map<LanguageCode, TranscriptSegment> &translations() const { return m_translations; }
    [[nodiscard]] const std::vector<TranscriptSegment> &transcriptSegments() const { return m_segments.segments(); }
    [[nodiscard]] const std::optional<LiveTranslationSummary> &liveSummary() const { return m_liveSummary; }
    [[nodiscard]] const std::optional<LiveOutline> &liveOutline() const { return m_liveOutline; }
    [[nodiscard]] const std::optional<QString> &glossarySnapshotVersion() const { return m_glossarySnapshotVersion; }
    [[nodiscard]] std::optional<qint64> glossarySelectedTermCount() const { return m_glossarySelectedTermCount; }
    [[nodiscard]] std::optional<LanguageCode> selectedTargetLanguage() const { return m_selectedTargetLanguage; }
    // 401 or 423 when the service refused the websocket upgrade for the account.
    [[nodiscard]] std::optional<int> accountRefusalStatus() const { return m_accountRefusalStatus; }
    [[nodiscard]] const std::map<LanguageCode, QString> &targetErrors() const { return m_targetErrors; }

    // --- catch-up queue -------------------------------------------------------
    [[nodiscard]] const std::deque<PendingMessage> &catchUp() const { return m_catchUp; }
    [[nodiscard]] double catchUpAudioMs() const { return m_catchUpAudioMs; }
    [[nodiscard]] qint64 nextPendingID() const { return m_nextPendingID; }
    [[nodiscard]] double droppedCatchUpMs() const { return m_droppedCatchUpMs; }
    [[nodiscard]] bool isReplaying() const { return m_replay.has_value(); }
    // Audio that left on the current socket and that no answered ping has confirmed yet.
    [[nodiscard]] double unconfirmedAudioMs() const { return m_unconfirmedAudioMs; }

    // --- connection -----------------------------------------------------------
    [[nodiscard]] const std::optional<QDateTime> &lostSince() const { return m_lostSince; }
    [[nodiscard]] bool hasLostConnection() const { return m_lostSince.has_value(); }
    [[nodiscard]] const std::optional<QDateTime> &lastHeardAt() const { return m_lastHeardAt; }

    // --- timing ---------------------------------------------------------------
    [[nodiscard]] quint64 closeTimeoutNanoseconds() const { return m_closeTimeoutNanoseconds; }
    void setCloseTimeoutNanoseconds(quint64 nanoseconds) { m_closeTimeoutNanoseconds = nanoseconds; }
    [[nodiscard]] double catchUpPaceDivisor() const { return m_catchUpPaceDivisor; }
    // Values at or below 0 are ignored.
    void setCatchUpPaceDivisor(double divisor);
    [[nodiscard]] std::chrono::milliseconds heartbeatInterval() const { return m_heartbeatInterval; }
    // Also each ping's time for its pong; 0 sends no pings. Applies from the next connect.
    void setHeartbeatInterval(std::chrono::milliseconds interval) { m_heartbeatInterval = interval; }

    // --- operations -----------------------------------------------------------

    // Opens a new socket for the session, abandoning any previous one (close code 1001),
    // and sends the start message. `resuming` (a reconnect after a loss) keeps transcripts,
    // summary, outline, the catch-up queue and the moment of the loss; otherwise they start
    // empty. A configuration that must not be connected (see
    // RealtimeSessionConfiguration::connectionProblem) opens nothing: the state becomes
    // ended with the reason as lastError, and waitUntilReady() fails with it.
    void connect(RealtimeSessionConfiguration configuration, bool resuming);

    // Returns once the service has said "session.ready" (at once when it already has).
    // Throws RealtimeSessionError (notReady after the timeout, failed for a "session.error"
    // first or a refused configuration), RealtimeSocketError when the socket fails first,
    // or RealtimeWaitCancelled when a connect or stop intervenes. One wait at a time: a
    // second one cancels the first.
    [[nodiscard]] QCoro::Task<void> waitUntilReady(quint64 timeoutNanoseconds);

    // Selects a target language; sent at once when a socket exists, never queued.
    void selectTargetLanguage(LanguageCode language);

    // Ends the session and returns when the socket is closed: on a healthy socket after the
    // close handshake ("session.ended", the socket failing, or closeTimeoutNanoseconds);
    // while the connection is lost, at once. Queued audio is then not sent. Every stop on a
    // healthy socket sends its own close message and waits on its own timer; one whose
    // connection a connect replaced meanwhile returns without touching the new one.
    // isStopping stays set while any stop waits.
    [[nodiscard]] QCoro::Task<void> stop();

    // Outgoing audio and control messages: sent directly while the session is ready and
    // nothing is queued, queued while the connection is lost or the queue is draining,
    // dropped otherwise (before the first "session.ready" audio is dropped, while control
    // messages go out as soon as a socket exists).
    void pause();
    void resume();
    void sendAudio(qint64 sequence, qint64 presentationTimeMs, const QByteArray &pcm);
    void sendControl(const QString &type);
    void enqueueCatchUp(RealtimeSocketMessage message, std::optional<qint64> sequence, double durationMs);

    // One server event. Never throws; unknown types and events without the fields their
    // type needs change nothing.
    void handle(const RealtimeEvent &event);

    // Merges the segment into transcriptSegments; the segment as stored, or nothing for a
    // new segment with blank text.
    std::optional<TranscriptSegment> upsertTranscriptSegment(const TranscriptSegment &segment);

Q_SIGNALS:
    void isConnectedChanged(bool connected);
    void connectionStateChanged(const RealtimeConnectionState &state);
    void isStoppingChanged(bool stopping);
    void lastErrorChanged(const std::optional<QString> &error);
    void sourceTranscriptChanged();
    void translationsChanged(LanguageCode language);
    void translationsCleared();
    void transcriptSegmentsChanged(const TranscriptSegmentsChange &change);
    void liveSummaryChanged();
    void liveOutlineChanged();
    void glossaryChanged();
    void accountRefusalStatusChanged(std::optional<int> status);

private:
    // What an unfinished send on the current socket was for.
    struct OutstandingSend
    {
        enum class Kind {
            control,     // start, select_target: a failure only shows
            catchUpable, // audio, pause, resume: a failure puts the message back in line
            close,       // a failure ends the close wait
        };
        Kind kind = Kind::control;
        PendingMessage message; // for catchUpable; id unused
        quint64 ordinal = 0;    // for catchUpable: its place among everything sent
    };

    // A catch-up-able message that was handed to a socket, with its place among everything
    // the controller sent (ordinals only grow), so that the sends of one socket that come
    // back in line can be put in their order.
    struct SentMessage
    {
        quint64 ordinal = 0;
        PendingMessage message; // id unused until it is queued again
    };

    // A ping waiting for its pong, and the last ordinal sent before it: its pong confirms
    // everything up to there.
    struct PendingPing
    {
        RealtimeSocket::MessageId id = 0;
        quint64 confirmsUpTo = 0;
    };

    // The replay in progress: the socket it serves and the message in flight or the pause
    // after it.
    struct ReplayRun
    {
        RealtimeSocket *socket = nullptr;
        std::optional<RealtimeSocket::MessageId> inFlight;
        qint64 headId = 0;
        double headDurationMs = 0;
        quint64 headOrdinal = 0;
    };

    // A caller of stop() waiting for the close handshake of the socket it closed.
    struct CloseWait
    {
        RealtimeWaiter waiter;
        quint64 connection = 0;    // the connect generation of that socket
        QTimer *timeout = nullptr; // its own limit; a child of the controller
    };

    [[nodiscard]] QDateTime now() const;

    // Connection (RealtimeSessionController.cpp).
    void attachSocket(RealtimeSocket *socket);
    void abandonSocket(quint16 closeCode);
    void onTextMessage(RealtimeSocket *socket, const QByteArray &utf8);
    void onSendFinished(RealtimeSocket *socket, RealtimeSocket::MessageId id, const std::optional<QString> &error);
    void onPingFinished(RealtimeSocket *socket, RealtimeSocket::MessageId id, const std::optional<QString> &error);
    void onSocketFailed(RealtimeSocket *socket, const RealtimeSocketFailure &failure);
    void sendHeartbeat();
    void onPongMissed();
    RealtimeSocket::MessageId sendText(const QJsonObject &message, OutstandingSend::Kind kind);
    void finishReadyWait(std::exception_ptr error);
    // One stop's close handshake: the close message on the current socket, and its timer.
    void startCloseWait(const RealtimeWaiter &waiter);
    // Every stop waiting on the socket of that connect generation.
    void finishCloseWaits(quint64 connection);
    void finishCloseWait(const RealtimeWaiter &waiter);
    void releaseCloseWait(const CloseWait &wait);
    void markEnded();

    // Published setters: each announces a change.
    void setIsConnected(bool connected);
    void setConnectionState(const RealtimeConnectionState &state);
    void setIsStopping(bool stopping);
    void setLastError(const std::optional<QString> &error);
    void setAccountRefusalStatus(std::optional<int> status);
    void clearSessionView();

    // Events (RealtimeSessionControllerEvents.cpp).
    void dispatch(const RealtimeEvent &event);
    void handleReady(const RealtimeEvent &event);
    void handleSourceTranscript(const RealtimeEvent &event);
    void handleTranslation(const RealtimeEvent &event);
    void handleEnhancedCaption(const RealtimeEvent &event);
    void handleSummary(const RealtimeEvent &event);
    void handleOutline(const RealtimeEvent &event);
    void handleTargetUnavailable(const RealtimeEvent &event);
    void handleTargetStarted(const RealtimeEvent &event);
    void handleSessionError(const RealtimeEvent &event);
    void handleSessionEnded();

    // Audio and the catch-up queue (RealtimeSessionControllerAudio.cpp).
    [[nodiscard]] bool isInQueueMode() const;
    void enqueueAudio(RealtimeSocketMessage frame, std::optional<qint64> sequence, double durationMs);
    // Sends an audio, pause or resume message on the current socket now.
    void sendCatchUpable(RealtimeSocketMessage message, std::optional<qint64> sequence, double durationMs);
    // A catch-up-able message left: kept until a pong confirms it.
    void keepUnconfirmed(SentMessage sent);
    // Everything up to the ping's mark has been read by the service.
    void confirmSends(RealtimeSocket::MessageId pingId);
    // After a missed pong, what left unconfirmed joins the failed sends, in send order.
    void takeBackUnconfirmed();
    void forgetUnconfirmed();
    // Puts sends that failed on a socket back at the head of the queue, in their order.
    void requeueFailedSends();
    void startReplay();
    void cancelReplay();
    void replayNext();
    void onReplaySendFinished(const std::optional<QString> &error);

    RealtimeSocketFactory m_socketFactory;
    Clock m_clock;

    // Published.
    bool m_isConnected = false;
    RealtimeConnectionState m_connectionState = RealtimeConnectionState::idle();
    bool m_isStopping = false;
    std::optional<QString> m_lastError;
    std::optional<QString> m_lastErrorCode;
    std::optional<TranscriptSegment> m_sourceTranscript;
    std::map<LanguageCode, TranscriptSegment> m_translations;
    TranscriptSegmentList m_segments;
    std::optional<LiveTranslationSummary> m_liveSummary;
    std::optional<LiveOutline> m_liveOutline;
    std::optional<QString> m_glossarySnapshotVersion;
    std::optional<qint64> m_glossarySelectedTermCount;
    std::optional<LanguageCode> m_selectedTargetLanguage;
    std::optional<int> m_accountRefusalStatus;

    // Timing.
    quint64 m_closeTimeoutNanoseconds = defaultCloseTimeoutNanoseconds;
    double m_catchUpPaceDivisor = defaultCatchUpPaceDivisor;
    std::chrono::milliseconds m_heartbeatInterval = defaultHeartbeatInterval;

    // Catch-up queue.
    std::deque<PendingMessage> m_catchUp;
    double m_catchUpAudioMs = 0;
    qint64 m_nextPendingID = 0;
    double m_droppedCatchUpMs = 0;
    std::optional<ReplayRun> m_replay;
    QTimer m_replayPause;
    // Sends of the current socket that failed, oldest first, waiting for the socket's end.
    std::deque<SentMessage> m_failedSends;
    // Sends of the current socket that went out since the last answered ping, oldest first,
    // at most catchUpCapMs of audio; kept only while pings can confirm them.
    std::deque<SentMessage> m_unconfirmed;
    double m_unconfirmedAudioMs = 0;
    bool m_keepsUnconfirmed = false;
    quint64 m_sendOrdinal = 0;      // of the last catch-up-able message handed to a socket
    quint64 m_confirmedOrdinal = 0; // everything up to here was confirmed by a pong

    // Connection.
    std::optional<QDateTime> m_lostSince;
    std::optional<QDateTime> m_lastHeardAt;
    RealtimeSocket *m_socket = nullptr; // a child of the controller
    std::unordered_map<RealtimeSocket::MessageId, OutstandingSend> m_outstanding;
    bool m_intentionallyClosed = false;
    std::vector<CloseWait> m_closeWaits; // oldest first
    std::optional<RealtimeWaiter> m_readyWaiter;
    QTimer m_readyTimeout;
    QTimer m_heartbeat;
    std::deque<PendingPing> m_pendingPings; // of the current socket, oldest first
    bool m_pongMissed = false;              // the current socket is being given up for it
    std::map<LanguageCode, QString> m_targetErrors;
    std::optional<QString> m_refusedConfiguration; // why the last connect opened nothing
    quint64 m_connectGeneration = 0;
};
