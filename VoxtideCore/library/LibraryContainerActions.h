#pragma once

#include "model/LibraryContainerKind.h"

#include <vector>

// One entry of a course's or notebook's menu.
struct LibraryContainerAction
{
    enum class Kind {
        newNotebook,
        rename,
        remove,
    };
    Kind kind = Kind::newNotebook;
    bool isEnabled = false;

    friend bool operator==(const LibraryContainerAction &, const LibraryContainerAction &) = default;
};

// The menu of a course or notebook, in its order: a course's "New Notebook…"; then, where
// the server keeps courses and notebooks in Recently Deleted, "Rename" and "Delete…". Every
// entry needs a signed-in account, and deleting waits while a recording runs (it could be
// filed in what goes).
[[nodiscard]] std::vector<LibraryContainerAction>
libraryContainerActions(LibraryContainerKind kind, bool isSignedIn, bool supportsContainerTrash, bool isRecording);
