#pragma once

#include "realtime/RealtimeSocket.h"

#include <QString>

#include <exception>
#include <string>

// Why a live session could not become ready.
class RealtimeSessionError final : public std::exception
{
public:
    enum class Case {
        failed,   // the service (or the connection) said why: the message
        notReady, // no "session.ready" in time
    };

    [[nodiscard]] static RealtimeSessionError failed(QString message) { return {Case::failed, std::move(message)}; }
    [[nodiscard]] static RealtimeSessionError notReady()
    {
        return {Case::notReady, QStringLiteral("Translation service took too long to become ready")};
    }

    [[nodiscard]] Case errorCase() const { return m_case; }
    // The user-facing text.
    [[nodiscard]] const QString &description() const { return m_description; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

private:
    RealtimeSessionError(Case c, QString description)
        : m_case(c)
        , m_description(std::move(description))
        , m_what(m_description.toStdString())
    {
    }

    Case m_case;
    QString m_description;
    std::string m_what;
};

// The socket ended before the session became ready; carries how, including the HTTP status
// of a refused upgrade.
class RealtimeSocketError final : public std::exception
{
public:
    explicit RealtimeSocketError(RealtimeSocketFailure failure)
        : m_failure(std::move(failure))
        , m_what(m_failure.description.toStdString())
    {
    }

    [[nodiscard]] const RealtimeSocketFailure &failure() const { return m_failure; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

private:
    RealtimeSocketFailure m_failure;
    std::string m_what;
};

// A wait that a new connect, a stop or the controller's end made pointless. Never shown to
// the user.
class RealtimeWaitCancelled final : public std::exception
{
public:
    [[nodiscard]] const char *what() const noexcept override { return "the realtime wait was cancelled"; }
};
