#pragma once

#include "support/TestStrings.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

// The stand-in's log, as a person at a development run reads it: the stand-in logs each
// e-mail code it would have mailed. The stand-in serves from a thread of its own.
class StandInLogTap final
{
public:
    StandInLogTap()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        s_previous = qInstallMessageHandler(&StandInLogTap::handle);
        QLoggingCategory::setFilterRules(s("voxtide.standin.info=true"));
    }
    ~StandInLogTap()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(s_previous);
    }
    StandInLogTap(const StandInLogTap &) = delete;
    StandInLogTap &operator=(const StandInLogTap &) = delete;

    // The last code logged for `address`.
    [[nodiscard]] static std::optional<QString> codeFor(const QString &address)
    {
        const QRegularExpression line(s("^e-mail code for ") + QRegularExpression::escape(address)
                                      + s(" is (\\d{6})$"));
        QMutexLocker lock(&s_mutex);
        for (auto it = s_lines.crbegin(); it != s_lines.crend(); ++it) {
            const QRegularExpressionMatch match = line.match(*it);
            if (match.hasMatch())
                return match.captured(1);
        }
        return std::nullopt;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The stand-in's lines are kept and not printed: one a request would bury the test's own.
        if (qstrcmp(context.category, "voxtide.standin") == 0) {
            QMutexLocker lock(&s_mutex);
            s_lines.append(message);
            return;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};
