// The floor of the live app's benchmark as a program of its own, so that it is measured as
// the app is, from outside: the two bare windows of BareLiveWindows.h on the 15-a-second
// frame schedule, with a caption message every <message_ms> milliseconds. Each caption
// takes <messages_per_caption> messages, its source line growing with each; the first
// <pending> of them come before its translation, which shows "Translating…" with the sheen
// meanwhile, and the rest show the translation with its caret.
//
//   voxtide_bare_live_windows <message_ms> <messages_per_caption> <pending>
//
// Prints "shown" once both windows are on screen, then runs until it is stopped.
#include "BareLiveWindows.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

bool isExposed(const QWidget &window)
{
    return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int messageMs = arguments.size() > 1 ? arguments[1].toInt() : 0;
    const int perCaption = arguments.size() > 2 ? arguments[2].toInt() : 0;
    const int pending = arguments.size() > 3 ? arguments[3].toInt() : -1;
    if (messageMs <= 0 || perCaption <= 0 || pending < 0 || pending >= perCaption) {
        std::fputs("usage: voxtide_bare_live_windows <message_ms> <messages_per_caption> <pending>\n", stderr);
        return 2;
    }

    BareLiveWindows windows;
    windows.startFrames();

    const QString words = QStringLiteral("caption %1 of the lecture, about as long as one spoken sentence");
    int message = 0;
    QTimer messages;
    messages.setTimerType(Qt::PreciseTimer);
    messages.setInterval(messageMs);
    QObject::connect(&messages, &QTimer::timeout, [&] {
        const int caption = message / perCaption;
        const int step = message % perCaption;
        const QString source = words.arg(caption).left(20 + 50 * (step + 1) / perCaption);
        const QString translation = step < pending
                                        ? QString()
                                        : QStringLiteral("subtítulo %1 de la clase, tan largo como una frase hablada")
                                              .arg(caption)
                                              .left(20 + 50 * (step + 1 - pending) / (perCaption - pending));
        windows.message(source, translation);
        ++message;
    });
    messages.start();

    QTimer exposure;
    exposure.setInterval(20);
    QObject::connect(&exposure, &QTimer::timeout, [&] {
        if (isExposed(windows.window()) && isExposed(windows.panel())) {
            exposure.stop();
            std::puts("shown");
            std::fflush(stdout);
        }
    });
    exposure.start();
    return QApplication::exec();
}
