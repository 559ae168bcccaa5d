// The caption stage of a live lecture, offscreen and in process, at 1180 × 700, following.
// The transcript holds sources in English, each followed by its Spanish translation (so
// 18,000 segments are 9,000 rows), with sentences of everyday lecture lengths.
//
//   EventToPixels/N: one segment appended to a transcript of N segments, the caption row
//     model the stage views brought up to date (the stage hears of the changed rows alone),
//     and the stage repainted; timed from the append to the end of the repaint. Every 30 events the
//     transcript is cut back to N segments (untimed). The stage's clock moves on by the
//     lecture's pace between events (a segment every 0.6 s), so each event starts the
//     rows' transitions afresh as it does in a lecture, rather than piling the cut-backs'
//     leaving rows onto the next events. Against 8 ms at 18,000 segments, and within 1.5 ×
//     of the figure at 1,000.
//   ScrollFrame/position: the paint of one frame while scrolling through 18,000 segments
//     near the top, the middle and the bottom, 40 points a frame. Against 8 ms.
//   EntranceFrames: the frames of a new translated caption's entrance at the end of 18,000
//     segments (the rows gliding up 0.25 s, the new row fading in), after the change's own
//     repaint; "frames" a caption, and "rows_from_layers" the rows laid from a kept layer
//     instead of drawn again.
//   FirstLayout/N: measuring every row of a fresh stage (a new window, or a new width):
//     a one-off cost, not a frame.
#include "captions/CaptionRowModel.h"
#include "captions/CaptionStageView.h"
#include "kit/FramePacedRepaint.h"
#include "LectureTranscript.h"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

const char *const sentences[] = {
    "So let us pick up where we stopped last week.",
    "The question is how the cell gets energy out of the food we eat, and the short answer is: slowly, in many "
    "small steps.",
    "Glycolysis happens in the cytoplasm.",
    "It splits glucose into two molecules of pyruvate and gains a little ATP on the way, which is enough for a "
    "short sprint but not for a marathon.",
    "Write that down, it will be on the exam.",
    "Then pyruvate enters the mitochondria, and this is where most of the interesting chemistry happens.",
    "Any questions so far?",
    "The citric acid cycle releases carbon dioxide and loads the carriers NADH and FADH2 with electrons that "
    "the transport chain will use later.",
};
const char *const translations[] = {
    "Retomemos donde lo dejamos la semana pasada.",
    "La pregunta es cómo obtiene la célula energía de los alimentos que comemos, y la respuesta corta es: "
    "despacio, en muchos pasos pequeños.",
    "La glucólisis ocurre en el citoplasma.",
    "Divide la glucosa en dos moléculas de piruvato y gana un poco de ATP por el camino, suficiente para un "
    "esprint corto pero no para un maratón.",
    "Apunten eso, saldrá en el examen.",
    "Luego el piruvato entra en las mitocondrias, y aquí ocurre la química más interesante.",
    "¿Alguna pregunta hasta ahora?",
    "El ciclo del ácido cítrico libera dióxido de carbono y carga los transportadores NADH y FADH2 con "
    "electrones que la cadena de transporte usará después.",
};
constexpr int sentenceCount = int(std::size(sentences));

// The n-th segment: captions in order, each source before its translation.
TranscriptSegment lectureSegment(qsizetype n)
{
    const int caption = int(n / 2);
    const bool translated = n % 2 == 1;
    TranscriptSegment s;
    s.id = QStringLiteral("lecture:source:%1").arg(caption);
    if (translated)
        s.id = QStringLiteral("lecture:translation:%1").arg(caption);
    s.language = translated ? LanguageCode::spanish : LanguageCode::english;
    if (translated)
        s.targetLanguage = LanguageCode::spanish;
    s.text = QString::fromUtf8((translated ? translations : sentences)[caption % sentenceCount]);
    s.startMs = qint64(caption) * 1200;
    s.endMs = s.startMs + 1100;
    s.isFinal = true;
    return s;
}

CaptionTranscript lecture(qsizetype segments)
{
    return lectureTranscript(segments, lectureSegment);
}

// A shown stage viewing the rows of a transcript, as the live page holds it.
struct Page
{
    CaptionTranscript transcript;
    CaptionRowModel rows;
    CaptionStageView stage;

    explicit Page(qsizetype segments)
        : transcript(lecture(segments))
    {
        stage.resize(1180, 700);
        stage.setLanguages(LanguageCode::english, LanguageCode::spanish);
        stage.setMode(CaptionStageView::Mode::live(false));
        rows.setTranscript(transcript, LanguageCode::spanish);
        stage.setRowModel(&rows);
        stage.show();
        QApplication::processEvents();
    }

    void read() { rows.setTranscript(transcript, LanguageCode::spanish); }
};

// How often a segment arrives in the lecture: a caption and its translation every 1.2 s.
constexpr std::chrono::milliseconds segmentPace{600};

void EventToPixels(benchmark::State &state)
{
    constexpr qsizetype cutBackEvery = 30;
    const qsizetype size = state.range(0);
    Page page(size);
    Clock::time_point lectureTime = Clock::now();
    page.stage.setClock([&lectureTime] { return lectureTime; });
    qsizetype next = size;
    qint64 events = 0;
    for (auto _ : state) {
        lectureTime += segmentPace;
        const auto start = Clock::now();
        page.transcript.append(lectureSegment(next++));
        page.read();
        // A live caption's repaint waits for the frame clock's next tick; the one measured
        // here is the paint that tick makes.
        FramePacedRepaint::releaseAll();
        page.stage.repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (++events % cutBackEvery == 0) {
            page.transcript.truncate(size);
            next = size;
            page.read();
            lectureTime += segmentPace;
            page.stage.advanceMotion();
            QApplication::processEvents();
        }
    }
    state.counters["rows"] = double(page.stage.rowCount());
    state.counters["following"] = page.stage.isFollowingLatest() ? 1 : 0;
    // Whether the last event was drawn with the rows moving, as on screen.
    state.counters["moving"] = page.stage.isAnimatingRows() ? 1 : 0;
}
BENCHMARK(EventToPixels)->Arg(1000)->Arg(18000)->UseManualTime()->Unit(benchmark::kMillisecond);

void EntranceFrames(benchmark::State &state)
{
    constexpr qsizetype size = 18000;
    constexpr std::chrono::milliseconds frame{33};
    Page page(size);
    Clock::time_point lectureTime = Clock::now();
    page.stage.setClock([&lectureTime] { return lectureTime; });
    qsizetype next = size;
    qint64 frames = 0;
    const qint64 layeredBefore = page.stage.layeredRowCount();
    for (auto _ : state) {
        state.PauseTiming();
        if (next >= size + 60) {
            page.transcript.truncate(size);
            next = size;
            page.read();
            lectureTime += 1s;
            page.stage.advanceMotion();
            QApplication::processEvents();
        }
        lectureTime += 2 * segmentPace;
        page.transcript.append(lectureSegment(next++));
        page.transcript.append(lectureSegment(next++));
        page.read();
        FramePacedRepaint::releaseAll();
        page.stage.repaint();
        state.ResumeTiming();
        while (page.stage.isAnimatingRows()) {
            lectureTime += frame;
            page.stage.advanceMotion();
            QApplication::processEvents();
            ++frames;
        }
    }
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.counters["rows_from_layers"]
        = benchmark::Counter(double(page.stage.layeredRowCount() - layeredBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(EntranceFrames)->Unit(benchmark::kMillisecond);

void ScrollFrame(benchmark::State &state)
{
    constexpr int step = 40;
    Page page(18000);
    QScrollBar *bar = page.stage.findChild<QScrollBar *>();
    const int maximum = bar->maximum();
    const int from = int(double(maximum) * double(state.range(0)) / 100.0);
    int offset = std::clamp(from, 0, maximum - 40 * step);
    int direction = step;
    for (auto _ : state) {
        // One frame: the list moves, and what is on screen is painted.
        offset += direction;
        if (offset <= 0 || offset >= maximum || std::abs(offset - from) > 40 * step)
            direction = -direction;
        bar->setValue(offset);
        page.stage.repaint();
    }
    state.counters["rows"] = double(page.stage.rowCount());
}
BENCHMARK(ScrollFrame)->Arg(0)->Arg(50)->Arg(100)->ArgName("percent")->Unit(benchmark::kMillisecond);

void FirstLayout(benchmark::State &state)
{
    const qsizetype size = state.range(0);
    CaptionTranscript transcript = lecture(size);
    CaptionRowModel rows;
    rows.setTranscript(transcript, LanguageCode::spanish);
    for (auto _ : state) {
        CaptionStageView stage;
        stage.resize(1180, 700);
        stage.setRowModel(&rows);
        stage.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(stage.measuredRowCount());
    }
}
BENCHMARK(FirstLayout)->Arg(18000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
