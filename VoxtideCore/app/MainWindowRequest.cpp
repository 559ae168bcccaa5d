/*
 * Translates a presentation into a library handoff and tells which main window a request
 * addresses, by the alternative the target's variant holds: an int names one window, a set lists
 * those ruled out.
 */
#include "app/MainWindowRequest.h"

std::optional<LibraryHandoff> MainWindowPresentation::libraryHandoff() const
{
    switch (m_kind) {
    case Kind::signIn:
        return LibraryHandoff::signIn(signInReason());
    case Kind::emailPreferences:
        return LibraryHandoff::emailPreferences();
    case Kind::deleteAccount:
        return LibraryHandoff::deleteAccount();
    case Kind::stopRecording:
        return std::nullopt;
    }
    return std::nullopt;
}

bool MainWindowRequest::Target::matches(int number) const
{
    if (const auto *own = std::get_if<int>(&m_value))
        return *own == number;
    // With 3 and 5 excluded, 7 matches and 3 does not; an empty set matches every number.
    return !std::get<QSet<int>>(m_value).contains(number);
}

std::optional<int> MainWindowRequest::Target::windowNumber() const
{
    if (const auto *own = std::get_if<int>(&m_value))
        return *own;
    return std::nullopt;
}

QSet<int> MainWindowRequest::Target::excluding() const
{
    if (const auto *set = std::get_if<QSet<int>>(&m_value))
        return *set;
    return {};
}
