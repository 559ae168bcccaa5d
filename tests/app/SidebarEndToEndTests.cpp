// The sidebar of a new student, read through the accessibility bus as a screen reader reads
// it and walked with the keys: signed up by e-mail, a recording made and stopped, the
// recording listed under "All recordings" by the title the back end gives it later, the rows
// walked and opened, a course made from the Courses header's button, and the account card's
// menu, read and chosen from on the bus, whose sign-out leaves the sidebar inviting a sign-in
// again. One launch for all of it.
//
// Keys go to the focused X window, and there is no window manager here: where one would
// focus a window that opens (the sign-in sheet), the test does.

#include "app/ScreenReaderTest.h"
#include "app/SidebarOnTheBus.h"
#include "app/StandInLogTap.h"

#include "standin/StandInServer.h"
#include "standin/StandInState.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;
using namespace AppEndToEnd;

namespace {

const QString mainWindowName = s("Voxtide");

// Whether the library's list (the All recordings page) is on screen.
bool libraryListShowing(const AccessibleNode &app)
{
    return app.find([](const AccessibleNode &node) {
        return node.role == s("list") && node.name == s("Library") && node.has("showing");
    }) != nullptr;
}

// Whether a recording's page (with its playback bar) is on screen.
bool recordingPageShowing(const AccessibleNode &app)
{
    return app.find([](const AccessibleNode &node) { return node.name == s("Playback") && node.has("showing"); })
           != nullptr;
}

// The sidebar's "New course" button.
const AccessibleNode *newCourseButton(const AccessibleNode &app)
{
    return app.find([](const AccessibleNode &node) { return node.role == s("push button") && node.name == s("New course"); });
}

// The account card, named by the account it shows.
const AccessibleNode *accountCard(const AccessibleNode &app)
{
    return app.find([](const AccessibleNode &node) { return node.name.startsWith(s("Account: ")); });
}

class SidebarEndToEnd : public AppEndToEnd::ScreenReaderTest
{
protected:
    StandInLogTap log;
};

TEST_F(SidebarEndToEnd, ANewStudentsRecordingAndCourseAreRowsTheKeysWalkAndTheSignOutEmptiesTheCard)
{
    const QString address = s("sidebar.student@example.test");
    lecture = playLecture(s("Cells divide, and proteins fold into the shapes that decide their work."), 120);
    ASSERT_TRUE(lecture) << "espeak-ng, sox or the sound server failed";

    ASSERT_NO_FATAL_FAILURE(launchFocused());

    // Signed out, the sidebar invites a sign-in and cannot make a course.
    // The list takes the keyboard as the window opens, on the live page's row.
    std::optional<AccessibleNode> tree = treeOnce([](const AccessibleNode &app) { return sidebarHasFocus(app); });
    ASSERT_TRUE(tree && sidebarRow(*tree, s("Live translation"))) << dump(tree);
    EXPECT_EQ(highlighted(*tree), QStringList{s("Live translation")});
    ASSERT_TRUE(newCourseButton(*tree) && accountCard(*tree)) << dump(tree);
    EXPECT_FALSE(newCourseButton(*tree)->has("enabled"));
    EXPECT_EQ(accountCard(*tree)->name, s("Account: Not signed in"));

    // Record, signed out: the sign-in sheet; a new address signs up step by step.
    qsizetype mark = now();
    press("ctrl+r");
    ASSERT_TRUE(spinUntil([&] { return sheetShowing(s("Sign in to start translating."), mark).has_value(); })) << diagnostics();
    const QString sheet = sheetWindow();
    ASSERT_FALSE(sheet.isEmpty()) << diagnostics();
    focusWindow(sheet);
    const auto step = [&](const QString &text, const QString &awaited) {
        type(text);
        mark = now();
        press("Return");
        return spinUntil([&] { return sheetShowing(awaited, mark).has_value(); });
    };
    // The first field takes the keyboard as the sheet opens.
    ASSERT_TRUE(treeOnce([](const AccessibleNode &app) {
        const AccessibleNode *focused = app.focused();
        return focused && focused->name == s("Email address");
    }));
    ASSERT_TRUE(step(address, s("Create a password"))) << diagnostics();
    ASSERT_TRUE(step(s("Lecture-Notes-2026"), s("We sent a 6-digit code to ") + address + u'.')) << diagnostics();
    std::optional<QString> code;
    ASSERT_TRUE(spinUntil([&] { return (code = StandInLogTap::codeFor(address)).has_value(); }));
    ASSERT_TRUE(step(*code, s("What should we call you?"))) << diagnostics();
    type(s("Ada Lovelace"));
    mark = now();
    press("Return");

    // The start the sign-in waited for runs; a few seconds of speech, then Ctrl+R stops.
    ASSERT_TRUE(spinUntil([&] { return recording(mark); })) << diagnostics();
    focusWindow(mainWindow);
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<Captions> stage = captions(mark);
        return stage && stage->rows >= 3;
    }, 90s)) << diagnostics();
    mark = now();
    press("ctrl+r");
    ASSERT_TRUE(startButtonShows(mark)) << diagnostics();

    // The recording is a row under "All recordings" once the title poll brings its cloud title.
    // (An item row reads its title, then the line beside it.)
    static const QRegularExpression cloudTitle(s("^Lecture of \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}(, |$)"));
    QString title;
    tree = treeOnce([&](const AccessibleNode &app) {
        const AccessibleNode *list = sidebarOf(app);
        if (!list)
            return false;
        bool underRecordings = false;
        for (const AccessibleNode &row : list->children) {
            if (row.name.startsWith(s("All recordings")))
                underRecordings = true;
            else if (row.name.startsWith(s("All notes")))
                underRecordings = false;
            else if (underRecordings && cloudTitle.match(row.name).hasMatch())
                title = row.name;
        }
        return !title.isEmpty();
    }, 60s);
    ASSERT_FALSE(title.isEmpty()) << dump(tree);

    // The keys walk the rows once the list has the keyboard again (Tab brings it there).
    ASSERT_TRUE(tabUntil(sidebarHasFocus)) << dump(bus.tree());
    const auto keyThenHighlight = [&](const char *key, const std::function<bool(const AccessibleNode &)> &ready) {
        press(key);
        return treeOnce(ready);
    };
    // Down: from the live page's row to All recordings, whose page opens.
    tree = keyThenHighlight("Down", [](const AccessibleNode &app) {
        return highlighted(app) == QStringList{s("All recordings, 1")} && libraryListShowing(app);
    });
    ASSERT_TRUE(tree && highlighted(*tree) == QStringList{s("All recordings, 1")}) << dump(tree);
    // Left folds the group, its recording's row goes and the highlight stays; Right opens it
    // again, and once more goes down to the recording, whose page opens.
    const auto recordingsExpanded = [](const AccessibleNode &app) -> std::optional<bool> {
        const AccessibleNode *group = sidebarRow(app, s("All recordings, 1"));
        if (!group || !group->has("expandable"))
            return std::nullopt;
        return group->has("expanded");
    };
    tree = keyThenHighlight("Left", [&](const AccessibleNode &app) {
        return recordingsExpanded(app) == false && !sidebarRow(app, title);
    });
    ASSERT_TRUE(tree && recordingsExpanded(*tree) == false && !sidebarRow(*tree, title)) << dump(tree);
    EXPECT_EQ(highlighted(*tree), QStringList{s("All recordings, 1")});
    tree = keyThenHighlight("Right", [&](const AccessibleNode &app) {
        return recordingsExpanded(app) == true && sidebarRow(app, title);
    });
    ASSERT_TRUE(tree && recordingsExpanded(*tree) == true) << dump(tree);
    EXPECT_EQ(highlighted(*tree), QStringList{s("All recordings, 1")});
    tree = keyThenHighlight("Right", [&](const AccessibleNode &app) {
        return highlighted(app) == QStringList{title} && recordingPageShowing(app);
    });
    ASSERT_TRUE(tree && highlighted(*tree) == QStringList{title} && recordingPageShowing(*tree)) << dump(tree);
    // Up: back to the group, whose list shows again.
    tree = keyThenHighlight("Up", [](const AccessibleNode &app) {
        return highlighted(app) == QStringList{s("All recordings, 1")} && libraryListShowing(app);
    });
    ASSERT_TRUE(tree && libraryListShowing(*tree)) << dump(tree);

    // With the group folded, the recording opened from the page's list leaves the group's
    // row highlighted; Return on it goes back to the list.
    tree = keyThenHighlight("Left", [&](const AccessibleNode &app) { return recordingsExpanded(app) == false; });
    ASSERT_TRUE(tree && recordingsExpanded(*tree) == false) << dump(tree);
    ASSERT_TRUE(bus.press(s("list item"), title, std::pair{s("list"), s("Library")}));
    tree = treeOnce([](const AccessibleNode &app) { return recordingPageShowing(app); });
    ASSERT_TRUE(tree && recordingPageShowing(*tree)) << dump(tree);
    EXPECT_EQ(highlighted(*tree), QStringList{s("All recordings, 1")});
    ASSERT_TRUE(tabUntil(sidebarHasFocus)) << dump(bus.tree());
    press("Return");
    tree = treeOnce([](const AccessibleNode &app) { return libraryListShowing(app) && !recordingPageShowing(app); });
    ASSERT_TRUE(tree && libraryListShowing(*tree) && !recordingPageShowing(*tree)) << dump(tree);

    // The Courses header's "New course" opens the prompt; the typed name and Return make the
    // course, which the back end lists and whose page opens with its row highlighted.
    const QString course = s("Cell Biology");
    ASSERT_TRUE(newCourseButton(*tree) && newCourseButton(*tree)->has("enabled")) << dump(tree);
    ASSERT_TRUE(bus.press(s("push button"), s("New course")));
    tree = treeOnce([](const AccessibleNode &app) {
        const AccessibleNode *focused = app.focused();
        return focused && focused->role == s("text") && app.find([](const AccessibleNode &node) {
            return node.role == s("dialog") && node.has("showing");
        });
    });
    ASSERT_TRUE(tree && tree->focused() && tree->focused()->role == s("text")) << dump(tree);
    const QString prompt = sheetWindow();
    ASSERT_FALSE(prompt.isEmpty()) << diagnostics();
    focusWindow(prompt);
    type(course);
    press("Return");
    const auto coursePageShowing = [&](const AccessibleNode &app) {
        return app.find([&](const AccessibleNode &node) {
            return node.role == s("label") && node.name == course && node.has("showing");
        }) != nullptr;
    };
    tree = treeOnce([&](const AccessibleNode &app) {
        return highlighted(app) == QStringList{course} && coursePageShowing(app);
    });
    ASSERT_TRUE(tree && highlighted(*tree) == QStringList{course} && coursePageShowing(*tree)) << dump(tree);
    QStringList listed;
    backend.onServerThread([&](StandInServer &, StandInState &state) {
        for (const LibraryState::Container &container : state.library.containers) {
            if (container.kind == LibraryContainerKind::courseSpace && !container.trashGroupId)
                listed << container.name;
        }
    });
    EXPECT_TRUE(listed.contains(course)) << listed.join(s(", ")).toStdString();

    // The account card names the student; its menu's "Sign out" signs out, and the sidebar
    // invites a sign-in with no course to make.
    focusWindow(mainWindow);
    ASSERT_TRUE(accountCard(*tree)) << dump(tree);
    EXPECT_EQ(accountCard(*tree)->name, s("Account: Ada Lovelace"));
    // The menu opens from the keyboard, on the card's "…" button.
    ASSERT_TRUE(tabUntil([](const AccessibleNode &app) {
        const AccessibleNode *card = accountCard(app);
        const AccessibleNode *focused = card ? card->focused() : nullptr;
        return focused && focused->name == s("Account");
    })) << dump(bus.tree());
    // Space opens the menu, which the reader finds under the card with its entries, and
    // hears the arrow keys walk; "Sign out" is pressed there as the reader's user does.
    const auto accountMenu = [](const AccessibleNode &app) -> const AccessibleNode * {
        const AccessibleNode *card = accountCard(app);
        return card ? card->find([](const AccessibleNode &node) {
            return node.role == s("popup menu") && node.name == s("Account") && node.has("showing");
        })
                    : nullptr;
    };
    const std::size_t heard = bus.events().size();
    press("space");
    tree = treeOnce([&](const AccessibleNode &app) { return accountMenu(app) != nullptr; });
    ASSERT_TRUE(tree && accountMenu(*tree)) << "the open account menu is not on the bus\n" << dump(tree);
    EXPECT_EQ(menuEntries(*accountMenu(*tree)), (QStringList{s("Email preferences…"), s("-"), s("Privacy Policy"),
                                                            s("Terms of Use (EULA)"), s("-"), s("Sign out"),
                                                            s("Delete account…")}));
    press("Down");
    ASSERT_TRUE(spinUntil([&] {
        const std::vector<AccessibleEvent> &events = bus.events();
        return std::any_of(events.begin() + std::ptrdiff_t(heard), events.end(), [](const AccessibleEvent &event) {
            return event.type == s("object:state-changed:focused") && event.detail1 == 1 && event.role == s("menu item")
                   && event.name == s("Email preferences…");
        });
    })) << "the reader did not hear the menu's first entry";
    (void)screenshot(s("e2e-sidebar-account-menu"));
    ASSERT_TRUE(bus.press(s("menu item"), s("Sign out"), std::pair{s("popup menu"), s("Account")}));
    tree = treeOnce([](const AccessibleNode &app) {
        const AccessibleNode *card = accountCard(app);
        const AccessibleNode *plus = newCourseButton(app);
        return card && card->name == s("Account: Not signed in") && plus && !plus->has("enabled");
    });
    ASSERT_TRUE(tree && accountCard(*tree) && newCourseButton(*tree)) << dump(tree);
    EXPECT_EQ(accountCard(*tree)->name, s("Account: Not signed in"));
    EXPECT_FALSE(newCourseButton(*tree)->has("enabled"));
    EXPECT_TRUE(accountCard(*tree)->find([](const AccessibleNode &node) {
        return node.role == s("push button") && node.name == s("Sign in") && node.has("enabled");
    })) << dump(tree);
    EXPECT_TRUE(terminate()) << diagnostics();
}
} // namespace
