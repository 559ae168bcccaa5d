#pragma once

#include "workbench/WorkbenchCommandTable.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// What a window tells the application's commands (the menus, the menu-bar extra, the
// global shortcuts): what can be done right now and how. Plain data and closures, with no
// reference to a model, so a menu can evaluate it without knowing which window built it.
// Every consumer reads titles and enabled states from the command table's rules for this
// state rather than combining the flags.
//
// The flags are the command table's state. Equal values have the same scopeID, flags and
// restrictionHelp; the closures are not compared, so a value rebuilt with new closures for the
// same state equals the one before. Every closure runs on the main thread; one a publisher
// has nothing for does nothing.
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

    // The command table's enabled rules of the recording commands for this state, which
    // the floating captions window's bar reads for its buttons and its keys.
    [[nodiscard]] bool canToggleRecording() const;
    [[nodiscard]] bool canTogglePause() const;

    // The start/stop command: requestStop while recording, else startRecording.
    void toggleRecording() const;
};
