/*
 * Builds the menu by appending entries in display order: an action that does not apply is left
 * out, while one that is merely blocked for now stays in the list, disabled.
 */
#include "library/LibraryContainerActions.h"

std::vector<LibraryContainerAction> libraryContainerActions(LibraryContainerKind kind, bool isSignedIn,
                                                            bool supportsContainerTrash, bool isRecording)
{
    using Kind = LibraryContainerAction::Kind;
    std::vector<LibraryContainerAction> actions;
    if (kind == LibraryContainerKind::courseSpace)
        actions.push_back({Kind::newNotebook, isSignedIn});
    if (supportsContainerTrash) {
        actions.push_back({Kind::rename, isSignedIn});
        actions.push_back({Kind::remove, isSignedIn && !isRecording});
    }
    return actions;
}
