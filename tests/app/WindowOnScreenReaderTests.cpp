// Whether the window that hosts a view can be seen: the reader follows its host window
// (shown, hidden, minimised, another window, no window), reads the state at the moment of
// the change and delivers it on a later turn, and feeds the window's view environment.

#include "kit/ViewEnvironment.h"
#include "kit/WindowOnScreenReader.h"
#include "style/FixedDesktopAppearance.h"
#include "support/PendingEvents.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

bool spinUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop until nothing more is delivered, for checks that nothing arrives.
void settle()
{
    processPendingEvents();
}

// A window whose content is tracked; `reports` holds every delivered value in order.
struct TrackedWindow
{
    FixedDesktopAppearance desktop;
    ViewEnvironment environment{desktop};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget *content = new QWidget(window.get());
    std::vector<bool> reports;

    TrackedWindow()
    {
        environment.install(window.get());
        new QVBoxLayout(window.get());
        window->layout()->addWidget(content);
        window->resize(320, 200);
        tracksWindowOnScreen(*content, environment);
        new WindowOnScreenReader(*content, [this](bool onScreen) { reports.push_back(onScreen); });
    }

    void showAndWait()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(spinUntil([&] { return !reports.empty() && reports.back(); }));
    }
};

TEST(WindowOnScreenReader, FollowsItsWindowBeingShownHiddenAndMinimised)
{
    TrackedWindow tracked;
    EXPECT_TRUE(tracked.environment.isWindowOnScreen()) << "on screen until a report says otherwise";

    tracked.showAndWait();
    EXPECT_TRUE(tracked.environment.isWindowOnScreen());

    tracked.window->showMinimized();
    ASSERT_TRUE(spinUntil([&] { return !tracked.environment.isWindowOnScreen(); }));

    tracked.window->showNormal();
    ASSERT_TRUE(spinUntil([&] { return tracked.environment.isWindowOnScreen(); }));

    tracked.window->hide();
    ASSERT_TRUE(spinUntil([&] { return !tracked.environment.isWindowOnScreen(); }));
    EXPECT_FALSE(tracked.reports.back());
}

TEST(WindowOnScreenReader, DeliversTheStateOfTheMomentOnALaterTurnAndNothingOnceGone)
{
    TrackedWindow tracked;
    tracked.showAndWait();
    const std::size_t before = tracked.reports.size();

    // Hidden and shown again within one turn: both reports come later, each with the
    // state read when it happened.
    tracked.window->hide();
    tracked.window->show();
    EXPECT_EQ(tracked.reports.size(), before) << "nothing is delivered synchronously";
    EXPECT_TRUE(tracked.environment.isWindowOnScreen());
    ASSERT_TRUE(spinUntil([&] { return tracked.reports.size() >= before + 2; }));
    EXPECT_FALSE(tracked.reports[before]);
    ASSERT_TRUE(spinUntil([&] { return tracked.reports.back(); }));

    // The content goes with its reader; a change of the window just before is dropped.
    int delivered = 0;
    auto *view = new QWidget(tracked.window.get());
    new WindowOnScreenReader(*view, [&delivered](bool) { ++delivered; });
    settle();
    delivered = 0;
    tracked.window->hide();
    delete view;
    settle();
    EXPECT_EQ(delivered, 0);
}

TEST(WindowOnScreenReader, MovesWithItsContentToAnotherWindowAndReadsFalseOutOfAnyWindow)
{
    TrackedWindow tracked;
    tracked.showAndWait();

    QWidget other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    // The other window's changes are not the content's while it lives in the first one.
    const std::size_t before = tracked.reports.size();
    other.hide();
    settle();
    for (std::size_t i = before; i < tracked.reports.size(); ++i)
        EXPECT_TRUE(tracked.reports[i]) << "a report about another window";
    EXPECT_TRUE(tracked.environment.isWindowOnScreen());

    // Moved into the hidden window: it now reads that one, and no longer the first.
    tracked.content->setParent(&other);
    ASSERT_TRUE(spinUntil([&] { return !tracked.reports.back(); }));
    other.show();
    ASSERT_TRUE(spinUntil([&] { return tracked.reports.back(); }));
    const std::size_t afterMove = tracked.reports.size();
    tracked.window->hide();
    tracked.window->show();
    settle();
    for (std::size_t i = afterMove; i < tracked.reports.size(); ++i)
        EXPECT_TRUE(tracked.reports[i]) << "the window it left still reaches it";

    // Taken out of every window: false.
    tracked.content->setParent(nullptr);
    ASSERT_TRUE(spinUntil([&] { return !tracked.reports.back(); }));
    delete tracked.content;
}

} // namespace
