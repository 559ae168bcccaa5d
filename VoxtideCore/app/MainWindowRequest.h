#pragma once

#include "model/SignInReason.h"
#include "workbench/LibraryHandoff.h"

#include <QSet>

#include <optional>
#include <variant>

// What a window outside the main window asks the main window to show or do.
// Plain value; a sign-in request equals another only with the same reason.
class MainWindowPresentation final
{
public:
    enum class Kind { signIn, emailPreferences, deleteAccount, stopRecording };

    // Bring up the sign-in prompt with `reason`.
    [[nodiscard]] static MainWindowPresentation signIn(SignInReason reason) { return {Kind::signIn, reason}; }
    [[nodiscard]] static MainWindowPresentation emailPreferences() { return {Kind::emailPreferences, {}}; }
    [[nodiscard]] static MainWindowPresentation deleteAccount() { return {Kind::deleteAccount, {}}; }
    // Run the main window's own stop route for the live recording.
    [[nodiscard]] static MainWindowPresentation stopRecording() { return {Kind::stopRecording, {}}; }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Only for `signIn` (anything else throws std::bad_optional_access).
    [[nodiscard]] SignInReason signInReason() const { return m_reason.value(); }

    // How the main window routes it; none for `stopRecording`, which the window runs itself.
    [[nodiscard]] std::optional<LibraryHandoff> libraryHandoff() const;

    friend bool operator==(const MainWindowPresentation &, const MainWindowPresentation &) = default;

private:
    MainWindowPresentation(Kind kind, std::optional<SignInReason> reason)
        : m_kind(kind)
        , m_reason(reason)
    {
    }

    Kind m_kind;
    std::optional<SignInReason> m_reason;
};

// A presentation together with the main window that is to take it. Plain value.
struct MainWindowRequest
{
    // Which main window takes the request: an existing one by its window number, or the one
    // being opened now, which is none of the windows that existed when the request was made.
    class Target final
    {
    public:
        [[nodiscard]] static Target window(int number) { return Target{number}; }
        [[nodiscard]] static Target newWindow(QSet<int> excluding) { return Target{std::move(excluding)}; }

        // Whether the main window numbered `number` is the one addressed.
        [[nodiscard]] bool matches(int number) const;

        [[nodiscard]] bool isNewWindow() const { return std::holds_alternative<QSet<int>>(m_value); }
        // The window number of a `window` target; none for `newWindow`.
        [[nodiscard]] std::optional<int> windowNumber() const;
        // The numbers a `newWindow` target excludes; empty for `window`.
        [[nodiscard]] QSet<int> excluding() const;

        friend bool operator==(const Target &, const Target &) = default;

    private:
        explicit Target(std::variant<int, QSet<int>> value)
            : m_value(std::move(value))
        {
        }

        std::variant<int, QSet<int>> m_value;
    };

    MainWindowPresentation presentation;
    Target target;

    friend bool operator==(const MainWindowRequest &, const MainWindowRequest &) = default;
};
