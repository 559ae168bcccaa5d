// The insights panel's tab bar as a person sees it, in both appearances: the three tabs
// across the whole width, the selected one standing out, and a click choosing a tab.

#include "kit/FillingSegmentedControl.h"
#include "support/ScreenshotStage.h"
#include "insights/InsightTabControl.h"
#include "support/TestStrings.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QList<InsightTabControl::Tab> insightTabs{
    {s("summary"), s("Summary")}, {s("notes"), s("Notes")}, {s("mindMap"), s("Mind map")}};

QStringList titles(const FillingSegmentedControl &control)
{
    QStringList out;
    for (const FillingSegmentedControl::Segment &segment : control.segments())
        out.append(segment.title);
    return out;
}

struct TabStage
{
    TabStage()
        : stage({360, 48})
        , tabs(new InsightTabControl)
    {
        tabs->setTabs(insightTabs);
        tabs->setAccessibilityLabel(s("AI assistant view"));
        auto *panel = new QWidget;
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->addWidget(tabs);
        stage.setContent(panel, {});
    }

    ScreenshotStage stage;
    InsightTabControl *tabs;
};

TEST(InsightTabControlView, TabsFillTheWidthAndTheSelectedOneStandsOut)
{
    TabStage page;
    FillingSegmentedControl &control = page.tabs->segments();
    page.tabs->setSelection(s("notes"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const QImage image = page.stage.shoot(s("insight-tabs"), appearance);

        EXPECT_EQ(titles(control), (QStringList{s("Summary"), s("Notes"), s("Mind map")}));
        EXPECT_EQ(control.accessibleName(), s("AI assistant view"));
        EXPECT_EQ(control.selectedIndex(), 1);
        // The whole width of the panel, in three equal parts.
        EXPECT_EQ(control.width(), 360 - 2 * 14);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(control.segmentRect(i).width(), control.width() / 3, 1) << i;

        // The selected segment's card differs from the groove under the others.
        const QPoint origin = control.mapTo(&page.stage.window(), QPoint());
        const auto colorIn = [&](int index) {
            const QRect r = control.segmentRect(index);
            return ScreenshotStage::colorAt(image, origin + QPoint(r.left() + 5, r.center().y()));
        };
        EXPECT_NE(colorIn(1), colorIn(0));
        EXPECT_EQ(colorIn(0), colorIn(2));
    }
}

TEST(InsightTabControlView, AClickChoosesATabAndTheOwnerDecides)
{
    TabStage page;
    FillingSegmentedControl &control = page.tabs->segments();
    QSignalSpy chosen(page.tabs, &InsightTabControl::chosen);

    // A value no tab has shows the first tab and tells nobody.
    page.tabs->setSelection(s("assistant"));
    page.stage.shoot(s("insight-tabs-unmatched"), Appearance::light);
    EXPECT_EQ(control.selectedIndex(), 0);
    EXPECT_EQ(chosen.size(), 0);

    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(2).center());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first(), QVariant(s("mindMap")));
    // Until the owner writes it back, the shown tab stays.
    EXPECT_EQ(control.selectedIndex(), 0);
    page.tabs->setSelection(chosen.first().first());
    EXPECT_EQ(control.selectedIndex(), 2);

    // A press that leaves its segment before the release chooses nothing.
    QTest::mousePress(&control, Qt::LeftButton, {}, control.segmentRect(0).center());
    QTest::mouseRelease(&control, Qt::LeftButton, {}, control.segmentRect(1).center());
    EXPECT_EQ(chosen.size(), 1);

    // Tabs changed in place keep the selection by value.
    page.tabs->setTabs({{s("mindMap"), s("Mind map")}, {s("summary"), s("Summary")}});
    EXPECT_EQ(titles(control), (QStringList{s("Mind map"), s("Summary")}));
    EXPECT_EQ(control.selectedIndex(), 0);
}

// To a screen reader the picker is a list of page tabs, the chosen one selected, each
// pressed to choose it.
TEST(InsightTabControlView, AScreenReaderReadsTheTabsAndPressesOne)
{
    TabStage page;
    FillingSegmentedControl &control = page.tabs->segments();
    page.tabs->setSelection(s("notes"));
    page.stage.shoot(s("insight-tabs-accessible"), Appearance::light);
    QSignalSpy chosen(page.tabs, &InsightTabControl::chosen);

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&control);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_EQ(list->text(QAccessible::Name), s("AI assistant view"));
    ASSERT_EQ(list->childCount(), 3);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface *tab = list->child(i);
        ASSERT_TRUE(tab) << i;
        EXPECT_EQ(tab->role(), QAccessible::PageTab) << i;
        EXPECT_EQ(tab->state().selected, i == 1) << i;
        EXPECT_EQ(tab->parent(), list) << i;
        EXPECT_EQ(list->indexOfChild(tab), i);
        names << tab->text(QAccessible::Name);
    }
    EXPECT_EQ(names, (QStringList{s("Summary"), s("Notes"), s("Mind map")}));

    QAccessibleActionInterface *press = list->child(2)->actionInterface();
    ASSERT_TRUE(press);
    press->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first(), QVariant(s("mindMap")));
    page.tabs->setSelection(chosen.first().first());
    EXPECT_TRUE(list->child(2)->state().selected);
    EXPECT_FALSE(list->child(1)->state().selected);

    // Fewer tabs leave fewer children, and no stale one behind.
    page.tabs->setTabs({{s("summary"), s("Summary")}, {s("mindMap"), s("Mind map")}});
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(2), nullptr);
}

} // namespace
