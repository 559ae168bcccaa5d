#pragma once

#include "workbench/WorkbenchCommandTable.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// What a window tells the application's commands (the menus, the menu-bar extra, the
// global shortcuts): what can be done right now and how. Plain data and closures, with no
// reference to a model, so a menu can evaluate it without knowing which window built it.
// Every consumer reads the derived properties below rather than combining the flags.
//
// The flags are the command table's state; its rules give the titles and enabled states
// below. Equal values have the same scopeID, flags and restrictionHelp; the closures take no part,
// so a value rebuilt with new closures for the same state equals the one before. Every
// closure runs on the main thread; one a publisher has nothing for does nothing.
struct WorkbenchCommandActions : WorkbenchCommandState
{
    using Action = std::function<void()>;

    QUuid scopeID; // the publishing window's; a value built on the fly takes a fresh one

    Action startRecording = [] {};
    Action requestStop = [] {};
    Action togglePause = [] {};
    Action newNote = [] {};
    Action find = [] {};
    Action toggleInspector = [] {};
    Action jumpToLatest = [] {};
    // The same command when its key was pressed: a text editor with the focus keeps the
    // key's text meaning (its caret moves to the end) instead.
    Action jumpToLatestByKey = [] {};
    Action showLive = [] {};
    Action showAllRecordings = [] {};
    Action showAllNotes = [] {};
    Action toggleCaptionsPanel = [] {};

    friend bool operator==(const WorkbenchCommandActions &a, const WorkbenchCommandActions &b);

    // The command table's answers for this state: "Stop Recording" / "Start Recording" and
    // "Resume" / "Pause"; the enabled rules.
    [[nodiscard]] QString recordingCommandTitle() const;
    [[nodiscard]] QString pauseCommandTitle() const;
    [[nodiscard]] bool canToggleRecording() const;
    [[nodiscard]] bool canTogglePause() const;
    [[nodiscard]] bool canCreateNote() const;
    [[nodiscard]] bool canFindInCaptions() const;
    [[nodiscard]] bool canJumpToLatestCaption() const;
    [[nodiscard]] bool canNavigate() const;
    [[nodiscard]] bool acceptsCommands() const;

    // The start/stop command: requestStop while recording, else startRecording.
    void toggleRecording() const;
};
