// The floating captions window of the app itself: the real `voxtide` binary on a private X
// server, signed in, with a lecture playing into a private sound server. The window opens
// from the main window's toolbar at its size, records, pauses and stops from its own bar
// while its captions follow the lecture, and opens again where the student left it.
//
// Run through run-with-secret-service.sh (ctest does); run directly, it skips rather than
// touch the user's own keyring.

#include "app/AppEndToEndTest.h"

#include <QPoint>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace AppEndToEnd;

namespace {

class FloatingCaptionsEndToEnd : public AppEndToEnd::Test
{
protected:
    // The visible 520 × 180 window, or none.
    [[nodiscard]] std::optional<QString> captionsWindow() const
    {
        for (const auto &[id, geometry] : visibleWindows())
            if (geometry.width == 520 && geometry.height == 180)
                return id;
        return std::nullopt;
    }

    // Where the window's top-left corner is on the screen.
    [[nodiscard]] QPoint place(const QString &id) const
    {
        const QString shell = xdotool({s("getwindowgeometry"), s("--shell"), id});
        const QRegularExpressionMatch x = QRegularExpression(s("X=(-?\\d+)")).match(shell);
        const QRegularExpressionMatch y = QRegularExpression(s("Y=(-?\\d+)")).match(shell);
        return QPoint(x.captured(1).toInt(), y.captured(1).toInt());
    }
};

TEST_F(FloatingCaptionsEndToEnd, OpensAtItsSizeRecordsPausesAndStopsFromItsBarAndReopensWhereItWasLeft)
{
    if (!canPlayLectures())
        GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
    ASSERT_TRUE(storeSignedInSession());
    listenToTheComputer();
    const std::unique_ptr<QProcess> player =
        playLecture(s("Ribosomes read the message and join the amino acids in order."), 60);
    ASSERT_TRUE(player) << "espeak-ng, sox or the sound server failed";

    ASSERT_NO_FATAL_FAILURE(launchBootstrapped());

    // The toolbar's captions button opens the floating window at 520 × 180.
    qsizetype mark = now();
    ASSERT_TRUE(click(s("floating-captions-toggle"))) << diagnostics();
    std::optional<QString> window;
    ASSERT_TRUE(spinUntil([&] { return (window = captionsWindow()).has_value(); })) << diagnostics();

    // Its own bar starts the recording; its captions follow the lecture.
    ASSERT_TRUE(click(s("captions-panel-start-stop"), mark)) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Control> stop = control(s("captions-panel-start-stop"), mark);
        return stop && stop->name == s("Stop recording");
    })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Control> stop = control(s("start-stop-recording"), mark);
        return stop && stop->name == s("Stop recording");
    })) << "the main window agrees: a recording runs\n"
        << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const qsizetype at = output.lastIndexOf("\ncaptions: ");
        return at > mark && !output.mid(at, 40).startsWith("\ncaptions: 0 rows");
    })) << diagnostics();
    EXPECT_TRUE(screenshot(s("e2e-floating-captions-recording")));

    // Pause, from the bar: the main window's clock says so.
    mark = now();
    ASSERT_TRUE(click(s("captions-panel-pause"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Control> clock = control(s("recording-clock"), mark);
        return clock && clock->name.startsWith(s("Paused at "));
    })) << diagnostics();

    // Stop, from the bar: both windows are back at rest.
    mark = now();
    ASSERT_TRUE(click(s("captions-panel-start-stop"))) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return control(s("start-recording"), mark).has_value(); })) << diagnostics();

    // Moved by the student, closed, and opened again: where it was left.
    const QPoint moved(300, 420);
    mark = now();
    (void)xdotool({s("windowmove"), *window, QString::number(moved.x()), QString::number(moved.y())});
    ASSERT_TRUE(spinUntil([&] { return place(*window) == moved; })) << diagnostics();
    // Its close button where the report shows it after the move.
    ASSERT_TRUE(click(s("captions-panel-close"), mark)) << diagnostics();
    mark = now();
    ASSERT_TRUE(spinUntil([&] { return !captionsWindow().has_value(); })) << diagnostics();
    ASSERT_TRUE(click(s("floating-captions-toggle"), mark)) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return (window = captionsWindow()).has_value(); })) << diagnostics();
    EXPECT_TRUE(spinUntil([&] { return place(*window) == moved; }, std::chrono::seconds(10)))
        << "opened at " << place(*window).x() << "," << place(*window).y() << diagnostics();

    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
