#pragma once

#include "kit/ConfirmationDialog.h"
#include "library/LibraryConfirmationTexts.h"

class QWidget;

// A question of the library over the main window, with its texts and buttons in their order;
// not yet shown. What each button does is the caller's. Main thread only.
[[nodiscard]] ConfirmationDialog *libraryConfirmation(QWidget &window, const LibraryConfirmationTexts &texts);
