/*
 * Translates the library's description of a question into a dialog, keeping the order of the
 * buttons.
 */
#include "library/LibraryConfirmationDialog.h"

ConfirmationDialog *libraryConfirmation(QWidget &window, const LibraryConfirmationTexts &texts)
{
    using Role = LibraryConfirmationTexts::Button::Role;
    std::vector<ConfirmationDialog::Button> buttons;
    buttons.reserve(texts.buttons.size());
    for (const LibraryConfirmationTexts::Button &button : texts.buttons) {
        // The roles are separate enums, so they are mapped by name. Whatever is neither cancel nor
        // plain becomes destructive, including a role added later.
        const auto role = button.role == Role::cancel  ? ConfirmationDialog::Button::Role::cancel
                          : button.role == Role::plain ? ConfirmationDialog::Button::Role::plain
                                                       : ConfirmationDialog::Button::Role::destructive;
        buttons.push_back({button.title, role});
    }
    return new ConfirmationDialog(&window, texts.title, texts.message, buttons);
}
