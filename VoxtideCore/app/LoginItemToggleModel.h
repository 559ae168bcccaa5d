#pragma once

#include <QString>

#include <optional>

class LoginItemService;

// What the "Launch at login" switch shows: the login item's state as the desktop reports
// it, and why it differs from what the user asked for when it does.
struct LoginItemToggleModel final
{
    bool isOn = false;
    std::optional<QString> message;

    // Asks the desktop for `requested`, then shows what it reports; the result is the new
    // isOn, which the caller writes to the launch-at-login preference.
    bool apply(bool requested, LoginItemService &service);
    // Follows a change the desktop reports: a message about an older state goes.
    void refresh(const LoginItemService &service);

    friend bool operator==(const LoginItemToggleModel &, const LoginItemToggleModel &) = default;
};
