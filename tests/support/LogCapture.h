/*
 * Redirects Qt's process-wide message handler into a list for the lifetime of an object. The
 * handler is a plain function, so it finds the object through a static pointer, which holds one
 * capture at a time. A mutex guards the list, since messages may come from several threads, and
 * the previous handler receives nothing until the destructor reinstalls it.
 */
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <mutex>

// Every message logged while it lives, from any thread, each as its category, a space and
// the message.
class LogCapture final
{
public:
    LogCapture()
    {
        // Set before the handler is installed, so that the first message already finds its
        // capture.
        active() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        active() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] QStringList messages()
    {
        const std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    static LogCapture *&active()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (LogCapture *capture = active()) {
            const std::lock_guard lock(capture->m_mutex);
            capture->m_messages.append(QString::fromUtf8(context.category ? context.category : "") + u' ' + message);
        }
    }

    QtMessageHandler m_previous = nullptr;
    std::mutex m_mutex;
    QStringList m_messages;
};
