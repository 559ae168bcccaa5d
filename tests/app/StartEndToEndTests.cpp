// What a start of the application itself loads. Nothing on the first window is drawn from
// an image file that needs one of Qt's image-format or icon-engine plugins (the symbols are
// SVG drawn by our own renderer, Qt's few standard icons are PNG, which Qt reads itself), so
// none of those plugins may be mapped once the window is painted and the start-up work has
// run: each is a library load with its dependencies on the way to the first paint.
#include "app/AppEndToEndTest.h"
#include "support/ProcessMaps.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace AppEndToEnd;

// The Qt plugins of these kinds among the files a process has mapped.
QStringList mappedPluginsOfKinds(qint64 pid, const QStringList &kinds)
{
    const std::optional<QStringList> files = mappedFiles(pid);
    if (!files)
        return {s("(the maps of the process could not be read)")};
    QStringList found;
    for (const QString &path : *files) {
        const auto isOfKind = [&](const QString &kind) { return path.contains(s("/plugins/") + kind + u'/'); };
        if (std::ranges::any_of(kinds, isOfKind))
            found.append(path);
    }
    return found;
}

struct StartCase
{
    const char *name;
    bool signedIn;
    // The control of the idle stage that shows the start has ended where it should.
    const char *idleControl;
};

class StartEndToEnd : public Test, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(StartEndToEnd, MapsNoImageFormatOrIconEnginePlugin)
{
    if (GetParam().signedIn) {
        ASSERT_TRUE(storeSignedInSession());
    }
    launch();
    ASSERT_TRUE(spinUntil([&] { return printed("first-paint ") && printed("bootstrapped"); })) << diagnostics();
    ASSERT_TRUE(spinUntil([&] { return control(s(GetParam().idleControl)).has_value(); })) << diagnostics();

    EXPECT_EQ(mappedPluginsOfKinds(app.processId(), {s("imageformats"), s("iconengines")}), QStringList())
        << diagnostics();
    EXPECT_TRUE(terminate()) << diagnostics();
}

INSTANTIATE_TEST_SUITE_P(, StartEndToEnd,
                         ::testing::Values(StartCase{"SignedIn", true, "start-recording"},
                                           StartCase{"SignedOut", false, "idle-stage-sign-in"}),
                         [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

} // namespace
