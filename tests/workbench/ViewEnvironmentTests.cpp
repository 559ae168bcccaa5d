// What a view reads about its window: the appearance (the window's preference over the
// desktop's), the accessibility settings, and whether the window is on screen.

#include "kit/ViewEnvironment.h"
#include "style/FixedDesktopAppearance.h"
#include "support/ScreenshotStage.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Notes what it could read at the moment it was told of a change.
class Listener final : public QWidget
{
public:
    // Holds one entry for each change event, in order of arrival. The test empties it after
    // install, so later checks see only the changes it makes itself.
    std::vector<Appearance> seen;

protected:
    bool event(QEvent *event) override
    {
        // Reads through the same lookup a view uses, at the moment of the event. An event sent
        // before the new value is in place would therefore leave the old appearance in the list.
        // The event still goes on to QWidget.
        if (event->type() == ViewEnvironment::changeEventType())
            seen.push_back(ViewEnvironment::of(this).appearance());
        return QWidget::event(event);
    }
};

TEST(ViewEnvironment, ViewsReadTheNearestWindowsEnvironmentAndTheDefaultOutsideAny)
{
    // Declared before the environments that are built on it, so it is destroyed after them.
    FixedDesktopAppearance desktop;
    desktop.setAppearance(Appearance::dark);
    desktop.setReduceMotion(true);
    ViewEnvironment main(desktop);
    ViewEnvironment captions(desktop);
    captions.setPreferredAppearance(Appearance::light);

    QWidget window;
    main.install(&window);
    auto *inner = new QWidget(&window);
    auto *panel = new QWidget(inner);
    // The panel lies inside the window, so a widget below it has two environments among its
    // ancestors and must get the nearer one.
    captions.install(panel);
    auto *deep = new QWidget(panel);

    EXPECT_EQ(&ViewEnvironment::of(inner), &main);
    EXPECT_EQ(&ViewEnvironment::of(deep), &captions);
    EXPECT_EQ(ViewEnvironment::of(inner).appearance(), Appearance::dark);
    EXPECT_EQ(ViewEnvironment::of(deep).appearance(), Appearance::light) << "the window's own preference wins";
    EXPECT_TRUE(ViewEnvironment::of(deep).reduceMotion()) << "accessibility settings are the desktop's";

    // Has no parent and no environment. The desktop above is dark with reduced motion, so light
    // and false here show that the fallback does not take its values from that desktop.
    QWidget loose;
    const ViewEnvironment &fallback = ViewEnvironment::of(&loose);
    EXPECT_EQ(fallback.appearance(), Appearance::light);
    EXPECT_FALSE(fallback.reduceMotion());
    EXPECT_FALSE(fallback.increasedContrast());
    EXPECT_TRUE(fallback.isWindowOnScreen());
}

TEST(ViewEnvironment, AChangeReachesEveryWidgetBelowAfterItCanBeReadAndRepaintsThePalette)
{
    FixedDesktopAppearance desktop;
    ViewEnvironment environment(desktop);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *child = new Listener;
    layout->addWidget(child);
    auto *grandchild = new Listener;
    (new QVBoxLayout(child))->addWidget(grandchild);
    // The layouts have made the child and the grandchild descendants of the window by now, so a
    // change has to travel down two levels, not just to direct children.
    environment.install(&window);
    child->seen.clear();
    grandchild->seen.clear();

    desktop.setAppearance(Appearance::dark);
    // Comparing the whole list checks two things: the listener was told exactly once, and dark was
    // already readable when it was told.
    EXPECT_EQ(child->seen, std::vector{Appearance::dark});
    EXPECT_EQ(grandchild->seen, std::vector{Appearance::dark});
    EXPECT_EQ(child->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_GT(child->palette().color(QPalette::WindowText).lightness(), 200) << "light text on dark";

    // The desktop stays dark from here on, so the light appearance and the white palette can only
    // come from the window's own preference.
    environment.setPreferredAppearance(Appearance::light);
    EXPECT_EQ(child->seen.back(), Appearance::light);
    EXPECT_EQ(child->palette().color(QPalette::Window), QColor(Qt::white));

    const auto before = child->seen.size();
    environment.setPreferredAppearance(Appearance::light);
    EXPECT_EQ(child->seen.size(), before) << "nothing changed, nothing announced";
    // Being on screen is announced with the same event type as the appearance, so the listener
    // notes one more entry although the appearance is still light.
    environment.setWindowOnScreen(false);
    EXPECT_EQ(child->seen.size(), before + 1);
    EXPECT_FALSE(ViewEnvironment::of(child).isWindowOnScreen());
}

TEST(ViewEnvironment, ColoursResolveWithTheAppearanceAndIncreaseContrast)
{
    FixedDesktopAppearance desktop;
    ViewEnvironment environment(desktop);
    // The same colour value is resolved anew on each call. Black at 0.12 rises to 0.22 with
    // increased contrast, which then stays on for the rest of the test, so the dark values below
    // are those of increased contrast too.
    EXPECT_EQ(environment.color(WorkbenchStyle::faintShade()), QColor::fromRgbF(0, 0, 0, 0.12f));
    desktop.setIncreasedContrast(true);
    EXPECT_EQ(environment.color(WorkbenchStyle::faintShade()), QColor::fromRgbF(0, 0, 0, 0.22f));
    desktop.setAppearance(Appearance::dark);
    EXPECT_EQ(environment.color(WorkbenchStyle::faintShade()), QColor::fromRgbF(1, 1, 1, 0.24f));
    EXPECT_EQ(environment.color(WorkbenchStyle::danger()), QColor(229, 72, 77));
    // A desktop that states no preference draws light.
    desktop.setAppearance(Appearance::unspecified);
    EXPECT_EQ(environment.color(WorkbenchStyle::danger()), QColor(196, 31, 41));
}

// What the desktop style draws from the palette stands out from the page in both
// appearances: a scroll bar's handle is not black on the black page.
TEST(ViewEnvironment, AScrollBarsHandleShowsOnThePage)
{
    // Each appearance gets a stage and a bar of its own, so no palette carries over from the pass
    // before.
    for (const Appearance appearance : appearances) {
        ScreenshotStage stage(QSize(40, 300));
        auto *bar = new QScrollBar(Qt::Vertical);
        bar->setRange(0, 100);
        bar->setPageStep(50);
        bar->setFixedSize(16, 280);
        stage.setContent(bar);
        const QImage image = stage.shoot(QStringLiteral("scroll-bar"), appearance);
        // The style works out the handle's place from this option, not from the bar, and
        // QScrollBar's own way of filling it is protected. A value left out here would put the
        // handle somewhere other than where it was painted.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        ASSERT_FALSE(handle.isEmpty());
        // The style answers in the bar's coordinates, while the picture is sampled in the
        // window's.
        const QRect inWindow(bar->mapTo(&stage.window(), handle.topLeft()), handle.size());
        // x = 4 is close to the left edge of the 40 pixel wide stage and stands for the bare page.
        const int page = ScreenshotStage::colorAt(image, QPointF(4, 150)).lightness();
        if (appearance == Appearance::dark) {
            // Filled, as its outline alone would be lost on black.
            const int knob = ScreenshotStage::colorAt(image, inWindow.center()).lightness();
            // The difference is signed: on the dark page the handle has to be lighter, by at least
            // 30. On the light page the order is turned round, so a page of 255 needs an outline
            // of 225 or darker.
            EXPECT_GE(knob - page, 30) << "handle " << knob << " on " << page;
        } else {
            const int outline = ScreenshotStage::strongestInk(image, inWindow, false);
            EXPECT_GE(page - outline, 30) << "outline " << outline << " on " << page;
        }
    }
}

} // namespace
