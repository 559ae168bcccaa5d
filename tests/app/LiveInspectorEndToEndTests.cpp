// The inspector beside a lecture, in the app itself: the real `voxtide` binary on a private
// X server, signed in, records a lecture played into the private sound server. Ctrl+Alt+I
// opens the inspector, which shows the rolling summary and then the outline, growing and
// keeping its newest point in view; scrolling the outline up stops that, as on the caption
// stage, and later points leave the reader where they are.
//
// Run through run-with-secret-service.sh (ctest does); run directly, it skips rather than
// touch the user's own keyring.

#include "app/AppEndToEndTest.h"

#include "standin/RealtimeRoutes.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace AppEndToEnd;

namespace {

class LiveInspectorEndToEnd : public AppEndToEnd::Test
{
protected:
    // The outline the screen report showed last after `from`: its points and whether it
    // keeps the newest in view.
    struct Outline
    {
        int points = 0;
        bool following = false;
    };
    [[nodiscard]] std::optional<Outline> outline(qsizetype from) const
    {
        static const QRegularExpression line(s("^(\\d+) points, (following|not following)$"));
        const std::optional<QRegularExpressionMatch> match = lastLineAfter("outline: ", line, from);
        if (!match)
            return std::nullopt;
        return Outline{match->captured(1).toInt(), match->captured(2) == u"following"};
    }

    // The middle of the newest row of the outline in view that shows `text`, as reported
    // after `from`.
    [[nodiscard]] std::optional<QPoint> outlineRow(const QString &text, qsizetype from) const
    {
        return rowCentre(s("live-outline-rows"), text, from);
    }
    [[nodiscard]] bool outlineRowShows(const QString &text, qsizetype from) const
    {
        return outlineRow(text, from).has_value();
    }

    // An outline of `count` points from the service, newer than any the session sent.
    void sendOutline(int count, qint64 batch)
    {
        backend.onServerThread([count, batch](StandInServer &server, StandInState &state) {
            QJsonArray points;
            for (int i = 1; i <= count; ++i)
                points.append(QJsonObject{{s("id"), s("long-%1").arg(i)},
                                          {s("text"), s("第%1点：酶降低了反应开始所需的能量。").arg(i)},
                                          {s("level"), i % 7 == 0 ? s("high") : s("note")},
                                          {s("startMs"), qint64(i) * 2000},
                                          {s("segmentIds"), QJsonArray{s("seg-%1").arg(i)}}});
            const QJsonObject event{{s("type"), s("recording.outline.updated")},
                                    {s("targetLanguage"), s("zh-CN")},
                                    {s("batchSequence"), batch},
                                    {s("sessionKind"), s("lecture")},
                                    {s("tagMeaning"), s("importance")},
                                    {s("points"), points},
                                    {s("terms"), QJsonArray{}}};
            for (auto session = state.realtime.sessions.cbegin(); session != state.realtime.sessions.cend(); ++session)
                (void)RealtimeEndpoint::of(server)->sendEvent(session.key(), event);
        });
    }
};

TEST_F(LiveInspectorEndToEnd, TheSummaryAndTheOutlineGrowBesideTheLectureAndScrollingUpStopsFollowing)
{
    if (!canPlayLectures())
        GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
    ASSERT_TRUE(storeSignedInSession());
    listenToTheComputer();

    ASSERT_NO_FATAL_FAILURE(launchBootstrapped());
    const std::unique_ptr<QProcess> player =
        playLecture(s("Enzymes lower the energy a reaction needs to begin."), 120);
    ASSERT_TRUE(player) << "espeak-ng, sox or the sound server failed";

    qsizetype mark = now();
    ASSERT_TRUE(click(s("start-recording"))) << diagnostics();
    ASSERT_TRUE(captionRowsReach(1, mark)) << diagnostics();

    // The inspector, by its key: the rolling summary comes first.
    const std::vector<std::pair<QString, Geometry>> windows = waitForWindows(1);
    ASSERT_FALSE(windows.empty()) << diagnostics();
    focusWindow(windows.front().first);
    const auto inspectorToggleReads = [&](const QString &name, qsizetype from) {
        return spinUntil([&] {
            const std::optional<Control> toggle = control(s("inspector-toggle"), from);
            return toggle && toggle->name == name;
        });
    };
    // A first start shows the column; it is closed here so that the key opens it.
    if (const std::optional<Control> toggle = control(s("inspector-toggle")); toggle && toggle->name == s("Hide inspector")) {
        mark = now();
        press("ctrl+alt+i");
        ASSERT_TRUE(inspectorToggleReads(s("Show inspector"), mark)) << diagnostics();
    }
    mark = now();
    press("ctrl+alt+i");
    ASSERT_TRUE(inspectorToggleReads(s("Hide inspector"), mark)) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return lineAfter("summary: ", mark).has_value(); })) << diagnostics();
    EXPECT_TRUE(lineAfter("summary: ", mark)->contains("segments so far")) << diagnostics();

    // Then the outline, which grows and keeps its newest point in view.
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Outline> shown = outline(mark);
        return shown && shown->points >= 5 && shown->following;
    })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Outline> shown = outline(mark);
        return shown && shown->points >= 10 && shown->following;
    })) << diagnostics();
    EXPECT_TRUE(screenshot(s("e2e-live-inspector-growing")));

    // A long outline: the newest point is in view at the bottom.
    mark = now();
    sendOutline(60, 1000);
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Outline> shown = outline(mark);
        return shown && shown->points == 60 && shown->following
               && outlineRowShows(s("第60点"), mark);
    })) << diagnostics();
    EXPECT_TRUE(screenshot(s("e2e-live-inspector-following")));

    // Scrolling up leaves the newest point, and the outline stops following it. The wheel
    // may meet the outline still gliding to its newest point, which wins; the reader turns
    // it again, over the newest row as the window shows it then, until the outline lets go.
    bool letGo = false;
    for (int turn = 0; turn < 5 && !letGo; ++turn) {
        const std::optional<QPoint> newest = outlineRow(s("第60点"), 0);
        ASSERT_TRUE(newest) << diagnostics();
        mark = now();
        (void)xdotool({s("mousemove"), QString::number(newest->x() - 10 * turn), QString::number(newest->y()),
                       s("sleep"), s("0.2"), s("click"), s("--repeat"), s("8"), s("--delay"), s("60"), s("4")});
        letGo = spinUntil(
            [&] {
                const std::optional<Outline> shown = outline(mark);
                return shown && !shown->following;
            },
            std::chrono::seconds(5));
    }
    ASSERT_TRUE(letGo) << diagnostics();

    // A later point leaves the reader where they are.
    mark = now();
    sendOutline(61, 1001);
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Outline> shown = outline(mark);
        return shown && shown->points == 61;
    })) << diagnostics();
    EXPECT_FALSE(outline(mark)->following);
    EXPECT_FALSE(outlineRowShows(s("第61点"), mark)) << diagnostics();

    mark = now();
    ASSERT_TRUE(click(s("start-stop-recording"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return control(s("start-recording"), mark).has_value(); })) << diagnostics();
    player->kill();
    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
