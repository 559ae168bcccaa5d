#pragma once

#include "auth/LegalLink.h"

#include <QString>

#include <optional>
#include <vector>

// The entries of the account menu, wherever it is shown (the account card's
// menu and context menu, the account pane's form), top to bottom. They do
// nothing themselves: the host carries out what each one asks for.
//
// Plain values; any thread.
struct AccountMenuEntry
{
    enum class Action {
        emailPreferences,
        legal, // opens `link`
        signOut,
        deleteAccount,
        divider, // a separator between groups, no action
    };

    Action action = Action::divider;
    std::optional<LegalLink> link; // only for `legal`
    QString title;
    bool destructive = false;

    friend bool operator==(const AccountMenuEntry &, const AccountMenuEntry &) = default;
};

// What the host of the menu can carry out, besides opening a legal page and
// signing out.
struct AccountMenuOffers
{
    // The account's e-mail settings have been loaded, and a sheet edits them.
    bool emailPreferences = false;
    // A sheet deletes the account.
    bool accountDeletion = false;
};

// The entries for what the host offers: "Email preferences…", the offered legal
// pages, "Sign out", "Delete account…"; `showsDividers` separates the groups
// (in menus, not in a form).
[[nodiscard]] std::vector<AccountMenuEntry> accountMenuEntries(const AccountMenuOffers &offers, bool showsDividers);
