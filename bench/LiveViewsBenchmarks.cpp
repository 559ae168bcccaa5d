// The whole app's main thread in a live session: the main window on its live page and the
// floating captions window, both shown, at the end of a three-hour lecture (18,000
// segments), for ten seconds of real time.
//
//   LiveViewsSecond/messages_per_s:5: the realtime socket receives the lecture at its pace
//     (a caption every 1.2 s as six server messages: source deltas and final, translation
//     delta and final, so five messages a second), the recording clock moves on each second
//     as the model's clock does, the toolbar's recording dot pulses and the newest caption
//     draws its caret, all on the shared frame schedule. With 0 messages a second the
//     windows only animate and count the time: what the animations cost on their own. "main_cpu_pct" is the main thread's
//     processor time (CLOCK_THREAD_CPUTIME_ID) as a share of the wall time, one core being
//     100 %. "paints_per_s" counts the paint events every widget receives, "page_paints_per_s"
//     and "panel_paints_per_s" those of each window, "page_flushes_per_s" and
//     "panel_flushes_per_s" each window's repaints that reached the screen (its update
//     requests; "flushes_per_s" on the bare rows). Goal: at most 1.5 % of a core.
//
//   BareViewsSecond/messages_per_s:5 and 0: the floor under that figure, in the same run:
//     two bare Qt windows of the same sizes (BareLiveWindows.h) that put on screen the least
//     the session changes (a pulsing dot on the frame schedule, the newest caption replaced
//     at each message in both windows, its pending translation's sheen on the frame schedule
//     and its translation's caret on the blink schedule), fed the same messages on the same
//     timers.
//     "app_over_bare" on the app's rows is its figure over the bare one of the same rate,
//     when the bare rows ran first (they are registered first).
//
// The windows run on a private X server (Xvfb) when there is one, as the app does on a
// desktop: the offscreen platform would skip the server round trips, the exposure and the
// flushes of the backing store, which are part of a paint's cost. Without Xvfb it falls back
// to offscreen and says so ("x_server" = 0). VOXTIDE_BENCH_OFFSCREEN=1 forces offscreen.
#include "audio/PrivateXServer.h"
#include "BareLiveWindows.h"
#include "CaptionWindows.h"
#include "LectureMessages.h"
#include "realtime/RealtimeSessionController.h"
#include "support/PaintCounter.h"
#include "workspace/ModelTestAccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <time.h>

namespace {

using namespace std::chrono_literals;

constexpr int threeHourLecture = 18000;
bool onXServer = false;

double mainThreadCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool isExposed(const QWidget &window)
{
    return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
}

bool waitUntilExposed(const QWidget &window, const QWidget &panel)
{
    QElapsedTimer exposure;
    exposure.start();
    while (!(isExposed(window) && isExposed(panel)) && exposure.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return isExposed(window) && isExposed(panel);
}

// The main thread's share of a core for each rate of messages, from the bare windows' rows.
std::map<int, double> bareShares;

struct LiveSeconds
{
    double wall = 0;
    double mainCPU = 0;
    size_t messages = 0;
};

// Ten seconds of the event loop with `onMessage(n)` at `messagesPerSecond` and `onSecond`
// once a second, on precise timers; what they took of the main thread.
LiveSeconds runLiveSeconds(int messagesPerSecond, const std::function<void(size_t)> &onMessage,
                           const std::function<void()> &onSecond)
{
    constexpr auto runFor = 10s;
    LiveSeconds run;
    QTimer events;
    events.setTimerType(Qt::PreciseTimer);
    events.setInterval(messagesPerSecond > 0 ? 1000 / messagesPerSecond : 1000);
    QObject::connect(&events, &QTimer::timeout, [&] { onMessage(run.messages++); });
    QTimer seconds;
    seconds.setInterval(1000);
    QObject::connect(&seconds, &QTimer::timeout, onSecond);
    QEventLoop loop;
    QTimer::singleShot(runFor, &loop, &QEventLoop::quit);

    const double main0 = mainThreadCPUSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (messagesPerSecond > 0)
        events.start();
    seconds.start();
    loop.exec();
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.mainCPU = mainThreadCPUSeconds() - main0;
    return run;
}

void describePaints(const PaintCounter &paints, std::initializer_list<const QWidget *> windows, double wall)
{
    for (const QWidget *window : windows) {
        std::fprintf(stderr, "%s: %.1f paints/s, %.1f flushes/s\n", window->metaObject()->className(),
                     double(paints.inWindow(*window)) / wall, double(paints.flushesOf(*window)) / wall);
        for (const QWidget *widget : paints.repaintedIn(*window)) {
            std::fprintf(stderr, "  %-34s %-30s %6.1f paints/s %9.0f px/s  (%dx%d)\n", widget->metaObject()->className(),
                         qPrintable(widget->objectName()), double(paints.of(widget)) / wall,
                         double(paints.pixelsOf(widget)) / wall, widget->width(), widget->height());
        }
    }
}

// The lecture's messages after the 9,000 captions a session already holds.
std::vector<QByteArray> lectureGoingOn()
{
    std::vector<QByteArray> messages;
    for (int caption = threeHourLecture / 2; caption < threeHourLecture / 2 + 20; ++caption)
        for (QByteArray &message : lectureCaptionMessages(caption))
            messages.push_back(std::move(message));
    return messages;
}

void BareViewsSecond(benchmark::State &state)
{
    const int messagesPerSecond = int(state.range(0));
    BareLiveWindows windows;
    if (!waitUntilExposed(windows.window(), windows.panel())) {
        state.SkipWithError("the windows were not shown");
        return;
    }
    // The lecture so far ends with a translated caption, as the app's does.
    for (const int finalOfCaption : {3, 5})
        windows.message(QJsonDocument::fromJson(lectureCaptionMessages(threeHourLecture / 2 - 1)[finalOfCaption]).object());
    const std::vector<QByteArray> messages = lectureGoingOn();
    for (auto _ : state) {
        PaintCounter paints;
        windows.startFrames();
        const LiveSeconds run = runLiveSeconds(
            messagesPerSecond,
            [&](size_t n) {
                const QJsonObject event = QJsonDocument::fromJson(messages[n % messages.size()]).object();
                windows.message(event);
            },
            [] {});
        state.SetIterationTime(run.wall);
        const double share = run.mainCPU / run.wall * 100;
        bareShares[messagesPerSecond] = share;
        state.counters["main_cpu_pct"] = share;
        state.counters["paints_per_s"] = double(paints.total()) / run.wall;
        state.counters["flushes_per_s"]
            = double(paints.flushesOf(windows.window()) + paints.flushesOf(windows.panel())) / run.wall;
        state.counters["messages"] = double(run.messages);
    }
    state.counters["x_server"] = onXServer ? 1 : 0;
}

void LiveViewsSecond(benchmark::State &state)
{
    const int messagesPerSecond = int(state.range(0));
    // The transcript comes from the realtime session, which starts it empty: the lecture so
    // far reaches it through the socket as well (the final source and translation of each
    // caption, untimed, with the windows brought up to date once at the end).
    TwoWindows windows(0);
    WorkbenchModel &model = windows.session->model();
    model.live().realtime().connect(RealtimeSessionConfiguration{QStringLiteral("session-1"), QStringLiteral("ticket"),
                                                          QUrl(QStringLiteral("https://api.example.com")),
                                                          {LanguageCode::spanish}, QStringLiteral("token"),
                                                          std::nullopt},
                             false);
    FakeRealtimeSocket *socket = windows.platform().sockets.last();
    socket->setAnswerPingsAutomatically(true);
    socket->receiveText(R"({"type":"session.ready"})");
    for (int caption = 0; caption < threeHourLecture / 2; ++caption) {
        const std::vector<QByteArray> messages = lectureCaptionMessages(caption);
        socket->receiveText(messages[3]);
        socket->receiveText(messages[5]);
    }

    if (!waitUntilExposed(*windows.window, *windows.panel)) {
        state.SkipWithError("the windows were not shown");
        return;
    }
    TwoWindows::settle();
    if (model.live().captions().transcriptSegments.get().size() < threeHourLecture) {
        state.SkipWithError("the lecture did not reach the transcript");
        return;
    }

    const std::vector<QByteArray> messages = lectureGoingOn();
    qint64 elapsedMs = qint64(threeHourLecture / 2) * lectureCaptionSpacingMs;
    ModelTestAccess::clock(model.live()).elapsedMs.set(elapsedMs);

    CaptionStageView &pageStage = *windows.page->stage();
    CaptionStageView &panelStage = *windows.panel->content().stage();
    for (auto _ : state) {
        PaintCounter paints;
        const qint64 pageRowsBefore = pageStage.paintedRowCount();
        const qint64 panelRowsBefore = panelStage.paintedRowCount();
        const qint64 layeredBefore = pageStage.layeredRowCount() + panelStage.layeredRowCount();
        const qint64 layoutsBefore = pageStage.textLayoutCount() + panelStage.textLayoutCount();
        const qsizetype segmentsBefore = model.live().captions().transcriptSegments.get().size();
        // The model's clock shows whole seconds, each set once.
        const LiveSeconds run = runLiveSeconds(
            messagesPerSecond, [&](size_t n) { socket->receiveText(messages[n % messages.size()]); },
            [&] {
                elapsedMs += 1000;
                ModelTestAccess::clock(model.live()).elapsedMs.set(elapsedMs);
            });
        const double wall = run.wall;
        state.SetIterationTime(wall);

        const double share = run.mainCPU / wall * 100;
        state.counters["main_cpu_pct"] = share;
        if (const auto bare = bareShares.find(messagesPerSecond); bare != bareShares.end() && bare->second > 0)
            state.counters["app_over_bare"] = share / bare->second;
        state.counters["paints_per_s"] = double(paints.total()) / wall;
        state.counters["page_paints_per_s"] = double(paints.inWindow(*windows.window)) / wall;
        state.counters["panel_paints_per_s"] = double(paints.inWindow(*windows.panel)) / wall;
        state.counters["page_flushes_per_s"] = double(paints.flushesOf(*windows.window)) / wall;
        state.counters["panel_flushes_per_s"] = double(paints.flushesOf(*windows.panel)) / wall;
        state.counters["messages"] = double(run.messages);
        state.counters["segments_added"] = double(model.live().captions().transcriptSegments.get().size() - segmentsBefore);
        // What the caption stages drew: their rows, and the texts they laid out again.
        state.counters["page_stage_rows_per_s"] = double(pageStage.paintedRowCount() - pageRowsBefore) / wall;
        state.counters["panel_stage_rows_per_s"] = double(panelStage.paintedRowCount() - panelRowsBefore) / wall;
        state.counters["stage_rows_from_layers_per_s"]
            = double(pageStage.layeredRowCount() + panelStage.layeredRowCount() - layeredBefore) / wall;
        state.counters["stage_layouts_per_s"]
            = double(pageStage.textLayoutCount() + panelStage.textLayoutCount() - layoutsBefore) / wall;
        // VOXTIDE_BENCH_PAINTS=1: each widget's paints and pixels a second, for finding
        // what repaints that need not.
        if (qEnvironmentVariableIntValue("VOXTIDE_BENCH_PAINTS") != 0)
            describePaints(paints, {windows.window.get(), windows.panel.get()}, wall);
    }
    state.counters["x_server"] = onXServer ? 1 : 0;
    state.counters["segments"] = double(model.live().captions().transcriptSegments.get().size());
    state.counters["page_rows"] = double(windows.page->stage()->rowCount());
    state.counters["panel_rows"] = double(windows.panel->content().stage()->rowCount());
}

} // namespace

BENCHMARK(BareViewsSecond)->ArgName("messages_per_s")->Arg(5)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LiveViewsSecond)->ArgName("messages_per_s")->Arg(5)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The server starts before the application, which connects to it as it is made.
    PrivateXServer xserver;
    if (qEnvironmentVariableIntValue("VOXTIDE_BENCH_OFFSCREEN") == 0 && PrivateXServer::isAvailable()
        && xserver.start()) {
        qputenv("DISPLAY", xserver.displayName());
        qputenv("QT_QPA_PLATFORM", "xcb");
        onXServer = true;
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
