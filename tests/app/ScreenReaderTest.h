#pragma once

// The fixture of the end-to-end tests that read the app through the accessibility bus as a
// screen reader does and drive it by keys: a development build signing in at the stand-in,
// the lecture heard through the microphone, the bus listening from before the launch.

#include "app/AppEndToEndTest.h"
#include "app/ScreenReaderBus.h"
#include "app/SidebarOnTheBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>

namespace AppEndToEnd {

class ScreenReaderTest : public Test
{
protected:
    void SetUp() override
    {
        using namespace std::chrono_literals;
        if (!VOXTIDE_DEVELOPMENT_BUILD)
            GTEST_SKIP() << "only a development build takes the stand-in's sign-in addresses";
        if (!ScreenReaderBus::isAvailable())
            GTEST_SKIP() << "at-spi2-core or python3-pyatspi is not installed (scripts/setup installs them)";
        Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!canPlayLectures())
            GTEST_SKIP() << "pulseaudio or espeak-ng is not installed (scripts/setup installs them)";
        ASSERT_NO_FATAL_FAILURE(hearTheLectureThroughTheMicrophone());
        const std::optional<QString> failure = bus.start();
        ASSERT_FALSE(failure) << failure->toStdString();
    }

    [[nodiscard]] QProcessEnvironment environment() const override
    {
        QProcessEnvironment environment = Test::environment();
        signInThroughTheStandIn(environment);
        return environment;
    }

    // The tree as a failure's message shows it.
    [[nodiscard]] static std::string dump(const std::optional<AccessibleNode> &tree)
    {
        return tree ? tree->dump().toStdString() : std::string("(the app is not on the bus)");
    }

    // The app's tree once `ready` holds for it; the last one read (or none) otherwise.
    [[nodiscard]] std::optional<AccessibleNode> treeOnce(const std::function<bool(const AccessibleNode &)> &ready,
                                                         std::chrono::milliseconds timeout = std::chrono::seconds(30)) const
    {
        std::optional<AccessibleNode> tree;
        (void)spinUntil(
            [&] {
                tree = bus.tree();
                return tree && ready(*tree);
            },
            timeout);
        return tree;
    }

    // Presses Tab until `reached` holds for the app's tree; false when a whole round of the
    // window went by first.
    [[nodiscard]] bool tabUntil(const std::function<bool(const AccessibleNode &)> &reached)
    {
        for (int presses = 0; presses < 30; ++presses) {
            const std::optional<AccessibleNode> tree = bus.tree();
            if (tree && reached(*tree))
                return true;
            const std::size_t before = bus.events().size();
            press("Tab");
            // One key at a time: a slow app could still be working through an earlier Tab
            // when the tree is read, and the focus would then move past what was found.
            if (!spinUntil([&] { return focusMovedSince(before); }, std::chrono::seconds(15)))
                std::cerr << "Tab " << presses + 1 << " moved no focus the bus reported\n";
        }
        return false;
    }

    // Records the lecture heard, from the keys, until its captions show `rows` rows, and
    // stops it; then waits until the start button is back and `settled` holds.
    void recordALecture(int rows = 3, const std::function<bool()> &settled = [] { return true; })
    {
        using namespace std::chrono_literals;
        qsizetype mark = now();
        press("ctrl+r");
        ASSERT_TRUE(stopButtonShows(mark)) << diagnostics();
        ASSERT_TRUE(captionRowsReach(rows, mark)) << diagnostics();
        mark = now();
        press("ctrl+r");
        ASSERT_TRUE(startButtonShows(mark)) << diagnostics();
        ASSERT_TRUE(spinUntil(settled, 90s)) << diagnostics();
    }

    // Opens the recorded lecture's page from its row, the first under "All recordings", as a
    // reader presses it. The row's name changes while its title and duration come in, so a
    // press that finds the name gone reads the row again.
    void openTheRecordedLecture()
    {
        using namespace std::chrono_literals;
        std::optional<AccessibleNode> tree;
        const bool pressed = spinUntil(
            [&] {
                tree = bus.tree();
                const AccessibleNode *list = tree ? sidebarOf(*tree) : nullptr;
                if (!list)
                    return false;
                const auto group = std::ranges::find_if(list->children, [](const AccessibleNode &row) {
                    return row.name.startsWith(s("All recordings"));
                });
                if (group == list->children.end() || group + 1 == list->children.end()
                    || (group + 1)->role != s("list item") || (group + 1)->name.startsWith(s("All notes")))
                    return false;
                return bus.press(s("list item"), (group + 1)->name, std::pair{s("list"), s("Sidebar")});
            },
            30s);
        ASSERT_TRUE(pressed) << dump(tree);
    }

    // Whether the bus reported something gaining the focus since event `from`.
    [[nodiscard]] bool focusMovedSince(std::size_t from)
    {
        const std::vector<AccessibleEvent> &events = bus.events();
        return std::any_of(events.begin() + std::ptrdiff_t(from), events.end(), [](const AccessibleEvent &event) {
            return event.type == s("object:state-changed:focused") && event.detail1 == 1;
        });
    }

    ScreenReaderBus bus;
};

} // namespace AppEndToEnd
