#pragma once

#include "kit/WorkbenchSheet.h"
#include "library/LibraryTrashConfirmations.h"

class WorkbenchButton;

// A question of the library over the main window: its title as the heading, the message
// under it, then the button that goes ahead (drawn destructive when it erases something)
// and "Cancel", which holds the keyboard. Going ahead accepts the dialog; Cancel, Escape and
// the close button reject it. What going ahead does is the caller's. Main thread only.
class LibraryConfirmationDialog final : public WorkbenchSheet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryConfirmationDialog)

public:
    LibraryConfirmationDialog(QWidget &window, const LibraryConfirmationTexts &texts);
    ~LibraryConfirmationDialog() override;

    [[nodiscard]] const LibraryConfirmationTexts &texts() const { return m_texts; }
    [[nodiscard]] WorkbenchButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] WorkbenchButton *cancelButton() const { return m_cancel; }

    static constexpr int width = 340;

private:
    LibraryConfirmationTexts m_texts;
    WorkbenchButton *m_confirm;
    WorkbenchButton *m_cancel;
};
