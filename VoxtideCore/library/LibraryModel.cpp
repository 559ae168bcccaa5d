// The library model's life: what it is built from, how a change of account clears it, and
// the library notice.

#include "library/LibraryModel.h"

#include "library/LibraryHost.h"
#include "notes/NotesModel.h"
#include "workspace/WorkbenchClock.h"

#include "workspace/AccountWorkspace.h"

// Keeps references to the objects it works with and clears itself when the workspace signals
// accountChanged. Busy checks go to the workspace, while the notice is kept in m_state, where an
// empty optional means none is shown.
LibraryModel::LibraryModel(AccountWorkspace &workspace, LibraryHost &host, NotesModel &notes, LocalNoteStore &noteStore,
                           WorkbenchClock &clock, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_host(host)
    , m_notes(notes)
    , m_noteStore(noteStore)
    , m_clock(clock)
{
    connect(&m_workspace, &AccountWorkspace::accountChanged, this, &LibraryModel::resetForNewOwner);
}

LibraryModel::~LibraryModel() = default;

void LibraryModel::resetForNewOwner()
{
    // resetLibraryState() leaves the courses as they are, so both shown lists are emptied here
    // before it runs.
    m_state.courseSpaces.set({});
    m_state.notebooks.set({});
    resetLibraryState();
}

bool LibraryModel::isLibraryItemBusy(const QString &itemKey) const
{
    return m_workspace.isItemBusy(itemKey);
}

void LibraryModel::postLibraryNotice(const QString &text)
{
    m_state.postLibraryNotice(text);
}

void LibraryModel::dismissLibraryNotice()
{
    m_state.libraryNotice.set(std::nullopt);
}
