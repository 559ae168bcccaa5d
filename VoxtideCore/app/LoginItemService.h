#pragma once

#include <QString>
#include <QUrl>

#include <stdexcept>

// Why the desktop did not take a change of the login item, in words for the user.
class LoginItemError final : public std::runtime_error
{
public:
    explicit LoginItemError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Whether the desktop opens the application when the user logs in, and the requests to
// start or stop that. What the desktop reports is the truth: a request it accepted may
// still not show as enabled (an entry of the system's own overrides it).
//
// Main thread only.
class LoginItemService
{
public:
    virtual ~LoginItemService() = default;

    [[nodiscard]] virtual bool isEnabled() const = 0;
    // Throws LoginItemError.
    virtual void registerItem() = 0;
    // Does nothing when the application is not registered; throws LoginItemError.
    virtual void unregisterItem() = 0;
    // Where the user sees and changes what opens at login.
    [[nodiscard]] virtual QUrl settingsURL() const = 0;
};
