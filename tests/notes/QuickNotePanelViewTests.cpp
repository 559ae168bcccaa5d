// The quick note's panel as a screen reader hears it while its dock refreshes it.

#include "kit/BorderlessButton.h"
#include "model/RichTextDocument.h"
#include "notes/QuickNotePanel.h"
#include "notes/RichNoteEditor.h"
#include "support/AccessibilityEventLog.h"
#include "support/TestStrings.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

// The dock hands the panel its whole state on every change of the notes or the account:
// one that changes nothing renames nothing and leaves the text alone (each rendering is a
// replaced text to a screen reader, an empty one for an empty note); a real change is
// announced once, on the control it concerns.
TEST(QuickNotePanelReader, ARefreshThatChangesNothingAnnouncesNothingAndAChangeOnce)
{
    QuickNotePanel panel;
    panel.resize(600, 240);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QuickNotePanel::State state;
    state.title = s("Cell membranes");
    state.editorHeight = 200;
    state.canOpen = true;
    panel.setState(state);

    AccessibilityEventLog log;
    QSignalSpy rendered(panel.editor()->document(), &QTextDocument::contentsChange);
    for (int refresh = 0; refresh < 3; ++refresh)
        panel.setState(state);
    EXPECT_EQ(log.of(QAccessible::NameChanged).size(), 0);
    EXPECT_EQ(log.of(QAccessible::DescriptionChanged).size(), 0);
    EXPECT_EQ(rendered.count(), 0);

    const struct
    {
        const char *name;
        std::function<void(QuickNotePanel::State &)> change;
        QObject *announcer;
        QString said;
    } changes[] = {
        {"collapsed", [](QuickNotePanel::State &shown) { shown.isCollapsed = true; }, panel.collapseButton(),
         s("Expand quick note")},
        {"renamed", [](QuickNotePanel::State &shown) { shown.title = s("Osmosis"); }, panel.titleLabel(), s("Osmosis")},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        log.clear();
        change.change(state);
        panel.setState(state);
        panel.setState(state);
        EXPECT_EQ(log.namesOf(change.announcer), QStringList{change.said});
        EXPECT_EQ(log.of(QAccessible::NameChanged).size(), 1);
    }
}
