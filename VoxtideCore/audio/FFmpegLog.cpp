#include "audio/FFmpegLog.h"

#include "audio/AudioLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QByteArray>

#include <cstdarg>
#include <mutex>

namespace {

// Warnings and worse only: FFmpeg's informational lines (the encoder's statistics at
// close) are noise in a desktop app's log. FFmpeg calls this from any of its threads.
void logFromFFmpeg(void *context, int level, const char *format, va_list arguments)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    const QByteArray text = QByteArray(line).trimmed();
    if (text.isEmpty())
        return;
    if (level <= AV_LOG_ERROR)
        qCCritical(audioLog, "%s", text.constData());
    else
        qCWarning(audioLog, "%s", text.constData());
}

} // namespace

void routeFFmpegLogToAudioLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logFromFFmpeg); });
}
