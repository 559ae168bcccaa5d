// The mind map's canvas on a large map: 4,000 nodes (40 topics of 10 subtopics of 10
// points), every branch open, in a viewport of 1040 × 620, offscreen and in process.
//
//   MindMapCanvas/pan: the map moved 40 pt down, as one press of the Down arrow, to the
//     window's pending paint done (the strip the move uncovers). "main_cpu_us" is the main thread's processor time per step
//     (CLOCK_THREAD_CPUTIME_ID), "cards_painted" the cards the paint drew. Goal: well inside
//     a frame (16 ms), with only the cards in view drawn.
//   MindMapCanvas/zoom: one step of the zoom (by 1.25, in to 200 %, out to 25 % and in again)
//     to the window's pending paint done (all of the viewport); the cards are measured once,
//     so a step lays out and paints only. Between steps the pool is given the time to draw
//     the connectors the next steps need, as the repeat of a held key gives it (a few tens
//     of milliseconds); "from_layer" is the share of steps that copied them from such a
//     layer instead of stroking them on the main thread.
#include "insights/MindMapCanvasView.h"
#include "insights/MindMapZoom.h"
#include "kit/ViewEnvironment.h"
#include "style/FixedDesktopAppearance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <time.h>

namespace {

double canvasBenchCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

RecordingMindMap largeMap()
{
    QList<RecordingMindMapNode> nodes;
    const auto add = [&](const QString &id, std::optional<QString> parent, const QString &label, qint64 ms) {
        RecordingMindMapNode node;
        node.id = id;
        node.parentId = std::move(parent);
        node.label = label;
        node.detail = QStringLiteral("A line of detail that wraps onto a second line on most cards");
        node.references.append({QStringLiteral("seg"), ms});
        nodes.append(std::move(node));
    };
    add(QStringLiteral("root"), std::nullopt, QStringLiteral("A three-hour lecture"), 0);
    for (int t = 0; t < 40; ++t) {
        const QString topic = QStringLiteral("t%1").arg(t);
        add(topic, QStringLiteral("root"), QStringLiteral("Topic %1 of the lecture").arg(t + 1), t * 270'000);
        for (int s = 0; s < 10; ++s) {
            const QString sub = topic + QStringLiteral("s%1").arg(s);
            add(sub, topic, QStringLiteral("Subtopic %1").arg(s + 1), t * 270'000 + s * 27'000);
            for (int p = 0; p < 10; ++p)
                add(sub + QStringLiteral("p%1").arg(p), sub, QStringLiteral("Point %1").arg(p + 1),
                    t * 270'000 + s * 27'000 + p * 2'700);
        }
    }
    return RecordingMindMap(nodes);
}

struct CanvasScene
{
    CanvasScene()
    {
        environment.install(&canvas);
        canvas.setFixedSize(1040, 620);
        canvas.setMap(largeMap(), {}, true);
        canvas.show();
        settle();
        canvas.setZoom(1);
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // What the window paints on its next turn, as it would on screen.
    void repaint()
    {
        QCoreApplication::sendPostedEvents(canvas.window(), QEvent::UpdateRequest);
    }

    // Until the connector layers the canvas asked the pool for after its paint are drawn.
    void awaitLayers()
    {
        QCoreApplication::processEvents();
        QElapsedTimer waited;
        waited.start();
        while (canvas.connectorLayersUnderWay() > 0 && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    FixedDesktopAppearance desktop;
    ViewEnvironment environment{desktop};
    MindMapCanvasViewport canvas;
};

void MindMapCanvas_pan(benchmark::State &state)
{
    CanvasScene scene;
    QScrollBar *down = scene.canvas.verticalScrollBar();
    down->setValue(down->maximum() / 2);
    scene.settle();
    double cpu = 0;
    qint64 steps = 0;
    int direction = 1;
    for (auto _ : state) {
        const double start = canvasBenchCPUSeconds();
        if (down->value() >= down->maximum() || down->value() <= 0)
            direction = -direction;
        down->setValue(down->value() + direction * MindMapCanvasViewport::keyboardStep);
        scene.repaint();
        const double spent = canvasBenchCPUSeconds() - start;
        cpu += spent;
        ++steps;
        state.SetIterationTime(spent);
    }
    state.counters["main_cpu_us"] = steps > 0 ? cpu / double(steps) * 1e6 : 0;
    state.counters["cards_painted"] = scene.canvas.paintedCards();
}

void MindMapCanvas_zoom(benchmark::State &state)
{
    CanvasScene scene;
    scene.canvas.verticalScrollBar()->setValue(scene.canvas.verticalScrollBar()->maximum() / 2);
    scene.repaint();
    scene.awaitLayers();
    double cpu = 0;
    qint64 steps = 0;
    qint64 fromLayer = 0;
    bool in = true;
    for (auto _ : state) {
        if (!MindMapZoom::canZoomIn(scene.canvas.zoom()))
            in = false;
        else if (!MindMapZoom::canZoomOut(scene.canvas.zoom()))
            in = true;
        const double next = in ? MindMapZoom::zoomedIn(scene.canvas.zoom()) : MindMapZoom::zoomedOut(scene.canvas.zoom());
        const double start = canvasBenchCPUSeconds();
        scene.canvas.setZoom(next);
        scene.repaint();
        const double spent = canvasBenchCPUSeconds() - start;
        cpu += spent;
        ++steps;
        fromLayer += scene.canvas.paintedConnectorsFromLayer() ? 1 : 0;
        state.SetIterationTime(spent);
        scene.awaitLayers();
    }
    state.counters["main_cpu_us"] = steps > 0 ? cpu / double(steps) * 1e6 : 0;
    state.counters["cards_painted"] = scene.canvas.paintedCards();
    state.counters["from_layer"] = steps > 0 ? double(fromLayer) / double(steps) : 0;
}

} // namespace

BENCHMARK(MindMapCanvas_pan)->Name("MindMapCanvas/pan")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(MindMapCanvas_zoom)->Name("MindMapCanvas/zoom")->UseManualTime()->Unit(benchmark::kMicrosecond);
