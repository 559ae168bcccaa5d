#pragma once

#include <QString>

#include <vector>

// What a confirmation of the library says: its title, the message under it and its buttons
// in the order shown. The dialog holds the keyboard on the cancel button, so that nothing is
// erased by a Return pressed out of habit.
struct LibraryConfirmationTexts final
{
    struct Button final
    {
        enum class Role {
            destructive, // erases or removes something: drawn as such
            plain,       // goes ahead without erasing anything
            cancel,      // closes the dialog and runs nothing
        };
        QString title;
        Role role = Role::destructive;

        friend bool operator==(const Button &, const Button &) = default;
    };

    QString title;
    QString message;
    std::vector<Button> buttons;

    friend bool operator==(const LibraryConfirmationTexts &, const LibraryConfirmationTexts &) = default;
};
