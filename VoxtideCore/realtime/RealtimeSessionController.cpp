/*
 * Drives the websocket of one live session at a time, from opening it through its failure, a
 * reconnect or an orderly stop. connect() replaces the current socket, and the handlers wired in
 * attachSocket() turn that socket's reports into state changes, each ignoring a socket that is no
 * longer m_socket. Messages that can be replayed move from m_outstanding to the unconfirmed list
 * when their send succeeds, or to m_failedSends when it fails; a lost connection puts both back in
 * the catch-up queue. Coroutines suspended in waitUntilReady() and stop() are resumed through
 * waiters, and m_connectGeneration tells a resumed stop whether its connection is still the
 * current one.
 */
#include "realtime/RealtimeSessionController.h"

#include "realtime/RealtimeSessionError.h"
#include "realtime/RealtimeWebSocket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(realtimeLog, "com.voxtide.realtime")

namespace {

int timerMilliseconds(quint64 nanoseconds)
{
    // Rounds up, so a limit is never shortened by the conversion: 1,500,000 ns gives 2 ms and 1 ns
    // gives 1 ms, while 0 stays 0.
    const quint64 ms = (nanoseconds + 999'999) / 1'000'000;
    // QTimer takes an int, so anything longer is capped at about 24.8 days rather than wrapping to
    // a negative interval.
    return int(std::min<quint64>(ms, quint64(std::numeric_limits<int>::max())));
}

std::exception_ptr cancellation()
{
    return std::make_exception_ptr(RealtimeWaitCancelled());
}

} // namespace

RealtimeSessionController::RealtimeSessionController(RealtimeSocketFactory socketFactory, Clock clock,
                                                     QObject *parent)
    : QObject(parent)
    , m_socketFactory(std::move(socketFactory))
    , m_clock(std::move(clock))
{
    if (!m_socketFactory)
        m_socketFactory = [] { return std::make_unique<RealtimeWebSocket>(); };

    // Coarse timers may fire up to 5% early; the ready and close limits (startCloseWait) are
    // promises to the caller.
    m_readyTimeout.setSingleShot(true);
    m_readyTimeout.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_readyTimeout, &QTimer::timeout, this,
                     [this] { finishReadyWait(std::make_exception_ptr(RealtimeSessionError::notReady())); });
    // Not single-shot, unlike the other timers here: it keeps ticking until something stops it.
    QObject::connect(&m_heartbeat, &QTimer::timeout, this, [this] { sendHeartbeat(); });
    m_replayPause.setSingleShot(true);
    m_replayPause.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_replayPause, &QTimer::timeout, this, [this] { replayNext(); });
}

RealtimeSessionController::~RealtimeSessionController()
{
    // Suspended callers must not wait forever for a controller that is gone.
    if (m_readyWaiter)
        std::exchange(m_readyWaiter, std::nullopt)->finish(cancellation());
    // The list is emptied before the first waiter is finished, so the loop runs over its own copy
    // whatever a resumed caller does.
    for (const CloseWait &wait : std::exchange(m_closeWaits, {}))
        wait.waiter.finish(cancellation());
    if (m_socket) {
        // Disconnecting first keeps signals caused by cancel() from reaching a controller that is
        // half destroyed. The socket itself is a child and is deleted by the QObject base.
        m_socket->disconnect(this);
        m_socket->cancel(goingAwayCloseCode);
    }
}

QDateTime RealtimeSessionController::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void RealtimeSessionController::setCatchUpPaceDivisor(double divisor)
{
    // The comparison is also false for NaN, so the stored divisor stays above zero.
    if (divisor > 0)
        m_catchUpPaceDivisor = divisor;
}

// --- connecting -----------------------------------------------------------------

void RealtimeSessionController::connect(RealtimeSessionConfiguration configuration, bool resuming)
{
    // The caller still waiting for the previous connection is cancelled before any state changes,
    // so it cannot mistake the new connection's readiness for its own.
    finishReadyWait(cancellation());
    cancelReplay();
    // Must come before abandonSocket() and forgetUnconfirmed(): the messages of the old socket
    // that no pong has confirmed first join the failed sends, and those then go back to the head
    // of the queue. Without this a reconnect would lose them.
    if (resuming) {
        takeBackUnconfirmed();
        requeueFailedSends();
    }
    abandonSocket(goingAwayCloseCode);
    m_heartbeat.stop();
    forgetUnconfirmed();
    // A stop() suspended on the previous connection compares this number when it resumes, and then
    // leaves the new connection alone.
    ++m_connectGeneration;

    m_intentionallyClosed = false;
    setIsConnected(false);
    setConnectionState(RealtimeConnectionState::connecting());
    setLastError(std::nullopt);
    m_lastErrorCode.reset();
    setAccountRefusalStatus(std::nullopt);
    m_targetErrors.clear();
    // Any language chosen during the previous connection is replaced by the first target of this
    // configuration, or by none if the list is empty.
    m_selectedTargetLanguage = configuration.targetLanguages.isEmpty()
                                   ? std::nullopt
                                   : std::optional<LanguageCode>(configuration.targetLanguages.front());
    m_refusedConfiguration.reset();

    // A resumed connection skips this, so m_lostSince keeps the moment of the original loss and
    // the queue keeps its audio.
    if (!resuming) {
        m_lostSince.reset();
        m_lastHeardAt.reset();
        m_catchUp.clear();
        m_failedSends.clear();
        m_catchUpAudioMs = 0;
        m_droppedCatchUpMs = 0;
        clearSessionView();
    }

    // Checked only after the old socket has been given up, so a refusal leaves no connection at
    // all. The reason is kept in m_refusedConfiguration because waitUntilReady() is called later
    // and must still fail with it.
    if (const std::optional<QString> problem = configuration.connectionProblem()) {
        qCWarning(realtimeLog) << "refused to open the realtime socket:" << *problem;
        m_refusedConfiguration = problem;
        setLastError(problem);
        setConnectionState(RealtimeConnectionState::ended());
        return;
    }

    const QUrl url = configuration.socketURL();
    const QNetworkRequest request = configuration.makeRequest(url, configuration.subprotocols());
    std::unique_ptr<RealtimeSocket> socket = m_socketFactory();
    // Ownership passes from the unique_ptr to the QObject parent. From here the socket is deleted
    // with deleteLater(), or together with the controller.
    RealtimeSocket *raw = socket.release();
    raw->setParent(this);
    // The handlers are connected before open(), so that no report of the new socket is missed.
    attachSocket(raw);
    raw->open(request);

    // With an interval of 0 no pong could ever confirm a message, so sent messages are not
    // collected for confirmation either.
    if (m_heartbeatInterval.count() > 0) {
        m_heartbeat.start(m_heartbeatInterval);
        m_keepsUnconfirmed = true;
    }
    // Handed over right after open(), without waiting for a report that the upgrade succeeded.
    sendText(QJsonObject{{QStringLiteral("type"), QStringLiteral("start")}, {QStringLiteral("resumable"), true}},
             OutstandingSend::Kind::control);
}

void RealtimeSessionController::attachSocket(RealtimeSocket *socket)
{
    m_socket = socket;
    m_outstanding.clear();
    // Every handler names its socket: work for a socket that is no longer the current one
    // changes nothing.
    QObject::connect(socket, &RealtimeSocket::textMessageReceived, this,
                     [this, socket](const QByteArray &utf8) { onTextMessage(socket, utf8); });
    QObject::connect(socket, &RealtimeSocket::binaryMessageReceived, this, [this, socket](const QByteArray &) {
        // The content of a binary frame is not used; its arrival only shows that the service is
        // alive.
        if (socket == m_socket)
            m_lastHeardAt = now();
    });
    QObject::connect(socket, &RealtimeSocket::sendFinished, this,
                     [this, socket](RealtimeSocket::MessageId id, const std::optional<QString> &error) {
                         onSendFinished(socket, id, error);
                     });
    QObject::connect(socket, &RealtimeSocket::pingFinished, this,
                     [this, socket](RealtimeSocket::MessageId id, const std::optional<QString> &error) {
                         onPingFinished(socket, id, error);
                     });
    QObject::connect(socket, &RealtimeSocket::failed, this,
                     [this, socket](const RealtimeSocketFailure &failure) { onSocketFailed(socket, failure); });
}

// Gives up the current socket without waiting for its end. Its outstanding sends are forgotten and
// none of its later reports arrive, so a caller that wants to keep messages must take them back
// first. Does nothing when there is no socket.
void RealtimeSessionController::abandonSocket(quint16 closeCode)
{
    if (!m_socket)
        return;
    RealtimeSocket *socket = std::exchange(m_socket, nullptr);
    m_outstanding.clear();
    socket->disconnect(this);
    socket->cancel(closeCode);
    // Possibly inside one of its own signals.
    socket->deleteLater();
}

// Needs a current socket; callers check m_socket or have just attached one. The message is
// recorded with ordinal 0 and no duration, since messages sent this way are never put back in
// line.
RealtimeSocket::MessageId RealtimeSessionController::sendText(const QJsonObject &message, OutstandingSend::Kind kind)
{
    const RealtimeSocketMessage text =
        RealtimeSocketMessage::text(QJsonDocument(message).toJson(QJsonDocument::Compact));
    const RealtimeSocket::MessageId id = m_socket->send(text);
    m_outstanding.emplace(id, OutstandingSend{kind, PendingMessage{0, text, std::nullopt, 0}});
    return id;
}

// --- waiting --------------------------------------------------------------------

QCoro::Task<void> RealtimeSessionController::waitUntilReady(quint64 timeoutNanoseconds)
{
    if (m_isConnected)
        co_return;
    // No socket was opened, so no event would ever end the wait; it fails at once instead of
    // running into the timeout.
    if (m_refusedConfiguration)
        throw RealtimeSessionError::failed(*m_refusedConfiguration);

    // Copies of a waiter stand for the same wait: the copy stored in m_readyWaiter is finished
    // elsewhere, and that resumes the co_await on this one.
    const RealtimeWaiter waiter;
    if (m_readyWaiter)
        std::exchange(m_readyWaiter, std::nullopt)->finish(cancellation());
    m_readyWaiter = waiter;
    m_readyTimeout.start(timerMilliseconds(timeoutNanoseconds));
    // Nothing of the controller is touched after this: it may be gone by then.
    co_await waiter;
}

// Ends the current ready wait, if there is one. The slot is emptied before finish(), so a caller
// that resumes and waits again does not have its new waiter overwritten or finished twice.
void RealtimeSessionController::finishReadyWait(std::exception_ptr error)
{
    m_readyTimeout.stop();
    if (m_readyWaiter)
        std::exchange(m_readyWaiter, std::nullopt)->finish(std::move(error));
}

void RealtimeSessionController::startCloseWait(const RealtimeWaiter &waiter)
{
    auto *timeout = new QTimer(this);
    timeout->setSingleShot(true);
    timeout->setTimerType(Qt::PreciseTimer);
    QObject::connect(timeout, &QTimer::timeout, this, [this, waiter] { finishCloseWait(waiter); });
    // Listed before the close message is sent, so that a failure of that message finds this wait
    // and releases it.
    m_closeWaits.push_back(CloseWait{waiter, m_connectGeneration, timeout});
    sendText(QJsonObject{{QStringLiteral("type"), QStringLiteral("close")}}, OutstandingSend::Kind::close);
    timeout->start(timerMilliseconds(m_closeTimeoutNanoseconds));
}

void RealtimeSessionController::finishCloseWaits(quint64 connection)
{
    // Moves the waits of this connection to the end and keeps the order of the rest: generations
    // 3, 4, 3 with connection 3 become 4 | 3, 3, and the last two are released.
    const auto finished = std::stable_partition(m_closeWaits.begin(), m_closeWaits.end(),
                                                [connection](const CloseWait &wait) {
                                                    return wait.connection != connection;
                                                });
    std::vector<CloseWait> done(std::make_move_iterator(finished), std::make_move_iterator(m_closeWaits.end()));
    // Erased before any waiter is finished: a resumed stop() checks whether m_closeWaits is empty
    // to decide if isStopping can be cleared.
    m_closeWaits.erase(finished, m_closeWaits.end());
    for (const CloseWait &wait : done)
        releaseCloseWait(wait);
}

void RealtimeSessionController::finishCloseWait(const RealtimeWaiter &waiter)
{
    const auto found = std::find_if(m_closeWaits.begin(), m_closeWaits.end(),
                                    [&waiter](const CloseWait &wait) { return wait.waiter == waiter; });
    // The wait may have been released already by the end of the handshake or of the socket.
    if (found == m_closeWaits.end())
        return;
    // Copied because erase() invalidates what the iterator points to.
    const CloseWait wait = *found;
    m_closeWaits.erase(found);
    releaseCloseWait(wait);
}

void RealtimeSessionController::releaseCloseWait(const CloseWait &wait)
{
    wait.timeout->stop();
    // Possibly inside its own timeout.
    wait.timeout->deleteLater();
    // Finished without an error even after a timeout, so stop() closes the socket in the same way
    // whether or not the service answered.
    wait.waiter.finish();
}

// --- target language ------------------------------------------------------------

void RealtimeSessionController::selectTargetLanguage(LanguageCode language)
{
    // Remembered even without a socket, but then nothing is sent, and the next connect()
    // overwrites it with the first target of its configuration.
    m_selectedTargetLanguage = language;
    if (m_socket) {
        sendText(QJsonObject{{QStringLiteral("type"), QStringLiteral("select_target")},
                             {QStringLiteral("language"), rawValue(language)}},
                 OutstandingSend::Kind::control);
    }
}

// --- stopping -------------------------------------------------------------------

QCoro::Task<void> RealtimeSessionController::stop()
{
    // With the heartbeat off, a late pong cannot cut the close handshake short.
    m_heartbeat.stop();
    cancelReplay();

    // A resumed connect() keeps m_lostSince, so a stop while that is still set takes the short
    // path below even though a socket exists.
    if (m_socket && !m_lostSince) {
        setIsStopping(true);
        // Makes onSocketFailed() treat the coming end of the socket as ended instead of lost, so
        // nothing is queued again.
        m_intentionallyClosed = true;
        // Every stop closes the connection it finds: an earlier stop may still be waiting
        // for a socket that a connect has replaced since.
        const RealtimeWaiter waiter;
        // Copied before suspending, because a connect() during the wait raises the member: a stop
        // begun at 3 that resumes at 4 must not touch the new socket.
        const quint64 connection = m_connectGeneration;
        startCloseWait(waiter);

        // The controller can be destroyed while this coroutine is suspended, so no member may be
        // read after the wait until this pointer has been checked.
        const QPointer<RealtimeSessionController> self(this);
        try {
            co_await waiter;
        } catch (const RealtimeWaitCancelled &) {
            co_return; // the controller is gone
        }
        if (!self)
            co_return;
        if (connection != m_connectGeneration) {
            // A new connection began while this one was closing; it is not this stop's to end.
            if (m_closeWaits.empty())
                setIsStopping(false);
            co_return;
        }
        abandonSocket(normalCloseCode);
        finishCloseWaits(connection); // the socket is closed now, for every stop of it
        setIsConnected(false);
        finishReadyWait(cancellation());
        // Several stops can overlap; only when no wait is left does isStopping go back to false.
        if (m_closeWaits.empty())
            setIsStopping(false);
        markEnded();
        co_return;
    }

    // There is no healthy connection to shake hands on, so whatever socket exists is dropped
    // without a close message.
    abandonSocket(goingAwayCloseCode);
    setIsConnected(false);
    finishReadyWait(cancellation());
    markEnded();
}

// Discards everything that could still be replayed, including the moment of the loss. Transcripts,
// translations and the summary stay readable until a connect() that does not resume.
void RealtimeSessionController::markEnded()
{
    setConnectionState(RealtimeConnectionState::ended());
    m_lostSince.reset();
    m_catchUp.clear();
    m_failedSends.clear();
    forgetUnconfirmed();
    m_catchUpAudioMs = 0;
}

// --- the socket's reports -------------------------------------------------------

void RealtimeSessionController::onTextMessage(RealtimeSocket *socket, const QByteArray &utf8)
{
    if (socket != m_socket)
        return;
    // Set before parsing, so even a message that is then dropped counts as a sign of life.
    m_lastHeardAt = now();
    std::optional<RealtimeEvent> event;
    try {
        event = RealtimeEvent::fromMessage(utf8);
    } catch (const std::exception &error) {
        // Not an event we can read, or one whose text is beyond any real one: dropped.
        qCWarning(realtimeLog) << "a server message was dropped:" << error.what();
        return;
    }
    handle(*event);
}

void RealtimeSessionController::onSendFinished(RealtimeSocket *socket, RealtimeSocket::MessageId id,
                                               const std::optional<QString> &error)
{
    if (socket != m_socket)
        return;
    // The replayed message in flight is tracked in m_replay, and its result decides how the replay
    // goes on, so it is handled before the ordinary sends.
    if (m_replay && m_replay->socket == socket && m_replay->inFlight == id) {
        onReplaySendFinished(error);
        return;
    }
    const auto found = m_outstanding.find(id);
    if (found == m_outstanding.end())
        return;
    OutstandingSend send = std::move(found->second);
    m_outstanding.erase(found);
    if (!error) {
        // A finished send only means that the message left this computer. It is kept until a later
        // pong confirms its ordinal, so that a loss in between can bring it back.
        if (send.kind == OutstandingSend::Kind::catchUpable)
            keepUnconfirmed(SentMessage{send.ordinal, std::move(send.message)});
        return;
    }

    // After a missed pong the sends fail because the socket is being given up; the missed
    // pong is what the user needs to read.
    if (!m_pongMissed)
        setLastError(error);
    switch (send.kind) {
    case OutstandingSend::Kind::control:
        break;
    case OutstandingSend::Kind::catchUpable:
        // Kept until the socket's end is reported, then put back in line (see onSocketFailed).
        m_failedSends.push_back(SentMessage{send.ordinal, send.message});
        // Failed audio means the connection is no longer usable, so it is given up and
        // onSocketFailed() does the requeueing. A failed pause or resume only waits in
        // m_failedSends. During an intended close the socket is left to finish.
        if (send.message.message.kind == RealtimeSocketMessage::Kind::binary && !m_intentionallyClosed)
            socket->cancel(goingAwayCloseCode);
        break;
    // The service will not answer a close message that never left, so every stop waiting on this
    // connection is released now instead of at its timeout.
    case OutstandingSend::Kind::close:
        finishCloseWaits(m_connectGeneration);
        break;
    }
}

void RealtimeSessionController::sendHeartbeat()
{
    if (!m_socket) {
        m_heartbeat.stop();
        return;
    }
    // Each ping has until the next one is due.
    if (!m_pendingPings.empty()) {
        onPongMissed();
        return;
    }
    // The pong will confirm the messages sent before this ping and no later ones: with the last
    // ordinal at 12, message 13 stays unconfirmed until the next pong. With a 20 s interval, a
    // ping still unanswered 20 s later counts as missed.
    m_pendingPings.push_back(PendingPing{m_socket->sendPing(), m_sendOrdinal});
}

void RealtimeSessionController::onPongMissed()
{
    m_heartbeat.stop();
    if (m_intentionallyClosed)
        return;
    // TCP may take many minutes to give up on a half-open connection; meanwhile audio would
    // count as sent and captions would stop without a word.
    qCInfo(realtimeLog) << "no pong within the heartbeat interval; giving the connection up";
    m_pongMissed = true;
    setLastError(QStringLiteral("The translation service stopped answering."));
    // Cancelled but kept as the current socket, so that its failure report still reaches
    // onSocketFailed(), which requeues the messages and publishes the loss. m_pongMissed is set
    // before this so the errors that follow do not replace the message above.
    m_socket->cancel(goingAwayCloseCode);
}

void RealtimeSessionController::onPingFinished(RealtimeSocket *socket, RealtimeSocket::MessageId id,
                                               const std::optional<QString> &error)
{
    if (socket != m_socket)
        return;
    if (!error) {
        m_lastHeardAt = now();
        // Removes the need to keep the messages sent before this ping.
        confirmSends(id);
        return;
    }
    // Failed with the connection: not a pong for the next tick to find missing.
    std::erase_if(m_pendingPings, [id](const PendingPing &ping) { return ping.id == id; });
    if (m_intentionallyClosed || m_pongMissed)
        return;
    setLastError(error);
    socket->cancel(goingAwayCloseCode);
}

void RealtimeSessionController::onSocketFailed(RealtimeSocket *socket, const RealtimeSocketFailure &failure)
{
    if (socket != m_socket)
        return;
    m_heartbeat.stop();
    // Only a refused upgrade before the session was ready counts as an account refusal. It leads
    // to the ended state below, not to lost.
    if (!m_isConnected && failure.refusedUpgradeStatus
        && (*failure.refusedUpgradeStatus == 401 || *failure.refusedUpgradeStatus == 423)) {
        setAccountRefusalStatus(failure.refusedUpgradeStatus);
    }
    if (!m_intentionallyClosed && !m_pongMissed)
        setLastError(failure.description);
    setIsConnected(false);

    // Whatever is still outstanding was sent after the connection had already ended (the
    // socket finishes every earlier send before it reports its end): it cannot have left.
    std::vector<SentMessage> unsent;
    for (auto &[id, send] : m_outstanding) {
        if (send.kind == OutstandingSend::Kind::catchUpable)
            unsent.push_back(SentMessage{send.ordinal, std::move(send.message)});
    }
    // m_outstanding is an unordered map, so the ordinals are needed to restore the sending order
    // before these follow the sends that failed earlier.
    std::sort(unsent.begin(), unsent.end(), [](const auto &a, const auto &b) { return a.ordinal < b.ordinal; });
    for (SentMessage &sent : unsent)
        m_failedSends.push_back(std::move(sent));
    m_outstanding.clear();

    // Nothing will be resumed in these cases, so the messages are dropped. The socket stays in
    // m_socket here until a stop or the next connect() abandons it.
    if (m_intentionallyClosed || m_accountRefusalStatus || m_connectionState.is(RealtimeConnectionState::Case::ended)) {
        m_failedSends.clear();
        forgetUnconfirmed();
        setConnectionState(RealtimeConnectionState::ended());
    } else {
        // A loss is dated from the last sign of life, not from its discovery: last heard at second
        // 5 and failed at second 40 gives second 5. If a reconnect then fails at second 70, the
        // existing value of 5 is kept. The current time is used only when nothing was ever heard.
        const QDateTime since = m_lostSince ? *m_lostSince : (m_lastHeardAt ? *m_lastHeardAt : now());
        // The order matters: unconfirmed messages must join the failed sends before
        // forgetUnconfirmed() drops them, and both must be complete before they are put back at
        // the head of the queue.
        takeBackUnconfirmed();
        forgetUnconfirmed();
        requeueFailedSends();
        m_lostSince = since;
        cancelReplay();
        m_socket = nullptr;
        socket->disconnect(this);
        socket->deleteLater();
        setConnectionState(RealtimeConnectionState::lost(since));
    }
    // The new state is published before any waiter is finished, so a resumed caller finds it
    // already in place.
    finishCloseWaits(m_connectGeneration);
    finishReadyWait(std::make_exception_ptr(RealtimeSocketError(failure)));
}

// --- published values -----------------------------------------------------------

void RealtimeSessionController::setIsConnected(bool connected)
{
    // As in the other setters, an unchanged value sends no signal, and the member is assigned
    // before the signal so that a slot reading the getter sees the new value.
    if (m_isConnected == connected)
        return;
    m_isConnected = connected;
    Q_EMIT isConnectedChanged(connected);
}

void RealtimeSessionController::setConnectionState(const RealtimeConnectionState &state)
{
    if (m_connectionState == state)
        return;
    m_connectionState = state;
    Q_EMIT connectionStateChanged(state);
}

void RealtimeSessionController::setIsStopping(bool stopping)
{
    if (m_isStopping == stopping)
        return;
    m_isStopping = stopping;
    Q_EMIT isStoppingChanged(stopping);
}

void RealtimeSessionController::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged(error);
}

void RealtimeSessionController::setAccountRefusalStatus(std::optional<int> status)
{
    if (m_accountRefusalStatus == status)
        return;
    m_accountRefusalStatus = status;
    Q_EMIT accountRefusalStatusChanged(status);
}

void RealtimeSessionController::clearSessionView()
{
    // Each part is announced only if it held something, and is emptied before its signal is sent.
    if (!m_translations.empty()) {
        m_translations.clear();
        Q_EMIT translationsCleared();
    }
    if (m_sourceTranscript) {
        m_sourceTranscript.reset();
        Q_EMIT sourceTranscriptChanged();
    }
    if (m_segments.size() > 0) {
        m_segments.clear();
        Q_EMIT transcriptSegmentsChanged(TranscriptSegmentsChange{});
    }
    if (m_liveSummary) {
        m_liveSummary.reset();
        Q_EMIT liveSummaryChanged();
    }
    if (m_liveOutline) {
        m_liveOutline.reset();
        Q_EMIT liveOutlineChanged();
    }
    // The two glossary values share one signal, so both are reset before it goes out.
    if (m_glossarySnapshotVersion || m_glossarySelectedTermCount) {
        m_glossarySnapshotVersion.reset();
        m_glossarySelectedTermCount.reset();
        Q_EMIT glossaryChanged();
    }
}
