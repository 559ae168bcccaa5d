/*
 * Builds the commands' words, keys and rules once, on first use, and answers lookups from that
 * list. Small helpers make the faces, and plain functions of the command state decide whether a
 * command is enabled and which face it shows. The finished list is sorted by command, so a lookup
 * is a plain index and needs exactly one entry for each enumerator. A surface goes from a command
 * to its entry, then asks the entry for a face and an enabled state under its own command state.
 */
#include "workbench/WorkbenchCommandTable.h"

#include <algorithm>
#include <vector>

namespace {

// A face that reads the same in the menu bar and the tray.
WorkbenchCommandFace commandFace(QString title)
{
    WorkbenchCommandFace face;
    // The title is copied here first, because the next line moves it away.
    face.trayTitle = title;
    face.title = std::move(title);
    return face;
}

// Works on its own copy, so a face used as a base, such as the inspector's, stays as it was and
// can serve for a second variant.
WorkbenchCommandFace withFace(WorkbenchCommandFace face, auto change)
{
    change(face);
    return face;
}

bool alwaysEnabled(const WorkbenchCommandState &)
{
    return true;
}

// Anything modal blocks the window's commands, the captions toggle included.
bool acceptsWindowCommands(const WorkbenchCommandState &state)
{
    return !state.isModalPresented;
}

bool canNavigateWindow(const WorkbenchCommandState &state)
{
    return !state.isModalPresented && state.hasWorkbench;
}

// While recording, a restricted account gets true through isRecording; once idle, the same account
// gets false. Finishing or a modal gives false in either case.
bool canToggleRecordingIn(const WorkbenchCommandState &state)
{
    // A restricted account may still stop what runs, but not start anything new.
    return !state.isFinishing && !state.isModalPresented && (state.isRecording || !state.restrictionHelp.has_value());
}

bool isStoppableIn(const WorkbenchCommandState &state)
{
    // A session that is being stopped can no longer be stopped: the command offers the next
    // start, disabled until the stop has finished.
    return state.isRecording && !state.isFinishing;
}

std::vector<WorkbenchCommandEntry> makeCommandEntries()
{
    using C = WorkbenchCommand;
    // Key 0 is what hasKeys() tests for, so these entries report that they have no keys.
    const QKeyCombination noKeys = QKeyCombination::fromCombined(0);
    std::vector<WorkbenchCommandEntry> entries;
    // Takes the enabled rule before the optional on rule, while the entry's fields hold them the
    // other way round. Both have the same type, so a swap in the braces below would still compile
    // and exchange the two rules.
    const auto add = [&entries](WorkbenchCommand command, const char *id, QKeyCombination shortcut,
                                QList<WorkbenchCommandFace> faces, WorkbenchCommandEntry::Rule isEnabled,
                                WorkbenchCommandEntry::Rule isOn = nullptr) {
        entries.push_back(WorkbenchCommandEntry{command, QString::fromLatin1(id), shortcut,
                                                std::move(faces), isOn, isEnabled});
    };

    // Enabled as far as the table goes; the updater has the last word.
    add(C::checkForUpdates, "check-for-updates", noKeys, {commandFace(QStringLiteral("Check for Updates…"))}, alwaysEnabled);
    add(C::quit, "quit", Qt::CTRL | Qt::Key_Q, {commandFace(QStringLiteral("Quit Voxtide"))}, alwaysEnabled);
    // The restriction is tested by presence, so an empty restriction text blocks a new note too.
    add(C::newNote, "new-note", Qt::CTRL | Qt::Key_N, {commandFace(QStringLiteral("New Note"))},
        [](const WorkbenchCommandState &s) { return !s.isModalPresented && s.hasWorkbench && !s.restrictionHelp.has_value(); });
    add(C::findInCaptions, "find-in-captions", Qt::CTRL | Qt::Key_F, {commandFace(QStringLiteral("Find in Captions"))},
        [](const WorkbenchCommandState &s) { return s.canFind && !s.isModalPresented; });

    // Its button names the state the inspector is in; the window, not this state, knows it.
    const WorkbenchCommandFace inspector = withFace(commandFace(QStringLiteral("Toggle Inspector")), [](WorkbenchCommandFace &f) {
        f.help = QStringLiteral("Show or hide the inspector");
        f.accessibleName = QStringLiteral("Show inspector");
        f.symbol = QStringLiteral("sidebar.trailing");
    });
    // Two faces but no on rule: asking for the face by state gives the first, "Show inspector". A
    // caller that knows the inspector is open has to ask with face(true) to get "Hide inspector".
    add(C::toggleInspector, "toggle-inspector", Qt::CTRL | Qt::ALT | Qt::Key_I,
        {inspector, withFace(inspector, [](WorkbenchCommandFace &f) { f.accessibleName = QStringLiteral("Hide inspector"); })},
        canNavigateWindow);
    add(C::jumpToLatestCaption, "jump-to-latest-caption", Qt::CTRL | Qt::Key_Down,
        {commandFace(QStringLiteral("Jump to Latest Caption"))},
        [](const WorkbenchCommandState &s) { return s.canJumpToLatest && !s.isModalPresented; });
    add(C::showLive, "show-live", Qt::CTRL | Qt::Key_1, {commandFace(QStringLiteral("Live Translation"))},
        canNavigateWindow);
    add(C::showAllRecordings, "show-all-recordings", Qt::CTRL | Qt::Key_2,
        {commandFace(QStringLiteral("All Recordings"))}, canNavigateWindow);
    add(C::showAllNotes, "show-all-notes", Qt::CTRL | Qt::Key_3, {commandFace(QStringLiteral("All Notes"))},
        canNavigateWindow);

    // The off face offers the start and the on face the stop. Recording gives "Stop Recording";
    // recording while finishing turns the on rule false and gives "Start Recording", which the
    // enabled rule keeps disabled.
    add(C::startStopRecording, "start-stop-recording", Qt::CTRL | Qt::Key_R,
        {withFace(commandFace(QStringLiteral("Start Recording")),
              [](WorkbenchCommandFace &f) {
                  f.buttonTitle = QStringLiteral("Start");
                  f.help = f.accessibleName = QStringLiteral("Start recording");
                  f.symbol = QStringLiteral("record.circle");
              }),
         withFace(commandFace(QStringLiteral("Stop Recording")),
              [](WorkbenchCommandFace &f) {
                  f.buttonTitle = QStringLiteral("Stop");
                  f.help = f.accessibleName = QStringLiteral("Stop recording");
                  f.symbol = QStringLiteral("stop.fill");
              })},
        canToggleRecordingIn, isStoppableIn);
    // The on face is "Resume", shown while paused. During finishing the on rule is false even if
    // paused, so the command falls back to a disabled "Pause".
    add(C::pauseResume, "pause-resume", Qt::CTRL | Qt::SHIFT | Qt::Key_P,
        {withFace(commandFace(QStringLiteral("Pause")),
              [](WorkbenchCommandFace &f) {
                  f.buttonTitle = f.help = f.title;
                  f.accessibleName = QStringLiteral("Pause recording and translation");
                  f.symbol = QStringLiteral("pause.fill");
              }),
         withFace(commandFace(QStringLiteral("Resume")),
              [](WorkbenchCommandFace &f) {
                  f.buttonTitle = f.help = f.title;
                  f.accessibleName = QStringLiteral("Resume recording and translation");
                  f.symbol = QStringLiteral("play.fill");
              })},
        [](const WorkbenchCommandState &s) { return s.isRecording && !s.isFinishing && !s.isModalPresented; },
        [](const WorkbenchCommandState &s) { return s.isPaused && !s.isFinishing; });

    add(C::showMainWindow, "show-main-window", noKeys,
        {withFace(commandFace(QStringLiteral("Voxtide")), [](WorkbenchCommandFace &f) { f.trayTitle = QStringLiteral("Open Voxtide"); })},
        alwaysEnabled);
    // The off face needs its own tray title, since "Floating Captions" alone does not say what
    // choosing it does. The on face already reads as an action and keeps one title for both menus.
    add(C::toggleFloatingCaptions, "toggle-floating-captions", Qt::CTRL | Qt::ALT | Qt::Key_F,
        {withFace(commandFace(QStringLiteral("Floating Captions")),
              [](WorkbenchCommandFace &f) {
                  f.trayTitle = QStringLiteral("Show Floating Captions");
                  f.help = QStringLiteral("Show the captions in a floating window");
                  f.accessibleName = QStringLiteral("Show floating captions");
                  f.symbol = QStringLiteral("pip");
              }),
         withFace(commandFace(QStringLiteral("Hide Floating Captions")),
              [](WorkbenchCommandFace &f) {
                  f.help = QStringLiteral("Hide the floating captions");
                  f.accessibleName = QStringLiteral("Hide floating captions");
                  f.symbol = QStringLiteral("pip");
              })},
        acceptsWindowCommands, [](const WorkbenchCommandState &s) { return s.isCaptionsPanelOpen; });
    add(C::contactSupport, "contact-support", noKeys, {commandFace(QStringLiteral("Contact Support"))}, alwaysEnabled);
    add(C::openSettings, "open-settings", Qt::CTRL | Qt::Key_Comma, {commandFace(QStringLiteral("Settings…"))},
        alwaysEnabled);

    // Makes the index independent of the order of the calls above. It cannot make up for a missing
    // or doubled entry: without the one for quit, index 1 would hold newNote, and each later
    // command would find its neighbour or run past the end.
    std::sort(entries.begin(), entries.end(),
              [](const WorkbenchCommandEntry &a, const WorkbenchCommandEntry &b) { return a.command < b.command; });
    return entries;
}

const std::vector<WorkbenchCommandEntry> &commandEntries()
{
    // A function-local static is initialized once, even when threads race to the first call. The
    // vector is not changed afterwards, so references and spans into it stay valid until the
    // program's static objects are destroyed.
    static const std::vector<WorkbenchCommandEntry> entries = makeCommandEntries();
    return entries;
}

} // namespace

const WorkbenchCommandFace &WorkbenchCommandEntry::face(bool on) const
{
    // A command with a single face shows it even when asked for the on face. The list must hold at
    // least one face, as the first is read without a check.
    return on && faces.size() > 1 ? faces[1] : faces[0];
}

const WorkbenchCommandFace &WorkbenchCommandEntry::face(const WorkbenchCommandState &state) const
{
    // Without an on rule isOnIn() is false, which selects the first face.
    return face(isOnIn(state));
}

// The index is not checked, so the value must be a declared enumerator; startStopRecording, for
// example, has the value 9 and reads the tenth entry.
const WorkbenchCommandEntry &WorkbenchCommandTable::of(WorkbenchCommand command)
{
    // Sorted by command, with one entry for each: the command is its index.
    return commandEntries()[static_cast<std::size_t>(command)];
}

std::span<const WorkbenchCommandEntry> WorkbenchCommandTable::entries()
{
    // The span only views the static list and copies nothing; its order is that of the
    // enumerators.
    return commandEntries();
}
