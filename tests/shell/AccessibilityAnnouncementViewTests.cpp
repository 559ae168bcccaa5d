// The announcement helper as a screen reader's bridge sees it: each call shows a notice of
// the notification role, which is what Orca speaks, without taking the focus or moving a
// thing on screen, and hides it again.

#include "kit/AccessibilityAnnouncement.h"
#include "support/AccessibilityEventLog.h"
#include "support/TestStrings.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct AnnouncingWindow
{
    QWidget window;
    QLineEdit *field = new QLineEdit;
    QPushButton *button = new QPushButton(s("Copy"));

    AnnouncingWindow()
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(field);
        column->addWidget(button);
        window.resize(240, 120);
        window.show();
        window.activateWindow();
        field->setFocus();
    }
};

TEST(AccessibilityAnnouncementView, EachCallShowsANoticeOnceWithoutTheFocusOrTheLayoutMoving)
{
    AnnouncingWindow scene;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
    ASSERT_EQ(QApplication::focusWidget(), scene.field);
    const QRect fieldAt = scene.field->geometry();
    const QRect buttonAt = scene.button->geometry();
    AccessibilityEventLog log;

    announceForAccessibility(scene.button, s("Copied"));
    QWidget *first = accessibilityAnnouncementRegion(&scene.window);
    ASSERT_NE(first, nullptr);
    // What the bridge reads of the notice while it shows: a notification with the text.
    QAccessibleInterface *notice = QAccessible::queryAccessibleInterface(first);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->role(), QAccessible::Notification);
    EXPECT_EQ(notice->text(QAccessible::Name), s("Copied"));
    EXPECT_FALSE(notice->state().invisible);
    EXPECT_FALSE(notice->state().focusable);
    EXPECT_TRUE(first->size().isEmpty());

    // The same text again is said again, and each call once; an empty text not at all.
    announceForAccessibility(scene.field, s("Copied"));
    announceForAccessibility(scene.field, QString());
    announceForAccessibility(scene.button, s("Error: Connection refused"));
    EXPECT_EQ(log.announced(&scene.window), (QStringList{s("Copied"), s("Copied"), s("Error: Connection refused")}));
    EXPECT_EQ(log.announced(), log.announced(&scene.window));

    EXPECT_EQ(QApplication::focusWidget(), scene.field);
    EXPECT_TRUE(log.of(QAccessible::Focus).isEmpty()) << "no focus event: the reader stays where it was";
    EXPECT_EQ(scene.field->geometry(), fieldAt);
    EXPECT_EQ(scene.button->geometry(), buttonAt);
    // Tab goes on to the next control, past the notices.
    QTest::keyClick(scene.field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), scene.button);

    // A moment later the notice is gone from the screen; what was said is said no more.
    QTRY_VERIFY_WITH_TIMEOUT(!first->isVisible(), 5000);
    EXPECT_EQ(log.announced().size(), 3);
}

} // namespace
