#include "DisplayPlatform.h"

#include <gtest/gtest.h>

using namespace DisplayPlatform;

// A Wayland session runs the app through XWayland, where the floating captions can stay above
// other applications; what the user chose is left alone; where no window can open, one line
// says why.
TEST(DisplayPlatform, AWaylandSessionRunsThroughXWaylandUnlessTheUserChoseAPlatform)
{
    const struct
    {
        const char *name;
        Environment environment;
        std::optional<QByteArray> platform;
        bool opens;
    } cases[] = {
        {"a Wayland session with XWayland", {{}, true, true}, QByteArrayLiteral("xcb"), true},
        {"an X11 session", {{}, true, false}, QByteArrayLiteral("xcb"), true},
        {"the user's own native Wayland", {"wayland", true, true}, std::nullopt, true},
        {"the user's own xcb", {"xcb", true, true}, std::nullopt, true},
        {"offscreen needs no display", {"offscreen", false, false}, std::nullopt, true},
        {"a Wayland session without XWayland", {{}, false, true}, std::nullopt, false},
        {"the user's xcb without an X display", {"xcb", false, true}, std::nullopt, false},
        {"the user's Wayland without a Wayland display", {"wayland-egl", true, false}, std::nullopt, false},
        {"no display at all", {{}, false, false}, std::nullopt, false},
    };
    for (const auto &c : cases) {
        const Choice choice = choose(c.environment);
        EXPECT_EQ(choice.platform, c.platform) << c.name;
        EXPECT_EQ(choice.problem.isEmpty(), c.opens) << c.name << ": " << choice.problem.toStdString();
    }
    EXPECT_EQ(choose({{}, false, false}).problem,
              QStringLiteral("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set"));
    EXPECT_TRUE(choose({{}, false, true}).problem.contains(QStringLiteral("XWayland")));
}
