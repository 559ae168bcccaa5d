// The settings window of the app itself, read and driven through the accessibility bus as a
// screen reader's user does: Ctrl+, and the app menu's "Settings…" open it with its panes as
// tabs; "Launch at login" writes the desktop's autostart entry and takes it away again; and
// the app started as that entry starts it opens no window.

#include "app/ScreenReaderTest.h"

#include <QDir>
#include <algorithm>
#include <QFile>

#include <gtest/gtest.h>

using namespace AppEndToEnd;

namespace {

class SettingsEndToEnd : public ScreenReaderTest
{
protected:
    [[nodiscard]] QString autostartEntry() const { return home.filePath(s("config/autostart/voxtide.desktop")); }

    [[nodiscard]] static const AccessibleNode *named(const AccessibleNode &tree, const QString &role, const QString &name)
    {
        return tree.find([&](const AccessibleNode &node) { return node.role == role && node.name == name; });
    }

    [[nodiscard]] static QStringList tabs(const AccessibleNode &tree)
    {
        QStringList names;
        std::function<void(const AccessibleNode &)> walk = [&](const AccessibleNode &node) {
            if (node.role == u"page tab")
                names.append(node.name);
            for (const AccessibleNode &child : node.children)
                walk(child);
        };
        walk(tree);
        return names;
    }

    [[nodiscard]] static std::string dump(const std::optional<AccessibleNode> &tree)
    {
        return (tree ? tree->dump() : s("(the app is not on the bus)")).toStdString();
    }
};

const QStringList panes{s("General"), s("Translation"), s("Audio"), s("Captions"), s("Shortcuts"), s("Account")};

} // namespace

TEST_F(SettingsEndToEnd, SettingsOpensItsPanesAndLaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    ASSERT_NO_FATAL_FAILURE(launchFocused());

    press("ctrl+comma");
    std::optional<AccessibleNode> tree = treeOnce([](const AccessibleNode &app) { return tabs(app).size() >= 6; });
    ASSERT_TRUE(tree) << dump(tree);
    EXPECT_EQ(tabs(*tree), panes) << dump(tree);
    // Each pane, chosen as a reader's user chooses a tab, shows its own first control.
    const std::pair<const char *, const char *> firstControls[] = {
        {"Translation", "Source language"}, {"Audio", "Default microphone"}, {"Captions", "Show timestamps"},
        {"Shortcuts", "Start or stop recording"}, {"Account", "Sign In"}, {"General", "Launch at login"}};
    for (const auto &[tab, control] : firstControls) {
        ASSERT_TRUE(bus.press(s("page tab"), s(tab))) << tab << dump(bus.tree());
        tree = treeOnce([control](const AccessibleNode &app) {
            return app.find([control](const AccessibleNode &node) {
                       return node.name == s(control) && node.has("showing");
                   }) != nullptr;
        });
        EXPECT_TRUE(tree) << tab << ": " << control << '\n' << dump(bus.tree());
    }

    // By the keyboard, as the student does: the switch takes Tab and Space.
    const std::vector<std::pair<QString, Geometry>> shown = waitForWindows(2);
    const auto settings = std::find_if(shown.begin(), shown.end(), [](const auto &window) {
        return window.second.width == 560;
    });
    ASSERT_NE(settings, shown.end()) << diagnostics();
    focusWindow(settings->first);
    const auto switchHasFocus = [](const AccessibleNode &app) {
        const AccessibleNode *focus = app.focused();
        return focus && focus->name == u"Launch at login";
    };
    ASSERT_TRUE(tabUntil(switchHasFocus)) << dump(bus.tree());
    press("space");
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(autostartEntry()); })) << diagnostics();
    QFile entry(autostartEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(s("\nExec=") + s(VOXTIDE_EXECUTABLE) + s(" --login-item\n"))) << text.toStdString();
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<AccessibleNode> now = bus.tree();
        return now && now->find([](const AccessibleNode &node) {
                          return node.name == u"Show menu bar icon" && node.role != u"label" && !node.has("enabled");
                      }) != nullptr;
    })) << "the tray icon is required while the app launches at login\n" << dump(bus.tree());

    press("space");
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(autostartEntry()); })) << diagnostics();

    // Closed, it comes back from the app menu: Alt+X opens the Voxtide menu on its first
    // enabled entry, "Settings…".
    ASSERT_TRUE(requestClose(xserver.displayName(), settings->first));
    ASSERT_TRUE(spinUntil([&] { return visibleWindows().size() == 1; })) << diagnostics();
    ASSERT_TRUE(treeOnce([](const AccessibleNode &app) { return tabs(app).isEmpty(); })) << dump(bus.tree());
    focusWindow(mainWindow);
    press("alt+x");
    press("Return");
    EXPECT_TRUE(treeOnce([](const AccessibleNode &app) { return tabs(app) == panes; })) << dump(bus.tree());
    EXPECT_TRUE(screenshot(s("settings-end-to-end")));
}

TEST_F(SettingsEndToEnd, TheAppStartedAsTheAutostartEntryStartsItOpensNoWindow)
{
    launchBootstrapped({s("--login-item")});
    // The session is restored by now, and a main window would have been mapped before it.
    EXPECT_TRUE(visibleWindows().empty()) << diagnostics();
    EXPECT_FALSE(printed("first-paint")) << "no window drew" << diagnostics();
}
