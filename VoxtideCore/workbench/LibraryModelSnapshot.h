#pragma once

#include "library/LibraryScreenContent.h"

class WorkbenchModel;

// The snapshot of the model's library every library page builds its content from: the
// recordings, notes, courses and notebooks, the loaded detail copies, what the service
// keeps in Recently Deleted and the trash listings; no note-list query, no notebooks
// listed, for this computer. Main thread only.
[[nodiscard]] LibraryScreenInput libraryScreenInput(const WorkbenchModel &model);
