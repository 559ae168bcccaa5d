#pragma once

#include <QByteArray>
#include <QProcess>

#include <memory>

// A virtual X display of the test's own (Xvfb), on a display number it picks itself.
class PrivateXServer
{
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    [[nodiscard]] static bool isAvailable();
    // Starts the server and waits (bounded) for its display number; false when it failed.
    [[nodiscard]] bool start();
    // ":N" once started.
    [[nodiscard]] const QByteArray &displayName() const { return m_displayName; }

private:
    std::unique_ptr<QProcess> m_server;
    QByteArray m_displayName;
};
