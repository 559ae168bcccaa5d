/*
 * Builds WorkbenchCommandActions values by hand, without a model or a window, and checks what
 * menus and bars would make of them. A value carries a window's ID, its state flags and the
 * closures that do the work; the command table turns the flags into titles and enabled states, and
 * the value answers for recording and pausing itself, so both answers are compared. Further tests
 * cover the choice between start and stop, closures that are callable from the beginning, and
 * equality. Equality covers the ID and the state but leaves out the closures, so a value rebuilt
 * with new closures for the same state still counts as unchanged.
 */
#include "workbench/WorkbenchCommandActions.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the consumers read for a value: the titles and enabled states the command table's
// rules give for its state (the menus), and the recording commands' enabled states it
// offers itself (the floating captions window's bar).
struct Derived
{
    const char *recordingTitle;
    const char *pauseTitle;
    bool canToggleRecording;
    bool canTogglePause;
    bool canCreateNote;
    bool canFind;
    bool canJump;
    // One expectation for four commands, the inspector toggle and the three page commands, which
    // are enabled and disabled together.
    bool canNavigate;
    // Checked through the floating captions toggle, which of these cases only the modal one
    // disables.
    bool acceptsCommands;
};

struct DerivedCase
{
    const char *name;
    WorkbenchCommandActions value;
    Derived expected;
};

// The smallest value that counts as a main window. hasWorkbench is what enables notes and
// navigation. Each call makes a new scope ID, so values from two calls are not equal even when
// their flags are.
WorkbenchCommandActions mainWindow()
{
    WorkbenchCommandActions value;
    value.scopeID = QUuid::createUuid();
    value.hasWorkbench = true;
    return value;
}

// Takes the value as its own copy, lets the callable alter it and returns it, so that a table
// entry can describe its state in a single expression.
WorkbenchCommandActions with(WorkbenchCommandActions value, auto change)
{
    change(value);
    return value;
}

const QString restriction = s("Account suspended: This account is suspended.");

} // namespace

TEST(CommandActions, DerivedTitlesAndEnablingFollowTheFlags)
{
    const DerivedCase cases[] = {
        {"a main window, idle", mainWindow(),
         {"Start Recording", "Pause", true, false, true, false, false, true, true}},
        {"recording on the live page, following", with(mainWindow(), [](auto &v) {
             // Recording is what enables pausing, but finding needs its own flag: the paused case
             // below records without canFind, and find stays disabled there.
             v.isRecording = true;
             v.canFind = true;
         }),
         {"Stop Recording", "Pause", true, true, true, true, false, true, true}},
        {"recording, scrolled away from the newest line", with(mainWindow(), [](auto &v) {
             v.isRecording = true;
             v.canFind = true;
             v.canJumpToLatest = true;
         }),
         {"Stop Recording", "Pause", true, true, true, true, true, true, true}},
        {"paused", with(mainWindow(), [](auto &v) {
             v.isRecording = true;
             v.isPaused = true;
         }),
         {"Stop Recording", "Resume", true, true, true, false, false, true, true}},
        // A session being stopped offers the next start, disabled until the stop is done.
        {"finishing", with(mainWindow(), [](auto &v) {
             // isRecording is still set at this point, so isFinishing has to win over it both in
             // the title and in the enabled state.
             v.isRecording = true;
             v.isFinishing = true;
         }),
         {"Start Recording", "Pause", false, false, true, false, false, true, true}},
        {"paused while finishing", with(mainWindow(), [](auto &v) {
             // The title is "Pause" although isPaused is set, because "Resume" would offer to
             // continue a session that is already ending.
             v.isRecording = true;
             v.isPaused = true;
             v.isFinishing = true;
         }),
         {"Start Recording", "Pause", false, false, true, false, false, true, true}},
        // A restricted account cannot start a session or make a note, ...
        {"restricted, not recording", with(mainWindow(), [](auto &v) { v.restrictionHelp = restriction; }),
         {"Start Recording", "Pause", false, false, false, false, false, true, true}},
        // ... but can still stop the one that runs.
        {"restricted, recording", with(mainWindow(), [](auto &v) {
             // The restriction takes away new notes but leaves pause alone as well as stop, so a
             // running session can still be handled in full.
             v.restrictionHelp = restriction;
             v.isRecording = true;
         }),
         {"Stop Recording", "Pause", true, true, false, false, false, true, true}},
        // An empty restriction text (the menu-bar extra's) restricts as much as a full one.
        {"restricted with an empty text", with(mainWindow(), [](auto &v) { v.restrictionHelp = QString(); }),
         {"Start Recording", "Pause", false, false, false, false, false, true, true}},
        // Anything modal blocks every command, the captions toggle included.
        {"modal while recording and scrolled away", with(mainWindow(), [](auto &v) {
             // All the flags that would enable something are set, so the modal flag alone accounts
             // for the disabled commands. The titles ignore it and still show the running
             // recording.
             v.isModalPresented = true;
             v.isRecording = true;
             v.canFind = true;
             v.canJumpToLatest = true;
         }),
         {"Stop Recording", "Pause", false, false, false, false, false, false, false}},
        // The floating captions window: recording, pause and its own toggle, nothing of the
        // library or the navigation.
        {"captions window, recording", with(WorkbenchCommandActions{}, [](auto &v) {
             // Starting from a default value leaves hasWorkbench false, which turns off notes and
             // the navigation commands while recording and pause keep working.
             v.scopeID = QUuid::createUuid();
             v.isRecording = true;
             v.isCaptionsPanelOpen = true;
         }),
         {"Stop Recording", "Pause", true, true, false, false, false, false, true}},
        {"a default value", WorkbenchCommandActions{},
         {"Start Recording", "Pause", true, false, false, false, false, false, true}},
    };
    using C = WorkbenchCommand;
    // The title depends on the state, so it is read from the face the command gives for this value
    // and not from a fixed text.
    const auto title = [](C command, const WorkbenchCommandActions &v) {
        return WorkbenchCommandTable::of(command).face(v).title;
    };
    const auto enabled = [](C command, const WorkbenchCommandActions &v) {
        return WorkbenchCommandTable::of(command).isEnabledIn(v);
    };
    for (const DerivedCase &c : cases) {
        SCOPED_TRACE(c.name);
        const WorkbenchCommandActions &v = c.value;
        EXPECT_EQ(title(C::startStopRecording, v), s(c.expected.recordingTitle));
        EXPECT_EQ(title(C::pauseResume, v), s(c.expected.pauseTitle));
        // The value's own answer and the table's rule are asked separately, here and for pause,
        // because the captions bar reads one and the menus read the other. Should they drift
        // apart, a button and its menu item would disagree.
        EXPECT_EQ(v.canToggleRecording(), c.expected.canToggleRecording);
        EXPECT_EQ(enabled(C::startStopRecording, v), c.expected.canToggleRecording);
        EXPECT_EQ(v.canTogglePause(), c.expected.canTogglePause);
        EXPECT_EQ(enabled(C::pauseResume, v), c.expected.canTogglePause);
        EXPECT_EQ(enabled(C::newNote, v), c.expected.canCreateNote);
        EXPECT_EQ(enabled(C::findInCaptions, v), c.expected.canFind);
        EXPECT_EQ(enabled(C::jumpToLatestCaption, v), c.expected.canJump);
        for (const C navigation : {C::toggleInspector, C::showLive, C::showAllRecordings, C::showAllNotes}) {
            // The command's ID is printed because the trace names just the case, not which of the
            // four commands failed.
            EXPECT_EQ(enabled(navigation, v), c.expected.canNavigate)
                << WorkbenchCommandTable::of(navigation).id.toStdString();
        }
        EXPECT_EQ(enabled(C::toggleFloatingCaptions, v), c.expected.acceptsCommands);
    }
}

TEST(CommandActions, ToggleRecordingStopsWhileRecordingAndStartsOtherwise)
{
    std::string ran;
    WorkbenchCommandActions value = mainWindow();
    // The closures write to a local string by reference, which is fine as long as the value does
    // not leave this test. The string records the order of the calls as well as their number.
    value.startRecording = [&] { ran += "start;"; };
    value.requestStop = [&] { ran += "stop;"; };

    value.toggleRecording();
    value.isRecording = true;
    value.toggleRecording();
    // Disabled while finishing, but the operation itself does not look at it.
    value.isFinishing = true;
    // Still a stop, since isRecording alone decides: the calls run start, stop, stop. Keeping a
    // second stop from being sent is left to the enabled state that the callers check.
    value.toggleRecording();
    EXPECT_EQ(ran, "start;stop;stop;");
}

TEST(CommandActions, EveryClosureOfADefaultValueCanBeCalled)
{
    // A publisher never leaves a field unset: a consumer calls what it reads.
    const WorkbenchCommandActions value;
    // A closure added to the value has to be added to this list by hand, or its default goes
    // untested.
    for (const auto &action : {value.startRecording, value.requestStop, value.togglePause, value.newNote, value.find,
                               value.toggleInspector, value.jumpToLatest, value.showLive, value.showAllRecordings,
                               value.showAllNotes, value.toggleCaptionsPanel}) {
        // The assertion ends the test before an empty closure would be called.
        ASSERT_TRUE(static_cast<bool>(action));
        action();
    }
    // With isRecording false by default, this goes through the default startRecording closure.
    value.toggleRecording();
}

TEST(CommandActions, EqualityComparesTheWindowAndTheStateButNotTheClosures)
{
    WorkbenchCommandActions value = mainWindow();
    value.isRecording = true;

    // The copy keeps the scope ID. Another call of mainWindow() would make a new one, and the two
    // values would differ for that reason alone.
    WorkbenchCommandActions rebuilt = value;
    // Counts calls of the replaced closures, so that the end of the test can show that no
    // comparison ran them.
    int runs = 0;
    rebuilt.startRecording = [&] { ++runs; };
    rebuilt.find = [&] { ++runs; };
    EXPECT_EQ(rebuilt, value) << "new closures for the same state";

    WorkbenchCommandActions otherWindow = value;
    otherWindow.scopeID = QUuid::createUuid();
    EXPECT_NE(otherWindow, value) << "the same state published by another window";

    // Each flag and the restriction text on its own makes a difference.
    using Change = void (*)(WorkbenchCommandActions &);
    // Flipping a flag, instead of setting it to true, makes a difference whatever the base value
    // holds; isRecording, for one, is already true there. A new state field needs an entry here,
    // or equality could miss it and a changed state would pass for the old one.
    const std::pair<const char *, Change> changes[] = {
        {"isRecording", [](WorkbenchCommandActions &v) { v.isRecording = !v.isRecording; }},
        {"isFinishing", [](WorkbenchCommandActions &v) { v.isFinishing = !v.isFinishing; }},
        {"isPaused", [](WorkbenchCommandActions &v) { v.isPaused = !v.isPaused; }},
        {"canFind", [](WorkbenchCommandActions &v) { v.canFind = !v.canFind; }},
        {"canJumpToLatest", [](WorkbenchCommandActions &v) { v.canJumpToLatest = !v.canJumpToLatest; }},
        {"isModalPresented", [](WorkbenchCommandActions &v) { v.isModalPresented = !v.isModalPresented; }},
        {"isCaptionsPanelOpen", [](WorkbenchCommandActions &v) { v.isCaptionsPanelOpen = !v.isCaptionsPanelOpen; }},
        {"hasWorkbench", [](WorkbenchCommandActions &v) { v.hasWorkbench = !v.hasWorkbench; }},
        {"an empty restriction text against none", [](WorkbenchCommandActions &v) { v.restrictionHelp = QString(); }},
        {"a restriction text", [](WorkbenchCommandActions &v) { v.restrictionHelp = restriction; }},
    };
    for (const auto &[name, change] : changes) {
        // A fresh copy for each change, so a difference can come only from the one field just
        // altered.
        WorkbenchCommandActions changed = value;
        change(changed);
        EXPECT_NE(changed, value) << name;
    }

    // Restriction texts are compared by content: the same text on both sides is equal, and two
    // different texts are not, although both accounts are restricted.
    WorkbenchCommandActions a = value, b = value;
    a.restrictionHelp = restriction;
    b.restrictionHelp = QString(restriction); // a separate copy of the same text
    EXPECT_EQ(a, b);
    b.restrictionHelp = s("Account banned: Terms of use.");
    EXPECT_NE(a, b);
    EXPECT_EQ(runs, 0) << "comparing runs nothing";

    // A default value gets no random ID, unlike one from mainWindow(), so two of them are
    // interchangeable.
    EXPECT_EQ(WorkbenchCommandActions{}, WorkbenchCommandActions{}) << "two default values share the null scope";
}
