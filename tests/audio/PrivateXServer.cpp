#include "PrivateXServer.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

using namespace std::chrono_literals;

PrivateXServer::~PrivateXServer()
{
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished(2000);
        }
    }
}

bool PrivateXServer::isAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool PrivateXServer::start()
{
    m_server = std::make_unique<QProcess>();
    endWithParent(*m_server);
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd: the server picks a free display and writes its number to our pipe. The
    // screen is larger than the main window (1180×760), so every control can be reached.
    // -noreset: an X server resets when its last client leaves, and a program started
    // right after the previous one ended could find it resetting and fail to connect.
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1440x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-noreset")});
    if (!m_server->waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10s);
    QByteArray output;
    while (!output.contains('\n')) {
        if (deadline.hasExpired() || m_server->state() != QProcess::Running)
            return false;
        m_server->waitForReadyRead(100);
        output += m_server->readAllStandardOutput();
    }
    m_displayName = ':' + output.trimmed();
    return true;
}
