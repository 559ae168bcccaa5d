#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>

class WorkbenchModel;

// Decides what a request to quit does while a recording runs or a stopped recording is
// still being saved, and carries it out: quit at once, ask the user first, or stop the
// recording, wait until every stop has settled and only then end the application.
//
// Two routes reach it: the user's quit (Ctrl+Q in the menus, Quit in the tray), which
// asks before stopping a running recording, and the desktop's termination request
// (SIGTERM at log-out, or SIGINT), which cannot ask anyone and stops and waits at once.
// One quit is in flight at a time. A wait that has not ended after `waitBound` is not
// allowed to hold the application forever: the user is offered to quit anyway, and a
// termination request quits without waiting further. Quitting then loses at most the
// recording's unfinished last fragment, as the file is written fragment by fragment.
//
// One object per process. Main thread only.
class QuitWhileRecording final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitWhileRecording)

public:
    enum class Decision {
        quit,             // nothing records or settles
        ask,              // a recording runs and is not being finished
        quitWhenFinished, // a stop is under way or still settling
    };

    static constexpr std::chrono::milliseconds waitBound = std::chrono::seconds(10);

    [[nodiscard]] static QString message() { return QStringLiteral("Stop the recording and quit?"); }
    [[nodiscard]] static QString confirmTitle() { return QStringLiteral("Stop and Quit"); }
    // The offer made once a wait has outlasted the bound.
    [[nodiscard]] static QString quitAnywayMessage()
    {
        return QStringLiteral("Saving the recording is taking longer than expected. Quit anyway? "
                              "The recording is kept up to its last few seconds.");
    }
    [[nodiscard]] static QString quitAnywayTitle() { return QStringLiteral("Quit Anyway"); }

    [[nodiscard]] static Decision decision(bool isRecording, bool isFinishing, bool isSettling);
    [[nodiscard]] static Decision decision(const WorkbenchModel &model);
    // Stops a recording that runs and is not already being finished (without waiting for
    // that stop), then returns once no stop is settling.
    [[nodiscard]] static QCoro::Task<void> stopAndWait(WorkbenchModel &model);

    // What the coordinator acts through; the application passes the model's and the
    // desktop's, tests pass their own.
    struct Services
    {
        std::function<Decision()> decision;
        std::function<QCoro::Task<void>()> stopAndWait;
        // Shows a confirmation whose first button is `confirmTitle`, the other "Cancel", and
        // calls `answer` once with whether the first was chosen.
        std::function<void(const QString &message, const QString &confirmTitle, std::function<void(bool)> answer)>
            confirm;
        // Ends the application.
        std::function<void()> terminate;
        // Calls `callback` after `delay` on the main thread (a zero delay: on the next turn
        // of the event loop), unless this object has gone by then.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> callback)> schedule;
    };

    explicit QuitWhileRecording(Services services, QObject *parent = nullptr);
    // The application's coordinator: the decision and the stop come from `model`, the
    // confirmation is `confirm`, `terminate` ends the application, timers are Qt's.
    [[nodiscard]] static Services servicesFor(
        WorkbenchModel &model,
        std::function<void(const QString &, const QString &, std::function<void(bool)>)> confirm,
        std::function<void()> terminate);

    // The user's quit (the menus' and the tray's Quit).
    void requestQuit();
    // The desktop's request to end the process.
    void terminationRequested();
    // Closing the main window ends the app, so it is a quit too: true when the window may
    // close now; otherwise the user's quit runs instead (asking, or waiting for the stop)
    // and the window stays until the quit ends the app.
    [[nodiscard]] bool mayCloseMainWindow();

    // True from a confirmed or deferred quit until the stops have settled and the
    // application is told to end.
    [[nodiscard]] bool isWaitingToQuit() const { return m_isWaitingToQuit; }

private:
    enum class Origin { user, desktop };

    void ask();
    void answerAsk(bool confirmed, quint64 ask);
    void waitThenQuit(Origin origin);
    [[nodiscard]] QCoro::Task<void> settleThenTerminate(quint64 wait);
    void boundReached(quint64 wait);
    void offerToQuitAnyway();
    void terminateNow();

    Services m_services;
    bool m_isWaitingToQuit = false;
    bool m_isAsking = false;
    bool m_isOffering = false;
    bool m_boundPassed = false;
    bool m_hasTerminated = false;
    Origin m_origin = Origin::user;
    // Tell a late answer or timer from the current ones.
    quint64 m_askGeneration = 0;
    quint64 m_waitGeneration = 0;
};
