#pragma once

#include "model/Note.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LibraryItemConfirmations;
class QMenu;
class WorkbenchWindow;
struct WorkbenchDetail;

// What the menu of a recording row is built from, read once as it opens.
struct RecordingRowMenuInputs final
{
    Recording recording;
    bool supportsRecordingTrash = false;
    bool isCloudRecording = false;
    // The recording the live session is writing now, if any.
    std::optional<QString> activeRecordingID;
    // Why the recording cannot take a new name now.
    std::optional<QString> renameBlockReason;
    std::vector<RemoteCourseSpace> courseSpaces;
    QHash<QString, std::vector<RemoteNotebook>> notebooksByCourse;
};

// What its entries do. A move names the destination course (none: out of its course) and
// notebook; `fillExport` fills the "Export" submenu (left empty without it).
struct RecordingRowMenuActions final
{
    std::function<void()> rename;
    std::function<void(std::optional<QString> courseSpaceID, std::optional<QString> notebookID)> move;
    std::function<void()> remove;
    std::function<void(QMenu &)> fillExport;
};

// "Rename…", the recording's "Export" submenu (always there and enabled), a divider, "Move to"
// for a cloud recording that is not being recorded where the server keeps deleted recordings,
// and the delete entry: "Move to Recently Deleted…" there, else "Delete…". Entries that cannot act now stay,
// disabled; a rename's block reason is its tooltip. `iconColor` draws the symbols.
[[nodiscard]] std::unique_ptr<QMenu> recordingRowMenu(const RecordingRowMenuInputs &inputs,
                                                      RecordingRowMenuActions actions, const QColor &iconColor);

// A note is moved only within its own course: "Move to" lists the notebooks of that course
// (`candidates`) when there are two or more, the note's own disabled; "Delete Note…" always.
[[nodiscard]] std::unique_ptr<QMenu> noteRowMenu(const Note &note, const std::vector<RemoteNotebook> &candidates,
                                                 std::function<void(const RemoteNotebook &)> move,
                                                 std::function<void()> remove, const QColor &iconColor);

// The menu of a library row as the window offers it: from the window's model's lists now, its
// entries starting the model's moves and the recording's exports or setting what
// `confirmations` asks about. None for an item the lists no longer hold.
[[nodiscard]] std::unique_ptr<QMenu> libraryRowMenu(WorkbenchWindow &window, LibraryItemConfirmations &confirmations,
                                                    const WorkbenchDetail &row, const QColor &iconColor);
