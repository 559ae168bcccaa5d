// A popup menu read under its host, as a screen reader's bridge reads it: the open menu is the
// host's last child with its rows named and their states, the keys walk it as the reader
// hears them, a reader's press chooses a row, and closing it takes it off the tree and gives
// the keyboard back to the button it opened from (Space, Return or Down).

#include "kit/AccessibleMenu.h"
#include "support/AccessibilityEventLog.h"
#include "support/AccessibleMenus.h"
#include "support/EventLoopWaits.h"
#include "support/TestStrings.h"

#include <QAccessible>
#include <QAction>
#include <QKeySequence>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A card (the host) holding the button that opens its menu, beside a field of its own.
struct MenuScene
{
    QWidget window;
    QWidget *card = new QWidget;
    QPushButton *button = new QPushButton(s("More"));
    QMenu *menu = new QMenu(card);
    QAction *normal = nullptr;
    QAction *faster = nullptr;
    QAction *locked = nullptr;
    QAction *signOut = nullptr;
    QStringList chosen;

    MenuScene()
    {
        readMenuUnder(*menu, *card);
        openMenuWithKeys(*button);
        menu->setAccessibleName(s("Account"));
        auto *column = new QVBoxLayout(&window);
        column->addWidget(card);
        auto *inside = new QVBoxLayout(card);
        inside->addWidget(button);
        menu->addSection(s("Speed"));
        normal = menu->addAction(s("1\u00d7"));
        faster = menu->addAction(s("1.5\u00d7"));
        for (QAction *rate : {normal, faster})
            rate->setCheckable(true);
        normal->setChecked(true);
        locked = menu->addAction(s("Locked"));
        locked->setEnabled(false);
        menu->addSeparator();
        signOut = menu->addAction(s("Sign &out"));
        for (QAction *row : menu->actions())
            QObject::connect(row, &QAction::triggered, &window, [this, row] { chosen << row->text(); });
        QObject::connect(button, &QPushButton::clicked, menu,
                         [this] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
        window.resize(240, 120);
        window.show();
        window.activateWindow();
        button->setFocus();
    }

    [[nodiscard]] QAccessibleInterface *host() const { return QAccessible::queryAccessibleInterface(card); }

    [[nodiscard]] QAccessibleInterface *openMenu() const { return openMenuUnder(card); }

    [[nodiscard]] ::testing::AssertionResult open(Qt::Key key = Qt::Key_Space)
    {
        QTest::keyClick(button, key);
        return waitUntil([&] { return menu->isVisible(); });
    }
};

// A row as the bridge reads it: its role, name and the states a reader says.
QString reading(QAccessibleInterface *row)
{
    const QAccessible::State state = row->state();
    QString text = (row->role() == QAccessible::Separator ? s("--- ") : s("item ")) + row->text(QAccessible::Name);
    if (state.disabled)
        text += s(" (disabled)");
    if (state.focusable)
        text += s(" (focusable)");
    if (state.checkable)
        text += state.checked ? s(" (checked)") : s(" (unchecked)");
    if (state.focused)
        text += s(" (focused)");
    return text;
}

TEST(AccessibleMenuView, TheOpenMenuIsReadUnderItsHostRowByRowAndClosingTakesItOff)
{
    MenuScene scene;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
    const int ownChildren = scene.host()->childCount();
    EXPECT_EQ(scene.openMenu(), nullptr) << "a closed menu is not read";

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Down}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        ASSERT_TRUE(scene.open(key));
        QAccessibleInterface *menu = scene.openMenu();
        ASSERT_NE(menu, nullptr) << "the open menu is not under its host";
        EXPECT_EQ(scene.host()->childCount(), ownChildren + 1);
        EXPECT_EQ(scene.host()->indexOfChild(menu), ownChildren);
        EXPECT_EQ(menu->parent(), scene.host());
        EXPECT_EQ(menu->text(QAccessible::Name), s("Account"));
        EXPECT_FALSE(menu->state().invisible);

        QTest::keyClick(scene.menu, Qt::Key_Down);
        QStringList rows;
        for (int i = 0; i < menu->childCount(); ++i) {
            QAccessibleInterface *row = menu->child(i);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->parent(), menu);
            EXPECT_EQ(menu->indexOfChild(row), i);
            rows << reading(row);
        }
        EXPECT_EQ(rows, (QStringList{
                            s("--- Speed (disabled)"),
                            s("item 1\u00d7 (focusable) (checked) (focused)"),
                            s("item 1.5\u00d7 (focusable) (unchecked)"),
                            s("item Locked (disabled)"),
                            s("---  (disabled)"),
                            s("item Sign out (focusable)"),
                        }));

        // Escape closes it: off the tree, and the keyboard is back on the button.
        QTest::keyClick(scene.menu, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !scene.menu->isVisible(); }));
        EXPECT_EQ(scene.openMenu(), nullptr);
        EXPECT_EQ(scene.host()->childCount(), ownChildren);
        EXPECT_EQ(QApplication::focusWidget(), scene.button);
    }
    EXPECT_TRUE(scene.chosen.isEmpty());
}

TEST(AccessibleMenuView, TheReaderHearsEachRowTheArrowKeysReachAndReturnChoosesIt)
{
    MenuScene scene;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
    AccessibilityEventLog log(AccessibilityEventLog::Reader::listening);
    ASSERT_TRUE(scene.open());

    // Down goes past the section's title, the disabled row and the divider; Up goes back.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(scene.menu, key);
    QStringList heard;
    for (const AccessibilityEventLog::Entry &entry : log.of(QAccessible::Focus)) {
        EXPECT_EQ(entry.object, scene.menu);
        EXPECT_EQ(entry.role, QAccessible::MenuItem) << entry.name.toStdString();
        heard << entry.name;
    }
    EXPECT_EQ(heard, (QStringList{s("1\u00d7"), s("1.5\u00d7"), s("Sign out"), s("1.5\u00d7"), s("Sign out")}));
    // What each event points at is the row the tree holds.
    QAccessibleInterface *menu = scene.openMenu();
    ASSERT_NE(menu, nullptr);
    const AccessibilityEventLog::Entry last = log.of(QAccessible::Focus).last();
    EXPECT_TRUE(menu->child(last.child)->state().focused);

    QTest::keyClick(scene.menu, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !scene.menu->isVisible(); }));
    EXPECT_EQ(scene.chosen, QStringList{s("Sign &out")});
    EXPECT_EQ(scene.openMenu(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), scene.button);
}

TEST(AccessibleMenuView, AReadersPressChoosesAnEnabledRowOnceAndClosesTheMenu)
{
    MenuScene scene;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
    ASSERT_TRUE(scene.open());
    QAccessibleInterface *menu = scene.openMenu();
    ASSERT_NE(menu, nullptr);

    // A disabled row, a title and a divider offer nothing to press.
    for (QAction *row : {scene.locked, scene.menu->actions().first(), scene.menu->actions().at(4)}) {
        QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(row)->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_TRUE(actions->actionNames().isEmpty()) << row->text().toStdString();
    }

    QAccessibleInterface *faster = QAccessible::queryAccessibleInterface(scene.faster);
    ASSERT_EQ(faster->parent(), menu);
    ASSERT_EQ(faster->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // Twice before the menu has closed: chosen once.
    faster->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    faster->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(scene.menu->isVisible()) << "the menu closes after the reader's call, not in it";
    ASSERT_TRUE(waitUntil([&] { return !scene.menu->isVisible(); }));
    processPendingEvents();
    EXPECT_EQ(scene.chosen, QStringList{s("1.5\u00d7")});
    EXPECT_TRUE(scene.faster->isChecked());
    EXPECT_EQ(scene.openMenu(), nullptr);
}

} // namespace
