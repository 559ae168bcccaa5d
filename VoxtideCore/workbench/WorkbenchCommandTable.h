#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

#include <optional>
#include <span>

// Every command the application offers on more than one surface (the menu bar, the tray's
// menu, the toolbar, the floating captions window, the idle page's hint, the global keys).
enum class WorkbenchCommand {
    checkForUpdates,
    quit,
    newNote,
    findInCaptions,
    toggleInspector,
    jumpToLatestCaption,
    showLive,
    showAllRecordings,
    showAllNotes,
    startStopRecording,
    pauseResume,
    showMainWindow,
    toggleFloatingCaptions,
    contactSupport,
    openSettings,
};

// What the commands' titles and enabled rules read: the state of the window (or, for the
// tray, of the application) a surface acts on. A surface that is never covered by a sheet
// (the tray, a window's own buttons, which the sheet blocks by itself) leaves
// isModalPresented off.
struct WorkbenchCommandState
{
    bool isRecording = false;
    bool isFinishing = false;
    bool isPaused = false;
    bool canFind = false;         // the window shows captions that can be searched
    bool canJumpToLatest = false; // … that do not follow the newest line
    bool isModalPresented = false;
    // "<title>: <reason>" of the account's restriction; an empty text restricts as much.
    std::optional<QString> restrictionHelp;
    bool isCaptionsPanelOpen = false;
    bool hasWorkbench = false; // the surface acts on a main window

    friend bool operator==(const WorkbenchCommandState &, const WorkbenchCommandState &) = default;
};

// How a command reads in one of its states. Each surface takes the words it shows: the
// menu bar its title, the tray its own where it words the command otherwise, a button its
// short title, symbol, help (followed by the keys) and accessible name.
struct WorkbenchCommandFace
{
    QString title;          // the menu bar's: "Start Recording"
    QString trayTitle;      // the tray menu's: "Open Voxtide"
    QString buttonTitle;    // on a button: "Start"; empty where no button shows it
    QString help;           // a control's help before its keys: "Start recording"
    QString accessibleName; // what a button is called for assistive technology
    QString symbol;         // a symbol name ("record.circle"); empty where it has none

    friend bool operator==(const WorkbenchCommandFace &, const WorkbenchCommandFace &) = default;
};

// One command's entry: a stable name, its keys (Ctrl where the original reads Command,
// Alt for Option), its faces and its enabled rule. The keys are one combination: the logic
// below the views has no key sequences (shell/ShortcutText.h turns them into one).
struct WorkbenchCommandEntry
{
    using Rule = bool (*)(const WorkbenchCommandState &);

    WorkbenchCommand command;
    QString id; // the menu bar's name for it ("start-stop-recording"), for tests and reports
    QKeyCombination keys; // none: the combination of no key

    // One face, or for a toggle its off face then its on face.
    QList<WorkbenchCommandFace> faces;
    // Which face a state shows; none for a command of one face.
    Rule isOn = nullptr;
    Rule isEnabled;

    // The off or on face of a toggle; the only face of any other command.
    [[nodiscard]] const WorkbenchCommandFace &face(bool on) const;
    [[nodiscard]] const WorkbenchCommandFace &face(const WorkbenchCommandState &state) const;
    [[nodiscard]] bool isOnIn(const WorkbenchCommandState &state) const { return isOn && isOn(state); }
    [[nodiscard]] bool isEnabledIn(const WorkbenchCommandState &state) const { return isEnabled(state); }
    [[nodiscard]] bool hasKeys() const { return keys.key() != Qt::Key(0); }
};

// The one table of the commands: every surface reads a command's words, keys and enabled
// rule here, so a key or a title is written once. Immutable after its first use.
class WorkbenchCommandTable final
{
public:
    [[nodiscard]] static const WorkbenchCommandEntry &of(WorkbenchCommand command);
    [[nodiscard]] static std::span<const WorkbenchCommandEntry> entries();
};
