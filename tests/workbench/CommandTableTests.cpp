// The one table of commands: each command's name, keys, words and symbols, which face a
// state shows and which commands a state enables.

#include "workbench/WorkbenchCommandTable.h"
#include "support/TestStrings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using C = WorkbenchCommand;

// Compares the command table with expectations written out here by hand, in two stages. First, the
// entry of each command is looked up and its id, keys and both faces are matched against one row
// of entryCases. Then hand-built states are put to the entries: isOnIn and face must agree on
// which face a state shows, and isEnabledIn must give exactly the expected set of commands. The
// stages share no changing data, so the tests can run in any order.
constexpr QKeyCombination noKeys = QKeyCombination::fromCombined(0);

// One reading of a command as the expectations spell it.
struct FaceTexts
{
    // The six members have one type and are filled by position, so two texts in the wrong order
    // still compile. The order here, in the rows below and in faceOf must stay the same.
    const char *title;
    const char *trayTitle;
    const char *buttonTitle;
    const char *help;
    const char *accessibleName;
    const char *symbol;
};

// An empty `on` marks a command with a single face; the test then expects the `off` texts for both
// values of the flag.
struct EntryCase
{
    WorkbenchCommand command;
    const char *id;
    QKeyCombination keys; // Ctrl where the original reads Command, Alt for Option
    FaceTexts off;
    std::optional<FaceTexts> on; // a toggle's other face
};

// The order of the rows is free, since each is looked up by its command, but their number must
// equal the table's. Some faces differ in one text only: the inspector's two share everything but
// the accessible name, and the main window's title "Voxtide" becomes "Open Voxtide" in the tray.
const EntryCase entryCases[] = {
    {C::checkForUpdates, "check-for-updates", noKeys, {"Check for Updates…", "Check for Updates…", "", "", "", ""}, {}},
    {C::quit, "quit", Qt::CTRL | Qt::Key_Q, {"Quit Voxtide", "Quit Voxtide", "", "", "", ""}, {}},
    {C::newNote, "new-note", Qt::CTRL | Qt::Key_N, {"New Note", "New Note", "", "", "", ""}, {}},
    {C::findInCaptions, "find-in-captions", Qt::CTRL | Qt::Key_F, {"Find in Captions", "Find in Captions", "", "", "", ""}, {}},
    {C::toggleInspector, "toggle-inspector", Qt::CTRL | Qt::ALT | Qt::Key_I,
     {"Toggle Inspector", "Toggle Inspector", "", "Show or hide the inspector", "Show inspector", "sidebar.trailing"},
     FaceTexts{"Toggle Inspector", "Toggle Inspector", "", "Show or hide the inspector", "Hide inspector",
               "sidebar.trailing"}},
    {C::jumpToLatestCaption, "jump-to-latest-caption", Qt::CTRL | Qt::Key_Down,
     {"Jump to Latest Caption", "Jump to Latest Caption", "", "", "", ""}, {}},
    {C::showLive, "show-live", Qt::CTRL | Qt::Key_1, {"Live Translation", "Live Translation", "", "", "", ""}, {}},
    {C::showAllRecordings, "show-all-recordings", Qt::CTRL | Qt::Key_2, {"All Recordings", "All Recordings", "", "", "", ""}, {}},
    {C::showAllNotes, "show-all-notes", Qt::CTRL | Qt::Key_3, {"All Notes", "All Notes", "", "", "", ""}, {}},
    {C::startStopRecording, "start-stop-recording", Qt::CTRL | Qt::Key_R,
     {"Start Recording", "Start Recording", "Start", "Start recording", "Start recording", "record.circle"},
     FaceTexts{"Stop Recording", "Stop Recording", "Stop", "Stop recording", "Stop recording", "stop.fill"}},
    {C::pauseResume, "pause-resume", Qt::CTRL | Qt::SHIFT | Qt::Key_P,
     {"Pause", "Pause", "Pause", "Pause", "Pause recording and translation", "pause.fill"},
     FaceTexts{"Resume", "Resume", "Resume", "Resume", "Resume recording and translation", "play.fill"}},
    {C::showMainWindow, "show-main-window", noKeys, {"Voxtide", "Open Voxtide", "", "", "", ""}, {}},
    {C::toggleFloatingCaptions, "toggle-floating-captions", Qt::CTRL | Qt::ALT | Qt::Key_F,
     {"Floating Captions", "Show Floating Captions", "", "Show the captions in a floating window",
      "Show floating captions", "pip"},
     FaceTexts{"Hide Floating Captions", "Hide Floating Captions", "", "Hide the floating captions",
               "Hide floating captions", "pip"}},
    {C::contactSupport, "contact-support", noKeys, {"Contact Support", "Contact Support", "", "", "", ""}, {}},
    {C::openSettings, "open-settings", Qt::CTRL | Qt::Key_Comma, {"Settings…", "Settings…", "", "", "", ""}, {}},
};

WorkbenchCommandFace faceOf(const FaceTexts &texts)
{
    return {s(texts.title),          s(texts.trayTitle),      s(texts.buttonTitle),
            s(texts.help),           s(texts.accessibleName), s(texts.symbol)};
}

// `change` has to take the state by reference, as the `auto &` lambdas below do; with a by-value
// parameter its edits would be lost and the plain idle state returned. It runs last, so it could
// also undo hasWorkbench.
WorkbenchCommandState mainWindowState(auto change)
{
    WorkbenchCommandState state;
    state.hasWorkbench = true;
    change(state);
    return state;
}

} // namespace

// Equal counts together with unique ids make the rows cover the table: a new command without a row
// fails the count, and a command listed twice fails the second insert of its id.
TEST(CommandTable, EachCommandHasOneEntryWithItsNameKeysAndWords)
{
    ASSERT_EQ(WorkbenchCommandTable::entries().size(), std::size(entryCases)) << "one case per command";
    std::set<QString> ids;
    // Held as combined integers because std::set needs an ordering. Modifiers are part of the
    // number, so Ctrl+F and Ctrl+Alt+F count as different keys.
    std::set<int> keys;
    for (const EntryCase &c : entryCases) {
        SCOPED_TRACE(c.id);
        const WorkbenchCommandEntry &entry = WorkbenchCommandTable::of(c.command);
        EXPECT_EQ(entry.command, c.command);
        EXPECT_EQ(entry.id, s(c.id));
        EXPECT_EQ(entry.keys, c.keys);
        EXPECT_EQ(entry.hasKeys(), c.keys != noKeys);
        EXPECT_EQ(entry.face(false), faceOf(c.off));
        // A command of one face shows it in every state.
        EXPECT_EQ(entry.face(true), faceOf(c.on.value_or(c.off)));
        EXPECT_TRUE(ids.insert(entry.id).second) << "each name once";
        // Commands without keys all carry the same zero combination. Without this condition the
        // second of them, showMainWindow after checkForUpdates, would be reported as a duplicate.
        if (entry.hasKeys()) {
            EXPECT_TRUE(keys.insert(entry.keys.toCombined()).second) << "each key once";
        }
    }
}

// Each state is checked in two steps: isOnIn against the literal in the row, then the face for the
// state against the face for that same literal. The words themselves are not repeated, since the
// entry test pins them.
TEST(CommandTable, AStateShowsTheFaceOfWhatItWouldDo)
{
    struct Case
    {
        const char *name;
        WorkbenchCommandState state;
        // What isOnIn should answer for the record, pause and captions entries. The first two are
        // independent: a paused recording has both on, so it offers Stop and Resume together.
        bool stops, resumes, hidesCaptions;
    };
    const Case cases[] = {
        {"idle", mainWindowState([](auto &) {}), false, false, false},
        {"recording", mainWindowState([](auto &v) { v.isRecording = true; }), true, false, false},
        {"paused", mainWindowState([](auto &v) { v.isRecording = v.isPaused = true; }), true, true, false},
        // A stop being finished offers the next start and no resume.
        {"paused while finishing", mainWindowState([](auto &v) { v.isRecording = v.isPaused = v.isFinishing = true; }),
         false, false, false},
        {"captions window open", mainWindowState([](auto &v) { v.isCaptionsPanelOpen = true; }), false, false, true},
    };
    const WorkbenchCommandEntry &record = WorkbenchCommandTable::of(C::startStopRecording);
    const WorkbenchCommandEntry &pause = WorkbenchCommandTable::of(C::pauseResume);
    const WorkbenchCommandEntry &captions = WorkbenchCommandTable::of(C::toggleFloatingCaptions);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(record.isOnIn(c.state), c.stops);
        // Two overloads meet here, one taking the state and one taking the flag. Using the
        // expected flag and not isOnIn's answer keeps a wrong isOnIn from confirming itself.
        EXPECT_EQ(record.face(c.state), record.face(c.stops));
        EXPECT_EQ(pause.isOnIn(c.state), c.resumes);
        EXPECT_EQ(pause.face(c.state), pause.face(c.resumes));
        EXPECT_EQ(captions.isOnIn(c.state), c.hidesCaptions);
        // The inspector's state is the window's, not the table's.
        EXPECT_FALSE(WorkbenchCommandTable::of(C::toggleInspector).isOnIn(c.state));
    }
}

// Every entry is asked in every state, so a command enabled by mistake fails just as a missing one
// does.
TEST(CommandTable, EnabledRulesFollowTheState)
{
    // The commands every state enables: the application's own.
    const std::set<C> application{C::checkForUpdates, C::quit, C::showMainWindow, C::contactSupport, C::openSettings};
    // Enabled in each case below that has a main window with no sheet over it, whether recording,
    // finishing or restricted.
    const std::set<C> navigation{C::toggleInspector, C::showLive, C::showAllRecordings, C::showAllNotes};
    // Takes `a` by value, so the shared constant sets stay as they are and each row gets its own
    // union.
    const auto plus = [](std::set<C> a, const std::set<C> &b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // Only the presence of a restriction matters to the enabled rules, not its wording; the row
    // with an empty text expects the same set as the idle row with this one.
    const QString restriction = s("Account suspended: Unpaid.");
    struct Case
    {
        const char *name;
        WorkbenchCommandState state;
        std::set<C> enabled; // beyond the application's own
    };
    // Neighbouring rows differ by few flags, so each shows what a flag costs or adds. From idle, a
    // restriction removes newNote and startStopRecording; finishing removes startStopRecording and
    // keeps newNote.
    const Case cases[] = {
        {"a main window, idle", mainWindowState([](auto &) {}),
         plus(navigation, {C::newNote, C::startStopRecording, C::toggleFloatingCaptions})},
        {"recording with searchable captions scrolled away",
         mainWindowState([](auto &v) { v.isRecording = v.canFind = v.canJumpToLatest = true; }),
         plus(navigation, {C::newNote, C::startStopRecording, C::pauseResume, C::findInCaptions,
                           C::jumpToLatestCaption, C::toggleFloatingCaptions})},
        {"finishing", mainWindowState([](auto &v) { v.isRecording = v.isFinishing = true; }),
         plus(navigation, {C::newNote, C::toggleFloatingCaptions})},
        {"restricted, idle", mainWindowState([&](auto &v) { v.restrictionHelp = restriction; }),
         plus(navigation, {C::toggleFloatingCaptions})},
        {"restricted, recording", mainWindowState([&](auto &v) {
             // A restriction blocks starting but not stopping: with isRecording also set,
             // startStopRecording comes back and pauseResume joins it, while newNote stays
             // disabled.
             v.restrictionHelp = restriction;
             v.isRecording = true;
         }),
         plus(navigation, {C::startStopRecording, C::pauseResume, C::toggleFloatingCaptions})},
        // An empty restriction text (the tray's) restricts as much as a full one.
        {"restricted with an empty text", mainWindowState([](auto &v) { v.restrictionHelp = QString(); }),
         plus(navigation, {C::toggleFloatingCaptions})},
        {"a sheet over a recording window", mainWindowState([](auto &v) {
             // The flags that would enable finding, jumping and pausing are all set, so the empty
             // set shows that the sheet overrides them. Even toggleFloatingCaptions goes; the
             // application's own five commands remain.
             v.isModalPresented = v.isRecording = v.canFind = v.canJumpToLatest = true;
         }),
         {}},
        // The tray and the floating captions window act on no main window.
        {"no main window, recording", [] {
             // Built without mainWindowState, which would set hasWorkbench. Recording control and
             // the captions toggle remain, while navigation and newNote need the window.
             WorkbenchCommandState state;
             state.isRecording = true;
             return state;
         }(),
         {C::startStopRecording, C::pauseResume, C::toggleFloatingCaptions}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<C> expected = plus(application, c.enabled);
        // Walks the table itself and not the expected set, which is what exposes a command that
        // should be disabled here.
        for (const WorkbenchCommandEntry &entry : WorkbenchCommandTable::entries())
            EXPECT_EQ(entry.isEnabledIn(c.state), expected.contains(entry.command)) << entry.id.toStdString();
    }
}
