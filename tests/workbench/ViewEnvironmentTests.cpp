// What a view reads about its window: the appearance (the window's preference over the
// desktop's), the accessibility settings, and whether the window is on screen.

#include "kit/ViewEnvironment.h"
#include "style/FixedDesktopAppearance.h"

#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Notes what it could read at the moment it was told of a change.
class Listener final : public QWidget
{
public:
    std::vector<Appearance> seen;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == ViewEnvironment::changeEventType())
            seen.push_back(ViewEnvironment::of(this).appearance());
        return QWidget::event(event);
    }
};

TEST(ViewEnvironment, ViewsReadTheNearestWindowsEnvironmentAndTheDefaultOutsideAny)
{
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
    captions.install(panel);
    auto *deep = new QWidget(panel);

    EXPECT_EQ(&ViewEnvironment::of(inner), &main);
    EXPECT_EQ(&ViewEnvironment::of(deep), &captions);
    EXPECT_EQ(ViewEnvironment::of(inner).appearance(), Appearance::dark);
    EXPECT_EQ(ViewEnvironment::of(deep).appearance(), Appearance::light) << "the window's own preference wins";
    EXPECT_TRUE(ViewEnvironment::of(deep).reduceMotion()) << "accessibility settings are the desktop's";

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
    environment.install(&window);
    child->seen.clear();
    grandchild->seen.clear();

    desktop.setAppearance(Appearance::dark);
    EXPECT_EQ(child->seen, std::vector{Appearance::dark});
    EXPECT_EQ(grandchild->seen, std::vector{Appearance::dark});
    EXPECT_EQ(child->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_GT(child->palette().color(QPalette::WindowText).lightness(), 200) << "light text on dark";

    environment.setPreferredAppearance(Appearance::light);
    EXPECT_EQ(child->seen.back(), Appearance::light);
    EXPECT_EQ(child->palette().color(QPalette::Window), QColor(Qt::white));

    const auto before = child->seen.size();
    environment.setPreferredAppearance(Appearance::light);
    EXPECT_EQ(child->seen.size(), before) << "nothing changed, nothing announced";
    environment.setWindowOnScreen(false);
    EXPECT_EQ(child->seen.size(), before + 1);
    EXPECT_FALSE(ViewEnvironment::of(child).isWindowOnScreen());
}

TEST(ViewEnvironment, ColoursResolveWithTheAppearanceAndIncreaseContrast)
{
    FixedDesktopAppearance desktop;
    ViewEnvironment environment(desktop);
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

} // namespace
