// A student with a screen reader and the keyboard alone: the app itself, read through the
// accessibility bus as Orca reads it and spoken by Orca itself, driven by keys only. From the
// first launch the student signs up by e-mail, meets a start the service refuses (Orca says
// its banner's error, once), starts again, hears the captions (each notice once at most),
// reads them with the arrow keys and stops; the recording is then an item of the library's
// list, read with the line under its title.
// On each screen of the way, everything that can be operated or focused has a name.
//
// Keys go to the focused X window, and there is no window manager here: where one would
// focus a window that opens (the sign-in sheet), the test does.

#include "app/ScreenReaderTest.h"
#include "app/ScreenReaderSpeech.h"
#include "app/StandInLogTap.h"

#include "standin/StandInAnswer.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using namespace AppEndToEnd;

namespace {

const QString mainWindowName = s("Voxtide");

class ScreenReaderEndToEnd : public AppEndToEnd::ScreenReaderTest
{
protected:
    void SetUp() override
    {
        if (!ScreenReaderSpeech::isAvailable())
            GTEST_SKIP() << "orca or speech-dispatcher is not installed (scripts/setup installs them)";
        ScreenReaderTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Orca takes its seconds to come on: once, for the whole run.
        const std::optional<QString> failure = speech.start(xserver.displayName());
        ASSERT_FALSE(failure) << failure->toStdString();
    }

    // The window of the tree that is named `name` and has the role `role`.
    [[nodiscard]] static const AccessibleNode *window(const AccessibleNode &tree, const QString &role,
                                                      const QString &name = {})
    {
        for (const AccessibleNode &child : tree.children) {
            if (child.role == role && (name.isEmpty() || child.name == name))
                return &child;
        }
        return nullptr;
    }

    // The name of what has the focus, in the window of `role`; empty when nothing there has.
    [[nodiscard]] static QString focusedIn(const AccessibleNode &tree, const QString &role, const QString &name = {})
    {
        const AccessibleNode *found = window(tree, role, name);
        const AccessibleNode *focused = found ? found->focused() : nullptr;
        return focused ? focused->role + s(": ") + focused->name : QString();
    }

    // On this screen, everything a user can operate or focus has a name.
    static void expectAllNamed(const std::optional<AccessibleNode> &tree, const char *screen)
    {
        ASSERT_TRUE(tree) << screen << ": the app is not on the bus";
        QStringList unnamed = tree->unnamedInteractive();
        // Each window on screen is read as a window, by its name.
        for (const AccessibleNode &child : tree->children) {
            const bool window = child.role == s("frame") || child.role == s("window") || child.role == s("dialog");
            if (child.has("showing") && !(window && !child.name.isEmpty()))
                unnamed << s("a window read as ") + child.role + s(" '") + child.name + u'\'';
        }
        EXPECT_TRUE(unnamed.isEmpty()) << screen << ": without a name: " << unnamed.join(s("; ")).toStdString()
                                       << "\n"
                                       << tree->dump().toStdString();
    }

    // Presses Tab until the focus in the main window is on what `wanted` accepts, and
    // returns that control as the bus shows it; nothing when a whole round of the window
    // went by first.
    [[nodiscard]] std::optional<AccessibleNode> tabTo(const std::function<bool(const AccessibleNode &)> &wanted)
    {
        std::optional<AccessibleNode> found;
        (void)tabUntil([&](const AccessibleNode &app) {
            const AccessibleNode *frame = window(app, s("frame"), mainWindowName);
            const AccessibleNode *focused = frame ? frame->focused() : nullptr;
            if (focused && wanted(*focused))
                found = *focused;
            return found.has_value();
        });
        return found;
    }

    // Whether the bus carried a name change (or announcement) with `text` from an object
    // other than the caption rows themselves, since event `from`.
    [[nodiscard]] bool spoken(const QString &text, std::size_t from = 0)
    {
        const std::vector<AccessibleEvent> &events = bus.events();
        for (std::size_t i = from; i < events.size(); ++i) {
            const AccessibleEvent &event = events[i];
            const bool speaks = event.type == s("object:property-change:accessible-name")
                                || event.type.startsWith(s("object:announcement"));
            if (speaks && event.role != s("list item") && (event.name.contains(text) || event.text.contains(text)))
                return true;
        }
        return false;
    }

    // How many notices carrying `text` the app showed on the bus, as Orca takes them in.
    [[nodiscard]] int noticesShown(const QString &text)
    {
        const std::vector<AccessibleEvent> &events = bus.events();
        return int(std::count_if(events.begin(), events.end(), [&](const AccessibleEvent &event) {
            return event.type == s("object:state-changed:showing") && event.detail1 == 1
                   && event.role == s("notification") && event.name.contains(text);
        }));
    }

    // Whether Orca said `text`, within `timeout`.
    [[nodiscard]] bool orcaSays(const QString &text, std::chrono::milliseconds timeout = 30s) const
    {
        return spinUntil([&] { return speech.timesHeard(text) > 0; }, timeout);
    }

    ScreenReaderSpeech speech;
    StandInLogTap log;
};

// The source text of a caption row's spoken label ("00:04, English: Cells divide…, 普通话: …").
std::optional<QString> captionSource(const QString &rowName)
{
    static const QRegularExpression pattern(s("English: (.+?)(, \\S+: |$)"));
    const QRegularExpressionMatch match = pattern.match(rowName);
    if (!match.hasMatch() || match.captured(1).trimmed().size() < 4)
        return std::nullopt;
    return match.captured(1).trimmed();
}

TEST_F(ScreenReaderEndToEnd, TheOpenAudioSourceMenuIsReadRowByRowAndChosenFromTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(launchFocused());

    const auto isPicker = [](const AccessibleNode &node) { return node.name.startsWith(s("Audio source: ")); };
    const std::optional<AccessibleNode> button = tabTo(isPicker);
    ASSERT_TRUE(button) << "Tab never reached the audio source menu";
    press("space");

    const auto openMenu = [](const AccessibleNode &app) {
        return app.find([](const AccessibleNode &node) {
            return node.role == s("popup menu") && node.name == s("Audio source") && node.has("showing");
        });
    };
    // Open, with the microphones the sound server lists.
    std::optional<AccessibleNode> tree = treeOnce([&](const AccessibleNode &app) {
        const AccessibleNode *menu = openMenu(app);
        return menu && menu->children.size() > 6; // the kinds, the default microphone and the server's
    });
    ASSERT_TRUE(tree && openMenu(*tree)) << "the open menu is not on the bus\n" << (tree ? tree->dump().toStdString() : "");
    const AccessibleNode &menu = *openMenu(*tree);
    QStringList rows;
    for (const AccessibleNode &row : menu.children) {
        if (row.role == s("separator")) {
            rows << s("[") + row.name + s("]");
            continue;
        }
        EXPECT_EQ(row.role, s("menu item")) << row.name.toStdString();
        EXPECT_TRUE(row.has("focusable")) << row.name.toStdString();
        rows << row.name + (row.has("checked") ? s(" (checked)") : QString())
                    + (row.has("focused") ? s(" (focused)") : QString());
    }
    // The current kind and microphone are the checked rows; the keyboard starts on the
    // microphone, the choice a recording leaves open.
    static const QRegularExpression expected(
        s("^\\[Audio source\\] \\| Microphone[^|]* \\(checked\\) \\| System audio \\| Browser tab"
          " \\| \\[Microphone\\] \\| (System default|Default \u2013 [^|]+) \\(checked\\) \\(focused\\) \\| [^|]+$"));
    EXPECT_TRUE(expected.match(rows.join(s(" | "))).hasMatch()) << rows.join(s(" | ")).toStdString();
    EXPECT_EQ(rows.join(s(" | ")).count(s("(checked)")), 2) << rows.join(s(" | ")).toStdString();
    expectAllNamed(tree, "the open audio source menu");

    // The arrow keys move through the rows, past the section titles, and Return chooses one.
    const std::size_t before = bus.events().size();
    press("Up");
    press("Up");
    ASSERT_TRUE(spinUntil([&] {
        const std::vector<AccessibleEvent> &events = bus.events();
        return std::any_of(events.begin() + std::ptrdiff_t(before), events.end(), [](const AccessibleEvent &event) {
            return event.type == s("object:state-changed:focused") && event.detail1 == 1
                   && event.name == s("System audio");
        });
    })) << "the reader did not hear the next row";
    press("Return");
    tree = treeOnce([&](const AccessibleNode &app) {
        return !openMenu(app) && app.find([](const AccessibleNode &node) {
            return node.role == s("push button") && node.name.startsWith(s("Audio source: System audio"));
        });
    });
    ASSERT_TRUE(tree && !openMenu(*tree)) << (tree ? tree->dump().toStdString() : "");
    EXPECT_TRUE(tree->find([](const AccessibleNode &node) { return node.name.startsWith(s("Audio source: System audio")); }))
        << tree->dump().toStdString();
}

TEST_F(ScreenReaderEndToEnd, AKeyboardAloneSignsUpHearsTheCaptionsReadsThemAndStops)
{
    const QString address = s("reader.student@example.test");
    lecture = playLecture(s("Cells divide, and proteins fold into the shapes that decide their work."), 120);
    ASSERT_TRUE(lecture) << "espeak-ng, sox or the sound server failed";
    // The first start after the sign-up meets a refusal, whose banner the reader must hear.
    const QByteArray refusal = R"({"error":"maintenance","message":"Down for maintenance."})";
    backend.queueAnswer("POST", "/api/v1/sessions", StandInAnswer::json(503, refusal));

    ASSERT_NO_FATAL_FAILURE(launchFocused());

    // The first launch: the window is named and the focus is on a named control.
    std::optional<AccessibleNode> tree = treeOnce([](const AccessibleNode &app) {
        const AccessibleNode *frame = window(app, s("frame"), mainWindowName);
        const AccessibleNode *focused = frame ? frame->focused() : nullptr;
        return focused && !focused->name.isEmpty();
    });
    ASSERT_TRUE(tree) << "the app never joined the accessibility bus" << diagnostics();
    EXPECT_FALSE(focusedIn(*tree, s("frame"), mainWindowName).endsWith(s(": "))) << tree->dump().toStdString();
    expectAllNamed(tree, "the first launch");

    // Record, signed out: the sign-in sheet, a named dialog whose first field has the focus.
    qsizetype mark = now();
    press("ctrl+r");
    ASSERT_TRUE(spinUntil([&] { return sheetShowing(s("Sign in to start translating."), mark).has_value(); })) << diagnostics();
    const QString sheet = sheetWindow();
    ASSERT_FALSE(sheet.isEmpty()) << diagnostics();
    focusWindow(sheet);
    const auto dialogFocusIs = [&](const QString &role, const std::optional<AccessibleNode> &app) {
        const AccessibleNode *dialog = app ? window(*app, s("dialog")) : nullptr;
        const AccessibleNode *focused = dialog ? dialog->focused() : nullptr;
        return dialog && !dialog->name.isEmpty() && focused && focused->role == role;
    };
    tree = treeOnce([&](const AccessibleNode &app) { return dialogFocusIs(s("text"), app); });
    ASSERT_TRUE(dialogFocusIs(s("text"), tree)) << tree->dump().toStdString();
    EXPECT_EQ(focusedIn(*tree, s("dialog")), s("text: Email address"));
    expectAllNamed(tree, "the sign-in sheet");

    // A new address: a password is made, then the mailed code and the name are typed. Each
    // step's field has the focus when the step shows; Return goes on.
    type(address);
    mark = now();
    press("Return");
    ASSERT_TRUE(spinUntil([&] { return sheetShowing(s("Create a password"), mark).has_value(); })) << diagnostics();
    tree = treeOnce([&](const AccessibleNode &app) { return dialogFocusIs(s("password text"), app); });
    ASSERT_TRUE(dialogFocusIs(s("password text"), tree)) << tree->dump().toStdString();
    expectAllNamed(tree, "the password step");
    type(s("Lecture-Notes-2026"));
    mark = now();
    press("Return");

    ASSERT_TRUE(spinUntil([&] { return sheetShowing(s("We sent a 6-digit code to ") + address + u'.', mark).has_value(); }))
        << diagnostics();
    std::optional<QString> code;
    ASSERT_TRUE(spinUntil([&] { return (code = StandInLogTap::codeFor(address)).has_value(); }));
    tree = treeOnce([&](const AccessibleNode &app) { return dialogFocusIs(s("text"), app); });
    ASSERT_TRUE(dialogFocusIs(s("text"), tree)) << tree->dump().toStdString();
    expectAllNamed(tree, "the code step");
    type(*code);
    mark = now();
    press("Return");

    ASSERT_TRUE(spinUntil([&] { return sheetShowing(s("What should we call you?"), mark).has_value(); })) << diagnostics();
    tree = treeOnce([&](const AccessibleNode &app) { return dialogFocusIs(s("text"), app); });
    ASSERT_TRUE(dialogFocusIs(s("text"), tree)) << tree->dump().toStdString();
    expectAllNamed(tree, "the name step");
    type(s("Ada Lovelace"));
    mark = now();
    std::size_t heard = bus.events().size();
    press("Return");

    // The sheet closes and the start the sign-in began is refused: the banner is read out,
    // and the focus is back in the window without a key pressed.
    ASSERT_TRUE(spinUntil([&] { return output.indexOf("\nbanner: ", mark) >= 0; })) << diagnostics();
    EXPECT_TRUE(spinUntil([&] { return spoken(s("API request failed (503)"), heard); }, 20s))
        << "the refusal's banner was not announced";
    const QString bannerError = s("Error: API request failed (503)");
    EXPECT_TRUE(orcaSays(bannerError)) << "Orca did not say the banner's error\n" << speech.diagnostics().toStdString();
    tree = treeOnce([](const AccessibleNode &app) {
        return !window(app, s("dialog")) && !focusedIn(app, s("frame"), mainWindowName).isEmpty();
    });
    ASSERT_TRUE(tree);
    EXPECT_EQ(window(*tree, s("dialog")), nullptr) << "the sheet closed";
    const QString focusAfterSheet = focusedIn(*tree, s("frame"), mainWindowName);
    EXPECT_FALSE(focusAfterSheet.isEmpty() || focusAfterSheet.endsWith(s(": "))) << tree->dump().toStdString();
    expectAllNamed(tree, "the window with the banner");

    // Record again: captions come, and the newest are spoken without the reader moving.
    focusWindow(mainWindow);
    mark = now();
    heard = bus.events().size();
    press("ctrl+r");
    ASSERT_TRUE(spinUntil([&] { return recording(mark); })) << diagnostics();
    std::optional<QString> announced;
    ASSERT_TRUE(spinUntil(
        [&] {
            tree = bus.tree();
            const AccessibleNode *list = tree ? tree->find([](const AccessibleNode &node) {
                return node.role == s("list") && node.name.startsWith(s("Listening content from"));
            })
                                              : nullptr;
            if (!list)
                return false;
            for (const AccessibleNode &row : list->children) {
                const std::optional<QString> source = captionSource(row.name);
                if (row.role == s("list item") && source && spoken(*source, heard)) {
                    announced = source;
                    return true;
                }
            }
            return false;
        },
        90s))
        << "no caption on the list was announced\n"
        << (tree ? tree->dump().toStdString() : std::string()) << diagnostics();
    EXPECT_TRUE(orcaSays(*announced)) << "Orca did not say the caption '" << announced->toStdString() << "'\n"
                                      << speech.diagnostics().toStdString();
    tree = bus.tree();
    expectAllNamed(tree, "the live captions");

    // The floating captions, opened from the toolbar by keys: a named window whose focus,
    // once the window has it, is on a named control.
    // (The button found is the one pressed: a fresh reading of the whole tree could meet
    // the focus state of another window's control on its way.)
    const std::optional<AccessibleNode> toggle = tabTo([](const AccessibleNode &node) {
        return node.role == s("push button")
               && (node.name == s("Show floating captions") || node.name == s("Hide floating captions"));
    });
    ASSERT_TRUE(toggle) << "Tab never reached the floating captions button";
    if (toggle->name == s("Show floating captions"))
        press("space");
    QString floating;
    ASSERT_TRUE(spinUntil([&] {
        for (const auto &[id, geometry] : visibleWindows()) {
            if (id != mainWindow && geometry.width == 520 && geometry.height == 180)
                floating = id;
        }
        return !floating.isEmpty();
    })) << diagnostics();
    focusWindow(floating);
    const auto floatingFocus = [](const AccessibleNode &app) -> QString {
        for (const AccessibleNode &child : app.children) {
            if (child.has("showing") && child.name != mainWindowName && child.role != s("dialog")) {
                const AccessibleNode *focused = child.focused();
                return child.role + s(" '") + child.name + s("': ")
                       + (focused ? focused->role + s(": ") + focused->name : QString());
            }
        }
        return {};
    };
    tree = treeOnce([&](const AccessibleNode &app) { return !floatingFocus(app).endsWith(s(": ")); });
    ASSERT_TRUE(tree);
    const QString inFloating = floatingFocus(*tree);
    EXPECT_TRUE((inFloating.startsWith(s("frame '")) || inFloating.startsWith(s("window '")))
                && !inFloating.contains(s(" '': ")))
        << inFloating.toStdString();
    EXPECT_FALSE(inFloating.endsWith(s(": "))) << inFloating.toStdString() << "\n" << tree->dump().toStdString();
    expectAllNamed(tree, "the floating captions");
    focusWindow(mainWindow);

    // Each caption notice was said once at most (captions repeat the lecture's words, and a
    // caption that comes inside the gap of the one before waits for the next one). Counted
    // as notifications: the floating captions' focused row, read as the window opens, may
    // show the same words.
    EXPECT_LE(speech.timesNotified(*announced), noticesShown(*announced)) << speech.diagnostics().toStdString();

    // Tab reaches the caption list, a named list; the arrow keys read its rows.
    ASSERT_TRUE(tabTo([](const AccessibleNode &node) {
        return (node.role == s("list") && node.name.startsWith(s("Listening content from")))
               || node.role == s("list item");
    })) << "Tab never reached the caption list";
    press("Up");
    tree = treeOnce([](const AccessibleNode &app) {
        const AccessibleNode *frame = window(app, s("frame"), mainWindowName);
        const AccessibleNode *focused = frame ? frame->focused() : nullptr;
        return focused && focused->role == s("list item") && captionSource(focused->name);
    });
    ASSERT_TRUE(tree);
    EXPECT_TRUE(focusedIn(*tree, s("frame"), mainWindowName).startsWith(s("list item: ")))
        << tree->dump().toStdString();

    // Tab on to the stop button; Space stops, and the focus stays on it to start again.
    ASSERT_TRUE(tabTo([](const AccessibleNode &node) {
        return node.role == s("push button") && node.name == s("Stop recording");
    })) << "Tab never reached the stop button";
    mark = now();
    press("space");
    ASSERT_TRUE(startButtonShows(mark)) << diagnostics();
    tree = treeOnce([](const AccessibleNode &app) {
        return focusedIn(app, s("frame"), mainWindowName) == s("push button: Start recording");
    });
    ASSERT_TRUE(tree);
    EXPECT_EQ(focusedIn(*tree, s("frame"), mainWindowName), s("push button: Start recording"))
        << tree->dump().toStdString();
    expectAllNamed(tree, "the stopped recording");
    // What was said once was said once: no announcement twice.
    EXPECT_EQ(speech.timesHeard(bannerError), 1) << speech.diagnostics().toStdString();
    EXPECT_TRUE(screenshot(s("e2e-screen-reader-stopped")));

    // All recordings (Ctrl+2): the stopped recording is an item of the library's list, named
    // by its title or date and described by the line under it, with its duration.
    press("ctrl+2");
    const auto libraryRow = [](const AccessibleNode &app) -> const AccessibleNode * {
        const AccessibleNode *row = nullptr;
        (void)app.find([&](const AccessibleNode &node) {
            if (node.role != s("list") || node.name != s("Library"))
                return false;
            for (const AccessibleNode &child : node.children) {
                if (child.role == s("list item") && !child.description.isEmpty())
                    row = &child;
            }
            return row != nullptr;
        });
        return row;
    };
    static const QRegularExpression duration(s("(^|\u00B7 )\\d{2}:\\d{2}( \u00B7|$)"));
    tree = treeOnce([&](const AccessibleNode &app) {
        const AccessibleNode *row = libraryRow(app);
        return row && row->has("showing");
    });
    const AccessibleNode *row = tree ? libraryRow(*tree) : nullptr;
    ASSERT_NE(row, nullptr) << "no recording on the library's list\n" << (tree ? tree->dump().toStdString() : std::string());
    const QString rowName = row->name;
    EXPECT_FALSE(rowName.isEmpty());
    EXPECT_TRUE(duration.match(row->description).hasMatch()) << row->description.toStdString();
    EXPECT_TRUE(row->has("showing") && row->has("visible") && row->has("focusable")) << row->states.join(u',').toStdString();

    // Back on the live page (Ctrl+1), the library's rows are no longer on screen.
    press("ctrl+1");
    tree = treeOnce([&](const AccessibleNode &app) {
        const AccessibleNode *hidden = libraryRow(app);
        return hidden && hidden->name == rowName && !hidden->has("showing");
    });
    row = tree ? libraryRow(*tree) : nullptr;
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->has("showing") || row->has("visible")) << row->states.join(u',').toStdString();
    EXPECT_TRUE(terminate()) << diagnostics();
}

} // namespace
