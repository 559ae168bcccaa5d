/*
 * Runs a quit as a small state machine on the main thread. The decision leads to an immediate end,
 * a question, or a wait in which two things race: the stops settling and the bound's timer.
 * Whichever route wins goes through terminateNow(), which acts once. Questions and waits each
 * carry a generation number, so a callback that arrives late finds a different number or a cleared
 * flag and does nothing.
 */
#include "app/QuitWhileRecording.h"

#include "workbench/WorkbenchModel.h"

#include <QPointer>
#include <QTimer>

QuitWhileRecording::Decision QuitWhileRecording::decision(bool isRecording, bool isFinishing, bool isSettling)
{
    // Finishing counts only while a recording runs, settling only while none does: (true, false,
    // true) still asks, because the live recording needs the user's consent, while (false, false,
    // true) just waits.
    if (!isRecording)
        return isSettling ? Decision::quitWhenFinished : Decision::quit;
    return isFinishing ? Decision::quitWhenFinished : Decision::ask;
}

QuitWhileRecording::Decision QuitWhileRecording::decision(const WorkbenchModel &model)
{
    const WorkbenchSessionState &live = model.live().session();
    return decision(live.isRecording.get(), live.isFinishingRecording.get(), model.live().lifecycle().hasStopSettling());
}

namespace {

// Fire and forget: the stop reports its own failures through the model.
QCoro::Task<void> stopRecording(WorkbenchModel *model)
{
    co_await model->live().stopLiveSession();
}

} // namespace

QCoro::Task<void> QuitWhileRecording::stopAndWait(WorkbenchModel &model)
{
    // QCoro starts a coroutine at the call and lets it run on when its task is dropped, so the
    // stop is already under way when the wait below begins.
    if (model.live().session().hasRecordingToStop())
        (void)stopRecording(&model);
    co_await model.live().waitForStopsToSettle();
}

QuitWhileRecording::QuitWhileRecording(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

QuitWhileRecording::Services QuitWhileRecording::servicesFor(
    WorkbenchModel &model, std::function<void(const QString &, const QString &, std::function<void(bool)>)> confirm,
    std::function<void()> terminate)
{
    // The services may outlive the model. Once it is gone there is nothing to save, so the
    // decision becomes quit and the wait ends at once.
    QPointer<WorkbenchModel> guarded(&model);
    Services services;
    services.decision = [guarded] { return guarded ? decision(*guarded) : Decision::quit; };
    services.stopAndWait = [guarded]() -> QCoro::Task<void> {
        // Not a coroutine itself: it hands on the task of the static function.
        return guarded ? stopAndWait(*guarded) : []() -> QCoro::Task<void> { co_return; }();
    };
    services.confirm = std::move(confirm);
    services.terminate = std::move(terminate);
    // The timer has no context object that would cancel it, so the callbacks passed in check for
    // themselves that the coordinator still exists.
    services.schedule = [](std::chrono::milliseconds delay, std::function<void()> callback) {
        QTimer::singleShot(delay, std::move(callback));
    };
    return services;
}

void QuitWhileRecording::requestQuit()
{
    if (m_hasTerminated || m_isAsking)
        return;
    if (m_isWaitingToQuit) {
        // Refused while the stop is settling, unless the wait has outlasted its bound.
        if (m_boundPassed)
            offerToQuitAnyway();
        return;
    }
    switch (m_services.decision()) {
    case Decision::quit:
        terminateNow();
        return;
    case Decision::ask: {
        // The question comes after the menu's action has returned.
        m_isAsking = true;
        // The number is taken now and compared on the next turn of the event loop; a termination
        // request in between advances it, and the question is never shown.
        const quint64 generation = ++m_askGeneration;
        QPointer self(this);
        m_services.schedule(std::chrono::milliseconds(0), [self, generation] {
            if (self && self->m_isAsking && self->m_askGeneration == generation)
                self->ask();
        });
        return;
    }
    case Decision::quitWhenFinished:
        waitThenQuit(Origin::user);
        return;
    }
}

void QuitWhileRecording::terminationRequested()
{
    if (m_hasTerminated)
        return;
    if (m_isWaitingToQuit) {
        // Nobody may be left to answer an offer: the desktop's request decides, and once the
        // bound has passed it ends the application now.
        m_origin = Origin::desktop;
        if (m_boundPassed)
            terminateNow();
        return;
    }
    // A question up now is answered by this request; its own answer comes to nothing.
    m_isAsking = false;
    ++m_askGeneration;
    if (m_services.decision() == Decision::quit)
        terminateNow();
    else
        waitThenQuit(Origin::desktop);
}

bool QuitWhileRecording::mayCloseMainWindow()
{
    if (m_hasTerminated)
        return true;
    // This test comes first so that an idle application closes without going through
    // requestQuit(); an open question or a running wait keeps the window even if the decision has
    // meanwhile become quit.
    if (!m_isWaitingToQuit && !m_isAsking && m_services.decision() == Decision::quit)
        return true;
    requestQuit();
    return false;
}

void QuitWhileRecording::ask()
{
    const quint64 generation = m_askGeneration;
    QPointer self(this);
    m_services.confirm(message(), confirmTitle(), [self, generation](bool confirmed) {
        if (self)
            self->answerAsk(confirmed, generation);
    });
}

void QuitWhileRecording::answerAsk(bool confirmed, quint64 ask)
{
    if (!m_isAsking || ask != m_askGeneration)
        return;
    m_isAsking = false;
    if (confirmed)
        waitThenQuit(Origin::user);
}

void QuitWhileRecording::waitThenQuit(Origin origin)
{
    // The state must be complete before settleThenTerminate() is called: if nothing is left to
    // settle, that coroutine can run to its end inside the call and terminate before this method
    // returns.
    m_isWaitingToQuit = true;
    m_boundPassed = false;
    m_origin = origin;
    const quint64 wait = ++m_waitGeneration;
    QPointer self(this);
    m_services.schedule(waitBound, [self, wait] {
        if (self)
            self->boundReached(wait);
    });
    (void)settleThenTerminate(wait);
}

QCoro::Task<void> QuitWhileRecording::settleThenTerminate(quint64 wait)
{
    QPointer self(this);
    co_await m_services.stopAndWait();
    // During the wait the object may have been destroyed, or the bound may have ended the
    // application already, which clears m_isWaitingToQuit; in either case nothing may follow.
    if (!self || !self->m_isWaitingToQuit || self->m_waitGeneration != wait)
        co_return;
    self->m_isWaitingToQuit = false;
    self->terminateNow();
}

void QuitWhileRecording::boundReached(quint64 wait)
{
    if (!m_isWaitingToQuit || wait != m_waitGeneration)
        return;
    m_boundPassed = true;
    // The origin is read now, not when the wait began, so a desktop request that joined a user's
    // quit makes the bound final.
    if (m_origin == Origin::desktop)
        terminateNow();
    else
        offerToQuitAnyway();
}

void QuitWhileRecording::offerToQuitAnyway()
{
    // One offer at a time. After "Cancel" the wait goes on and m_boundPassed stays set, so the
    // user's next quit brings the offer up again.
    if (m_isOffering)
        return;
    m_isOffering = true;
    const quint64 wait = m_waitGeneration;
    QPointer self(this);
    m_services.confirm(quitAnywayMessage(), quitAnywayTitle(), [self, wait](bool confirmed) {
        if (!self)
            return;
        self->m_isOffering = false;
        if (confirmed && self->m_isWaitingToQuit && self->m_waitGeneration == wait)
            self->terminateNow();
    });
}

void QuitWhileRecording::terminateNow()
{
    if (m_hasTerminated)
        return;
    // Set before the call, so that a window closing as part of the shutdown gets true from
    // mayCloseMainWindow() and a second request returns early.
    m_hasTerminated = true;
    m_isWaitingToQuit = false;
    m_services.terminate();
}
