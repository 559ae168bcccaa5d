// The small views that move by themselves: the recording dot, the breathing opacity,
// the rolling clock and the updated-ago label.

#include "kit/BreathingOpacity.h"
#include "kit/RecordingDot.h"
#include "kit/RollingClockText.h"
#include "kit/TextStyle.h"
#include "kit/UpdatedAgoText.h"
#include "kit/ViewEnvironment.h"
#include "style/AnimationClock.h"
#include "style/AnimationTicker.h"
#include "support/ManualFrames.h"
#include "support/PaintCounter.h"
#include "support/LayoutRequests.h"
#include "support/ScreenshotStage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

QDateTime referenceTime(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(978307200000 + qRound64(seconds * 1000), Qt::UTC);
}

struct Row
{
    ScreenshotStage stage{QSize(420, 40)};
    RecordingDot *dot = new RecordingDot(QColor(229, 72, 77));
    RollingClockText *clock = new RollingClockText;
    QLabel *listening = new QLabel(QStringLiteral("Listening…"));
    BreathingOpacity *breathing = new BreathingOpacity(*listening);
    UpdatedAgoText *updated = new UpdatedAgoText(QDateTime::currentDateTimeUtc().addSecs(-65));

    Row()
    {
        auto *panel = new QWidget;
        auto *layout = new QHBoxLayout(panel);
        layout->setContentsMargins(16, 0, 16, 0);
        layout->setSpacing(8);
        clock->setFont(textStyleFont(TextStyle::body));
        clock->setText(QStringLiteral("00:59"));
        layout->addWidget(dot);
        layout->addWidget(clock);
        layout->addSpacing(16);
        layout->addWidget(listening);
        layout->addStretch();
        layout->addWidget(updated);
        stage.setContent(panel, {});
    }
};

TEST(AnimatedIndicatorViews, ScreenshotsOfTheRowMidRoll)
{
    Row row;
    row.dot->setActive(true);
    row.clock->setActive(true);
    row.breathing->setActive(true);
    row.clock->setText(QStringLiteral("01:00"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Near half way into the roll, at an odd second (the dot at its faintest), mid-breath.
        row.dot->showTick(referenceTime(1));
        row.breathing->showTick(referenceTime(1.6));
        // Read before the shot: the real ticker keeps breathing while the stage paints.
        EXPECT_NEAR(row.breathing->opacity(), 0.45, 1e-6);
        row.clock->showTick(QDateTime::currentDateTimeUtc().addMSecs(120));
        (void)row.stage.shoot(QStringLiteral("animated-indicators"), appearance);
        EXPECT_EQ(row.clock->text(), QStringLiteral("01:00"));
        EXPECT_EQ(row.updated->text(), QStringLiteral("Updated 1 min ago"));
        EXPECT_NEAR(row.dot->opacityAt(referenceTime(1)), 0.30, 1e-9);
    }
}

// A host that fills itself with the colour it lays under a dot of its own.
class PaperHost final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), ViewEnvironment::of(this).color(WorkbenchStyle::paperShade()));
    }
};

// A dot on a backdrop draws each frame of its pulse from an image of it: every frame, in
// either look, colour and scale, is what the dot drawn straight over that colour shows.
TEST(AnimatedIndicatorViews, ADotOnABackdropShowsEachFrameAsTheDotDrawnOverThatColour)
{
    ScreenshotStage stage(QSize(60, 20));
    auto *host = new PaperHost;
    auto *layout = new QHBoxLayout(host);
    auto *imaged = new RecordingDot(QColor(229, 72, 77));
    auto *drawn = new RecordingDot(QColor(229, 72, 77));
    imaged->setBackdrop(WorkbenchStyle::paperShade());
    layout->addWidget(imaged);
    layout->addWidget(drawn);
    stage.setContent(host, {});
    imaged->setActive(true);
    drawn->setActive(true);

    const auto dotPixels = [](const QImage &image, const QWidget &dot) {
        const QPoint at = dot.mapTo(dot.window(), QPoint(0, 0));
        const qreal scale = image.devicePixelRatio();
        return image.copy(QRectF(QPointF(at) * scale, QSizeF(dot.size()) * scale).toRect());
    };
    const double frame = AnimationClock::frameInterval;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (const QColor color : {QColor(229, 72, 77), QColor(120, 120, 128)}) {
            imaged->setColor(color);
            drawn->setColor(color);
            // Across a period, and a frame of it again in the next.
            for (const double t : {0.0, frame, 0.5, 1.0, 1.4, 2 + frame}) {
                SCOPED_TRACE(testing::Message() << (appearance == Appearance::dark ? "dark" : "light") << ", "
                                                << color.name().toStdString() << ", t " << t);
                imaged->showTick(referenceTime(t));
                drawn->showTick(referenceTime(t));
                const QImage twice = stage.shoot(QStringLiteral("recording-dot-frame"), appearance);
                QImage once(stage.window().size(), QImage::Format_ARGB32_Premultiplied);
                once.fill(Qt::transparent);
                stage.window().render(&once);
                for (const QImage &image : {twice, once}) {
                    const QImage expected = dotPixels(image, *drawn);
                    ASSERT_EQ(dotPixels(image, *imaged), expected) << "at " << image.devicePixelRatio() << "×";
                    ASSERT_NE(expected.pixel(expected.width() / 2, expected.height() / 2), expected.pixel(0, 0))
                        << "a dot is drawn on the backdrop";
                }
            }
        }
    }
}

TEST(AnimatedIndicatorViews, InactiveIndicatorsStandStillAndUseNoTimer)
{
    Row row;
    (void)row.stage.shoot(QStringLiteral("animated-indicators-still"), Appearance::light);
    const int before = AnimationTicker::frames().subscriberCount();
    EXPECT_FALSE(row.dot->isPulsing());
    EXPECT_EQ(row.dot->opacityAt(referenceTime(1)), 1);
    EXPECT_EQ(row.breathing->opacity(), 1) << "the content is left unchanged";

    // An inactive clock replaces its characters at once.
    row.clock->setText(QStringLiteral("01:00"));
    EXPECT_FALSE(row.clock->isRolling());

    row.dot->setActive(true);
    EXPECT_TRUE(row.dot->isPulsing());
    EXPECT_EQ(AnimationTicker::frames().subscriberCount(), before + 1);
    row.stage.environment().setWindowOnScreen(false);
    EXPECT_FALSE(row.dot->isPulsing()) << "a covered window does no periodic work";
    EXPECT_FALSE(row.updated->isRefreshing());
    EXPECT_EQ(AnimationTicker::frames().subscriberCount(), before);
}

TEST(AnimatedIndicatorViews, AnActiveClockRollsOnlyAfterAChangeAndStopsTicking)
{
    Row row;
    row.clock->setActive(true);
    (void)row.stage.shoot(QStringLiteral("animated-indicators-clock"), Appearance::light);
    EXPECT_FALSE(row.clock->isRolling()) << "a newly shown clock does not roll";

    const int before = AnimationTicker::frames().subscriberCount();
    row.clock->setText(QStringLiteral("01:00"));
    EXPECT_TRUE(row.clock->isRolling());
    EXPECT_EQ(AnimationTicker::frames().subscriberCount(), before + 1);
    row.clock->showTick(QDateTime::currentDateTimeUtc().addSecs(1));
    EXPECT_FALSE(row.clock->isRolling());
    EXPECT_EQ(AnimationTicker::frames().subscriberCount(), before) << "a finished roll needs no more ticks";
}

// Each frame of a roll repaints the places whose digits change, and the window then shows
// what drawing the whole clock at that frame shows.
TEST(AnimatedIndicatorViews, ARollRepaintsOnlyTheChangingDigitsAndShowsTheWholeClocksFrame)
{
    ScreenshotStage stage(QSize(120, 30));
    auto *clock = new RollingClockText;
    clock->setFont(textStyleFont(TextStyle::body));
    clock->setBackdrop(WorkbenchStyle::paperShade());
    clock->setText(QStringLiteral("00:58"));
    stage.setContent(clock);
    clock->setActive(true);
    AnimationTicker::ManualTime time(AnimationTicker::now());
    (void)stage.shoot(QStringLiteral("animated-indicators-roll"), Appearance::light);

    const auto shown = [&] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QPoint at = clock->mapTo(&stage.window(), QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(stage.window().winId(), at.x(), at.y(), clock->width(), clock->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const int cell = clock->width() / 5;
    const struct
    {
        const char *text;
        int changedCells; // at the right end
    } changes[] = {{"00:59", 1}, {"01:00", 4}, {"01:01", 1}, {"01:10", 2}};
    for (const auto &change : changes) {
        SCOPED_TRACE(change.text);
        clock->setText(QString::fromLatin1(change.text));
        // Two changes before a tick repaint what either changed: here the tens digit
        // changes only in the first.
        if (std::string_view(change.text) == "01:10")
            clock->setText(QStringLiteral("01:11"));
        QRegion repainted;
        int paints = 0;
        for (int frame = 1; frame <= 5; ++frame) {
            const PaintCounter counter;
            time.advanceBy(oneFrameMs);
            const QImage onScreen = shown();
            repainted |= counter.regionOf(clock);
            paints += counter.of(clock);
            ASSERT_EQ(onScreen, clock->grab().toImage().convertToFormat(QImage::Format_RGB32)) << "frame " << frame;
        }
        EXPECT_FALSE(clock->isRolling());
        EXPECT_LE(repainted.boundingRect().width(), cell * change.changedCells + 2) << "all it repainted";
        EXPECT_GE(paints, 4) << "each frame of the roll";
    }
}

TEST(AnimatedIndicatorViews, AClockGivenAnotherFontDrawsItsDigitsInThatFont)
{
    // Each clock is drawn once before and once after the change: what it drew in the first
    // font must not be what it draws in the second.
    const auto drawn = [](RollingClockText &clock) {
        clock.resize(clock.sizeHint());
        return clock.grab().toImage();
    };
    RollingClockText changed;
    changed.setText(QStringLiteral("12:34"));
    changed.setFont(textStyleFont(TextStyle::caption));
    (void)drawn(changed);
    changed.setFont(textStyleFont(TextStyle::title2));

    // Given its font before its text, the fresh clock never measured anything in another.
    RollingClockText fresh;
    fresh.setFont(textStyleFont(TextStyle::title2));
    fresh.setText(QStringLiteral("12:34"));
    EXPECT_EQ(drawn(changed), drawn(fresh));
}

TEST(AnimatedIndicatorViews, AClockAsksForALayoutOnlyWhenItsTextChangesSize)
{
    QWidget host;
    auto *layout = new QHBoxLayout(&host);
    auto *clock = new RollingClockText;
    clock->setFont(textStyleFont(TextStyle::body));
    clock->setText(QStringLiteral("00:59"));
    layout->addWidget(clock);
    layout->addStretch();
    host.show();
    QCoreApplication::processEvents();

    LayoutRequests requests(host);
    clock->setText(QStringLiteral("01:00"));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.count, 0) << "a second of the same width laid the host out again";

    clock->setText(QStringLiteral("1:00:00"));
    QCoreApplication::processEvents();
    EXPECT_GT(requests.count, 0);
    EXPECT_EQ(clock->width(), clock->sizeHint().width()) << "the longer text is given its width";
}

} // namespace
