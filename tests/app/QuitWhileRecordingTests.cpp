#include "app/QuitWhileRecording.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QObject>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

using Decision = QuitWhileRecording::Decision;

TEST(QuitWhileRecording, TheDecisionFollowsRecordingFinishingAndSettling)
{
    struct Case
    {
        bool recording;
        bool finishing;
        bool settling;
        Decision decision;
    };
    const Case cases[] = {
        {false, false, false, Decision::quit},
        {false, true, false, Decision::quit},
        {false, false, true, Decision::quitWhenFinished},
        {false, true, true, Decision::quitWhenFinished},
        {true, false, false, Decision::ask},
        {true, false, true, Decision::ask},
        {true, true, false, Decision::quitWhenFinished},
        {true, true, true, Decision::quitWhenFinished},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuitWhileRecording::decision(c.recording, c.finishing, c.settling), c.decision)
            << c.recording << c.finishing << c.settling;
}

// Where the stops settle when the test says so.
class Settlement final : public QObject
{
    Q_OBJECT
public:
    // The waiting coroutine resumes on a later turn of the event loop.
    void settle()
    {
        Q_EMIT settled();
        QCoreApplication::processEvents();
    }
Q_SIGNALS:
    void settled();
};

QCoro::Task<void> waitForSettlement(Settlement *settlement)
{
    co_await qCoro(settlement, &Settlement::settled);
}

// The coordinator over a recording the test controls: its questions are kept for the test
// to answer, its timers are fired by the test, never by the clock.
class QuitTest : public ::testing::Test
{
protected:
    struct Question
    {
        QString message;
        QString confirmTitle;
        std::function<void(bool)> answer;
    };
    struct Timer
    {
        std::chrono::milliseconds delay;
        std::function<void()> callback;
    };

    QuitTest()
        : quit(QuitWhileRecording::Services{
              [this] { return decision; },
              [this] {
                  ++stopsStarted;
                  return waitForSettlement(&settlement);
              },
              [this](const QString &message, const QString &title, std::function<void(bool)> answer) {
                  questions.push_back({message, title, std::move(answer)});
              },
              [this] { ++terminations; },
              [this](std::chrono::milliseconds delay, std::function<void()> callback) {
                  timers.push_back({delay, std::move(callback)});
              },
          })
    {
    }

    // Fires the timers set for `delay` so far.
    void fire(std::chrono::milliseconds delay)
    {
        std::vector<Timer> due;
        std::erase_if(timers, [&](Timer &timer) {
            if (timer.delay != delay)
                return false;
            due.push_back(std::move(timer));
            return true;
        });
        for (Timer &timer : due)
            timer.callback();
    }

    // Answers the newest question.
    void answer(bool confirmed)
    {
        ASSERT_FALSE(questions.empty());
        auto reply = questions.back().answer;
        reply(confirmed);
    }

    Decision decision = Decision::ask;
    Settlement settlement;
    int stopsStarted = 0;
    int terminations = 0;
    std::vector<Question> questions;
    std::vector<Timer> timers;
    QuitWhileRecording quit;
};

TEST_F(QuitTest, WithNothingRecordingEitherRouteQuitsAtOnce)
{
    decision = Decision::quit;
    quit.requestQuit();
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(stopsStarted, 0);

    QuitWhileRecording again(QuitWhileRecording::Services{
        [] { return Decision::quit; }, nullptr, nullptr, [this] { ++terminations; }, nullptr});
    again.terminationRequested();
    EXPECT_EQ(terminations, 2);
}

TEST_F(QuitTest, WhileRecordingTheUserIsAskedAfterTheRequestAndCancelKeepsRecording)
{
    quit.requestQuit();
    EXPECT_TRUE(questions.empty()) << "asked only on a later turn";
    fire(0ms);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].message, QStringLiteral("Stop the recording and quit?"));
    EXPECT_EQ(questions[0].confirmTitle, QStringLiteral("Stop and Quit"));
    // A second Ctrl+Q while the question is up shows no second one.
    quit.requestQuit();
    fire(0ms);
    EXPECT_EQ(questions.size(), 1u);

    answer(false);
    EXPECT_FALSE(quit.isWaitingToQuit());
    EXPECT_EQ(stopsStarted, 0);
    EXPECT_EQ(terminations, 0);

    // Asked again, and confirmed: the recording stops and the app ends once it has settled.
    quit.requestQuit();
    fire(0ms);
    ASSERT_EQ(questions.size(), 2u);
    answer(true);
    EXPECT_TRUE(quit.isWaitingToQuit());
    EXPECT_EQ(stopsStarted, 1);
    EXPECT_EQ(terminations, 0);

    // Every other quit meanwhile is refused, and asks nothing.
    decision = Decision::quitWhenFinished;
    quit.requestQuit();
    quit.terminationRequested();
    fire(0ms);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(stopsStarted, 1);
    EXPECT_EQ(terminations, 0);

    settlement.settle();
    EXPECT_FALSE(quit.isWaitingToQuit());
    EXPECT_EQ(terminations, 1);
    // The bound's timer of a wait that has ended does nothing.
    fire(QuitWhileRecording::waitBound);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(terminations, 1);
}

TEST_F(QuitTest, AStopThatIsAlreadySettlingIsWaitedForWithoutAQuestion)
{
    decision = Decision::quitWhenFinished;
    quit.requestQuit();
    fire(0ms);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(quit.isWaitingToQuit());
    settlement.settle();
    EXPECT_EQ(terminations, 1);
}

TEST_F(QuitTest, AWaitThatOutlastsTheBoundOffersToQuitAnyway)
{
    quit.requestQuit();
    fire(0ms);
    answer(true);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].delay, 10s);

    fire(10s);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].confirmTitle, QStringLiteral("Quit Anyway"));
    // Waiting on is allowed; a later quit offers again.
    answer(false);
    EXPECT_TRUE(quit.isWaitingToQuit());
    EXPECT_EQ(terminations, 0);
    quit.requestQuit();
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[2].confirmTitle, QStringLiteral("Quit Anyway"));
    answer(true);
    EXPECT_EQ(terminations, 1);

    // A stop that settles afterwards ends nothing a second time.
    settlement.settle();
    EXPECT_EQ(terminations, 1);
}

TEST_F(QuitTest, TheDesktopsRequestStopsWithoutAskingAndQuitsAtTheBoundAtTheLatest)
{
    quit.terminationRequested();
    EXPECT_EQ(stopsStarted, 1);
    EXPECT_TRUE(quit.isWaitingToQuit());
    fire(0ms);
    EXPECT_TRUE(questions.empty());
    fire(10s);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(terminations, 1);
}

TEST_F(QuitTest, TheDesktopsRequestAnswersAQuestionLeftOpen)
{
    quit.requestQuit();
    fire(0ms);
    ASSERT_EQ(questions.size(), 1u);
    quit.terminationRequested();
    EXPECT_EQ(stopsStarted, 1);
    // The question's late answer changes nothing.
    answer(false);
    EXPECT_TRUE(quit.isWaitingToQuit());
    settlement.settle();
    EXPECT_EQ(terminations, 1);
}

TEST_F(QuitTest, ClosingTheMainWindowWhileRecordingIsAQuitThatAsksFirst)
{
    decision = Decision::quit;
    EXPECT_TRUE(quit.mayCloseMainWindow());
    EXPECT_EQ(terminations, 0) << "the close itself ends the app";

    decision = Decision::ask;
    EXPECT_FALSE(quit.mayCloseMainWindow());
    fire(0ms);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].message, QuitWhileRecording::message());
    // Closed again while the question is up: still no, and no second question.
    EXPECT_FALSE(quit.mayCloseMainWindow());
    fire(0ms);
    EXPECT_EQ(questions.size(), 1u);
    answer(true);
    EXPECT_FALSE(quit.mayCloseMainWindow()) << "the stop is settling";
    settlement.settle();
    EXPECT_EQ(terminations, 1);
    // Ending the app closes the window.
    EXPECT_TRUE(quit.mayCloseMainWindow());
}

} // namespace

#include "QuitWhileRecordingTests.moc"
