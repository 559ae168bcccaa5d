// What a live session repaints: each frame of an animation (the recording dot's pulse, the
// clock's roll, the newest caption's caret) repaints its own widget and none of the widgets
// behind it, and a hidden page or a minimised window repaints nothing at all.

#include "captions/CaptionStageView.h"
#include "captions/LivePage.h"
#include "kit/RecordingDot.h"
#include "kit/RollingClockText.h"
#include "LiveCaptionsTestSupport.h"
#include "shell/RecordingClock.h"
#include "shell/WorkbenchRecordingControls.h"
#include "style/AnimationTicker.h"
#include "support/EventLoopWaits.h"
#include "support/ManualFrames.h"
#include "support/PaintCounter.h"
#include "workbench/WorkbenchNavigator.h"
#include "workspace/ModelTestAccess.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <initializer_list>
#include <string>

using namespace WorkbenchWindowTest;
using namespace LiveCaptionsTest;

namespace {

// Counts the ticks of the shared frame schedule, on which every animation here draws.
class FrameCount final
{
public:
    FrameCount()
        : m_ticks(AnimationTicker::frames().subscribe(&m_context, [this](const QDateTime &) { ++count; }))
    {
    }

    int count = 0;

private:
    QObject m_context;
    AnimationTicker::Subscription m_ticks;
};

std::vector<TranscriptSegment> lectureWithAGrowingLine()
{
    std::vector<TranscriptSegment> segments;
    for (int n = 0; n < 6; ++n) {
        const QString id = s("seg-%1").arg(n);
        segments.push_back(segment(id, LanguageCode::english,
                                   s("A finished sentence of the lecture, number %1.").arg(n), qint64(n) * 3000));
        segments.push_back(segment(id + s(":translation:es"), LanguageCode::spanish,
                                   s("Una frase terminada de la clase, número %1.").arg(n), qint64(n) * 3000,
                                   LanguageCode::spanish));
    }
    // The newest source is still being spoken: it draws its caret on the frame schedule.
    TranscriptSegment growing = segment(s("seg-6"), LanguageCode::english, s("And the next one is"), 18000);
    growing.isFinal = false;
    segments.push_back(growing);
    return segments;
}

class LiveRepaintTest : public LiveCaptionsWindowTest
{
protected:
    void SetUp() override
    {
        LiveCaptionsWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        page = qobject_cast<LivePage *>(window->livePage());
        ASSERT_NE(page, nullptr);
        auto *list = page->stage()->findChild<QAbstractScrollArea *>(s("caption-stage-list"));
        ASSERT_NE(list, nullptr);
        viewport = list->viewport();
        controls = window->findChild<WorkbenchRecordingControls *>();
        ASSERT_NE(controls, nullptr);
        ModelTestAccess::capture(model().live()).sourceLanguage.set(LanguageCode::english);
        ModelTestAccess::capture(model().live()).selectedOutput.set(LanguageCode::spanish);
        signIn();
        setPhase(LiveSessionPhase::capturing);
        setTranscript(lectureWithAGrowingLine());
        // The start button's change of label as the session began (a picture of the old
        // label fading over it) is over.
        ASSERT_TRUE(waitUntil([&] { return controls->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).isEmpty(); }));
        settle(); // and the repaint of the place it left
    }

    // How the live page leaves the screen while the session goes on.
    enum class Away { otherPage, minimised };
    void goAway(Away away)
    {
        if (away == Away::minimised) {
            window->showMinimized();
            return;
        }
        WorkbenchNavigation navigation;
        navigation.route = WorkbenchRoute::allRecordings();
        window->navigation().setNavigation(navigation);
    }
    void comeBack(Away away)
    {
        if (away == Away::minimised)
            window->showNormal();
        else
            window->navigation().setNavigation(WorkbenchNavigation());
    }

    // Starts a roll of the toolbar clock's digits.
    void tickTheClock()
    {
        ModelTestAccess::clock(model().live()).elapsedMs.set(model().live().clock().elapsedMs.get() + 1000);
        settle();
    }

    LivePage *page = nullptr;
    QWidget *viewport = nullptr;
    WorkbenchRecordingControls *controls = nullptr;
};

} // namespace

TEST_F(LiveRepaintTest, EachAnimationFrameRepaintsOnlyTheAnimatedWidgets)
{
    RecordingClock &clock = *controls->clock();
    ASSERT_TRUE(clock.isVisible());
    ASSERT_TRUE(clock.dot()->isPulsing());
    ASSERT_TRUE(page->stage()->isVisible());

    PaintCounter paints;
    tickTheClock();
    struct Animated
    {
        const char *name;
        const QWidget *widget;
    };
    const Animated animated[] = {
        {"the recording dot", clock.dot()},
        {"the clock's rolling digits", clock.clockText()},
        {"the caption list's newest row", viewport},
    };
    for (const Animated &a : animated)
        EXPECT_TRUE(waitUntil([&] { return paints.of(a.widget) >= 3; })) << a.name << " did not repaint";

    // Nothing behind them repaints: not the toolbar under the clock, nor the stage, the page,
    // the page stack and the window behind the caption list. (The list's scroll indicator
    // moves only with the rows, which did not change.)
    for (const QWidget *widget : paints.repaintedIn(*window)) {
        const bool isAnimated = std::any_of(std::begin(animated), std::end(animated),
                                            [&](const Animated &a) { return a.widget == widget; });
        EXPECT_TRUE(isAnimated) << "a frame repainted " << widget->metaObject()->className() << " '"
                                << widget->objectName().toStdString() << "'; all: " << paints.describeIn(*window);
    }
}

TEST_F(LiveRepaintTest, ACaptionEventRepaintsTheListAndNothingBehindIt)
{
    PaintCounter paints;
    std::vector<TranscriptSegment> segments = lectureWithAGrowingLine();
    segments.back().text += s(" about enzymes");
    ModelTestAccess::captions(model().live()).transcriptSegments.modify(
        [&](CaptionTranscript &transcript) { transcript.assign(std::move(segments)); });
    EXPECT_TRUE(waitUntil([&] { return paints.of(viewport) >= 1; }));
    settle();
    for (const QWidget *behind : std::initializer_list<const QWidget *>{page, page->stage(), viewport->parentWidget(),
                                                                        page->parentWidget()})
        EXPECT_EQ(paints.of(behind), 0) << behind->metaObject()->className() << "; all: " << paints.describeIn(*window);
}

TEST_F(LiveRepaintTest, CaptionsThatArriveBetweenTicksAreDrawnWithTheNextTickOrAtTheUsersKey)
{
    AnimationTicker::ManualTime time(AnimationTicker::now());
    settle();
    std::vector<TranscriptSegment> segments = lectureWithAGrowingLine();
    const auto growTheNewestLine = [&](const QString &word) {
        segments.back().text += word;
        ModelTestAccess::captions(model().live()).transcriptSegments.modify(
            [&](CaptionTranscript &transcript) { transcript.assign(segments); });
        settle();
    };

    for (const char *user : {"", "a key"}) {
        SCOPED_TRACE(*user ? user : "no input");
        PaintCounter paints;
        // Three messages between two ticks: none has a repaint of its own.
        growTheNewestLine(s(" about"));
        growTheNewestLine(s(" the"));
        growTheNewestLine(s(" cell"));
        EXPECT_EQ(paints.flushesOf(*window), 0) << paints.describeIn(*window);
        EXPECT_EQ(paints.of(viewport), 0);

        if (*user) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
            QCoreApplication::sendEvent(window->windowHandle(), &press);
        } else {
            time.advanceBy(oneFrameMs);
        }
        settle();
        EXPECT_EQ(paints.flushesOf(*window), 1) << "one repaint for the three";
        EXPECT_GE(paints.of(viewport), 1) << "the captions were drawn";
        time.advanceBy(oneFrameMs); // the next messages start between two ticks
        settle();
    }
}

TEST_F(LiveRepaintTest, AHiddenPageOrAMinimisedWindowPaintsNothing)
{
    const struct
    {
        const char *name;
        Away away;
    } cases[] = {{"another page shown", Away::otherPage}, {"the window minimised", Away::minimised}};
    RecordingDot &dot = *controls->clock()->dot();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(waitUntil([&] { return dot.isPulsing() && page->isVisible(); }));
        goAway(c.away);
        settle();
        EXPECT_TRUE(waitUntil([&] { return !dot.isPulsing(); })) << "the toolbar's dot keeps its timer";

        PaintCounter paints;
        FrameCount frames;
        // The schedule keeps running for the return button's clock (on another page), or
        // for this counter alone.
        ASSERT_TRUE(waitUntil([&] { return frames.count >= 4; }));
        for (const QWidget *unseen : std::initializer_list<const QWidget *>{viewport, page, &dot,
                                                                            controls->clock()->clockText()})
            EXPECT_EQ(paints.of(unseen), 0) << unseen->metaObject()->className();

        comeBack(c.away);
        settle();
        EXPECT_TRUE(waitUntil([&] { return dot.isPulsing() && paints.of(&dot) >= 2 && paints.of(viewport) >= 2; }))
            << "the animations resume when the page is seen again";
    }
}
