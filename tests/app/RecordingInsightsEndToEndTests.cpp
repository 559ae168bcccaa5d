// A recorded lecture's insights as a student with a screen reader goes through them, through
// the accessibility bus and the keys: the insights generated from the recording's page, its
// tabs read and chosen, a question asked and its answer read, the mind map's outline closed
// and opened again from the keyboard, and its canvas zoomed by keys with the zoom read back.
// One launch for all of it.

#include "app/ScreenReaderTest.h"

#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace AppEndToEnd;

namespace {

const QString question = s("Why do proteins fold?");
// What Qt's bridge makes of a tree's items on the bus.
const QString rowRole = s("table cell");

QJsonObject mindMapNode(const QString &id, const QString &parent, const QString &label, int startMs)
{
    QJsonObject node{{s("id"), id},
                     {s("label"), label},
                     {s("detail"), QString()},
                     {s("references"), QJsonArray{QJsonObject{{s("segmentId"), s("seg-1")}, {s("startMs"), startMs}}}}};
    if (!parent.isEmpty())
        node.insert(s("parentId"), parent);
    return node;
}

// The insights the stand-in writes for the lecture: a summary and a mind map whose first
// topic has points of its own, so that it opens and closes.
QJsonObject lectureInsights()
{
    return QJsonObject{
        {s("schema"), s("voxtide.insight")},
        {s("version"), 1},
        {s("title"), s("Proteins and their shapes")},
        {s("subtitle"), s("A lecture on folding")},
        {s("overview"), s("Proteins fold into the shapes that decide their work.")},
        {s("topics"), QJsonArray{s("Folding")}},
        {s("sections"), QJsonArray{QJsonObject{{s("id"), s("section-1")},
                                               {s("heading"), s("Folding")},
                                               {s("body"), s("A chain of amino acids finds its shape.")},
                                               {s("references"), QJsonArray{}}}}},
        {s("mindMap"),
         QJsonObject{{s("nodes"), QJsonArray{mindMapNode(s("n-root"), {}, s("Proteins"), 0),
                                             mindMapNode(s("n-fold"), s("n-root"), s("Folding"), 1000),
                                             mindMapNode(s("n-chap"), s("n-fold"), s("Chaperones"), 2000),
                                             mindMapNode(s("n-shape"), s("n-fold"), s("Shapes"), 3000),
                                             mindMapNode(s("n-work"), s("n-root"), s("Function"), 4000)}}}},
    };
}

class RecordingInsightsEndToEnd : public AppEndToEnd::ScreenReaderTest
{
protected:
    // Whether the recording's metadata, with its captions, is written.
    [[nodiscard]] bool recorded() const
    {
        const QDir metadata(home.filePath(s("data/Voxtide/recordings/metadata")));
        return metadata.entryInfoList({s("*.json")}, QDir::Files).size() == 1;
    }

    [[nodiscard]] static const AccessibleNode *showing(const AccessibleNode &app, const QString &role,
                                                       const std::function<bool(const QString &)> &named)
    {
        return app.find([&](const AccessibleNode &node) {
            return node.role == role && node.has("showing") && named(node.name);
        });
    }
    [[nodiscard]] static const AccessibleNode *showing(const AccessibleNode &app, const QString &role,
                                                       const QString &name)
    {
        return showing(app, role, [&](const QString &shown) { return shown == name; });
    }

    // The page tabs of the insights' picker, by name, with whether each is selected.
    [[nodiscard]] static std::vector<std::pair<QString, bool>> insightTabs(const AccessibleNode &app)
    {
        std::vector<std::pair<QString, bool>> tabs;
        if (const AccessibleNode *picker = showing(app, s("page tab list"), s("AI assistant view")))
            for (const AccessibleNode &tab : picker->children)
                if (tab.role == s("page tab"))
                    tabs.emplace_back(tab.name, tab.has("selected"));
        return tabs;
    }

    // The outline's row of `label`, on screen.
    [[nodiscard]] static const AccessibleNode *outlineRow(const AccessibleNode &app, const QString &label)
    {
        const AccessibleNode *outline = showing(app, s("tree"), s("Mind map"));
        if (!outline)
            return nullptr;
        for (const AccessibleNode &row : outline->children)
            if (row.role == rowRole && row.name == label)
                return &row;
        return nullptr;
    }

    [[nodiscard]] static QStringList outlineRows(const AccessibleNode &app)
    {
        QStringList rows;
        if (const AccessibleNode *outline = showing(app, s("tree"), s("Mind map")))
            for (const AccessibleNode &row : outline->children)
                rows << row.name;
        return rows;
    }

    // Presses Down, the focus in the outline, until `label`'s row has it.
    [[nodiscard]] bool focusOutlineRow(const QString &label)
    {
        for (int presses = 0; presses < 8; ++presses) {
            const std::optional<AccessibleNode> tree = bus.tree();
            const AccessibleNode *row = tree ? outlineRow(*tree, label) : nullptr;
            if (row && row->has("focused"))
                return true;
            const std::size_t before = bus.events().size();
            press("Down");
            (void)spinUntil([&] { return focusMovedSince(before); }, 5s);
        }
        return false;
    }
};

TEST_F(RecordingInsightsEndToEnd, TheInsightsTabsTheQuestionAndTheMindMapAnswerTheKeys)
{
    ASSERT_TRUE(storeSignedInSession());
    backend.onServerThread([](StandInServer &, StandInState &state) { state.insights.resultDocument = lectureInsights(); });
    lecture = playLecture(s("Proteins fold into the shapes that decide their work in the cell."), 120);
    ASSERT_TRUE(lecture) << "espeak-ng, sox or the sound server failed";

    ASSERT_NO_FATAL_FAILURE(launchBootstrapped());
    const std::vector<std::pair<QString, Geometry>> windows = waitForWindows(1);
    ASSERT_EQ(windows.size(), 1u) << diagnostics();
    focusWindow(windows.front().first);

    ASSERT_NO_FATAL_FAILURE(recordALecture(3, [&] { return recorded(); }));
    ASSERT_NO_FATAL_FAILURE(openTheRecordedLecture());

    // Its insights, generated from the card that offers them.
    std::optional<AccessibleNode> tree =
        treeOnce([](const AccessibleNode &app) { return showing(app, s("push button"), s("Generate insights")); });
    ASSERT_TRUE(bus.press(s("push button"), s("Generate insights"))) << dump(tree);

    // The picker reads as page tabs, the inspector's two, Summary chosen and showing the summary.
    tree = treeOnce([](const AccessibleNode &app) {
        return insightTabs(app).size() == 2
               && showing(app, s("label"), s("Proteins fold into the shapes that decide their work."));
    }, 60s);
    ASSERT_TRUE(tree) << "the app is not on the bus";
    EXPECT_EQ(insightTabs(*tree), (std::vector<std::pair<QString, bool>>{{s("Summary"), true}, {s("Mind map"), false}}))
        << dump(tree);
    ASSERT_TRUE(showing(*tree, s("label"), s("Proteins fold into the shapes that decide their work."))) << dump(tree);

    // A question asked from the keyboard; the answer is read on the bus and the field is empty again.
    ASSERT_TRUE(tabUntil([](const AccessibleNode &app) {
        const AccessibleNode *focused = app.focused();
        return focused && focused->name == s("Ask about this recording");
    })) << dump(bus.tree());
    type(question);
    press("Return");
    const QString answer = s("Here is what the recording says about: ") + question;
    tree = treeOnce([&](const AccessibleNode &app) {
        return showing(app, s("label"), [&](const QString &name) { return name.contains(answer); }) != nullptr;
    }, 30s);
    ASSERT_TRUE(tree && showing(*tree, s("label"), [&](const QString &name) { return name.contains(answer); }))
        << dump(tree);
    (void)screenshot(s("e2e-recording-insights-answer"));

    // The mind map tab, chosen as a reader presses a tab; the outline shows every node open.
    ASSERT_TRUE(bus.press(s("page tab"), s("Mind map"), std::pair{s("page tab list"), s("AI assistant view")}))
        << dump(bus.tree());
    tree = treeOnce([](const AccessibleNode &app) { return outlineRow(app, s("Chaperones")) != nullptr; });
    ASSERT_TRUE(tree) << "the app is not on the bus";
    EXPECT_EQ(insightTabs(*tree), (std::vector<std::pair<QString, bool>>{{s("Summary"), false}, {s("Mind map"), true}}))
        << dump(tree);
    EXPECT_EQ(outlineRows(*tree), (QStringList{s("Proteins"), s("Folding"), s("Chaperones"), s("Shapes"), s("Function")}))
        << dump(tree);
    const AccessibleNode *folding = outlineRow(*tree, s("Folding"));
    ASSERT_TRUE(folding) << dump(tree);
    EXPECT_TRUE(folding->has("expandable") && folding->has("expanded")) << dump(tree);

    // Left closes "Folding" from the keyboard, Right opens it again.
    ASSERT_TRUE(tabUntil([](const AccessibleNode &app) {
        const AccessibleNode *focused = app.focused();
        return focused && (focused->role == rowRole || (focused->role == s("tree") && focused->name == s("Mind map")));
    })) << dump(bus.tree());
    ASSERT_TRUE(focusOutlineRow(s("Folding"))) << dump(bus.tree());
    press("Left");
    tree = treeOnce([](const AccessibleNode &app) { return outlineRows(app).size() == 3; });
    ASSERT_TRUE(tree) << "the app is not on the bus";
    EXPECT_EQ(outlineRows(*tree), (QStringList{s("Proteins"), s("Folding"), s("Function")})) << dump(tree);
    folding = outlineRow(*tree, s("Folding"));
    ASSERT_TRUE(folding) << dump(tree);
    EXPECT_TRUE(folding->has("expandable") && !folding->has("expanded")) << dump(tree);
    press("Right");
    tree = treeOnce([](const AccessibleNode &app) { return outlineRows(app).size() == 5; });
    ASSERT_TRUE(tree) << "the app is not on the bus";
    EXPECT_EQ(outlineRows(*tree), (QStringList{s("Proteins"), s("Folding"), s("Chaperones"), s("Shapes"), s("Function")}))
        << dump(tree);

    // The canvas: back at actual size and zoomed in by keys, the zoom read from its button.
    ASSERT_TRUE(bus.press(s("push button"), s("Open canvas"))) << dump(bus.tree());
    const auto zoomReads = [](const QString &percent) {
        return [percent](const AccessibleNode &app) {
            return showing(app, s("push button"), s("Zoom ") + percent + s(", actual size")) != nullptr;
        };
    };
    tree = treeOnce([](const AccessibleNode &app) {
        return showing(app, s("tree"), s("Mind map canvas")) && showing(app, s("push button"), s("Zoom in"));
    });
    ASSERT_TRUE(tree && showing(*tree, s("tree"), s("Mind map canvas"))) << dump(tree);
    ASSERT_TRUE(tabUntil([](const AccessibleNode &app) {
        const AccessibleNode *focused = app.focused();
        return focused && focused->name == s("Mind map canvas");
    })) << dump(bus.tree());
    press("ctrl+0");
    tree = treeOnce(zoomReads(s("100 %")));
    ASSERT_TRUE(tree && zoomReads(s("100 %"))(*tree)) << dump(tree);
    for (const char *percent : {"125 %", "156 %"}) {
        press("ctrl+equal");
        tree = treeOnce(zoomReads(s(percent)));
        ASSERT_TRUE(tree && zoomReads(s(percent))(*tree)) << percent << "\n" << dump(tree);
    }
    press("ctrl+minus");
    tree = treeOnce(zoomReads(s("125 %")));
    ASSERT_TRUE(tree && zoomReads(s("125 %"))(*tree)) << dump(tree);
    (void)screenshot(s("e2e-recording-insights-canvas"));

    // Escape closes the sheet through "Done".
    press("Escape");
    tree = treeOnce([](const AccessibleNode &app) { return !showing(app, s("tree"), s("Mind map canvas")); });
    ASSERT_TRUE(tree && !showing(*tree, s("tree"), s("Mind map canvas"))) << dump(tree);
}

} // namespace
