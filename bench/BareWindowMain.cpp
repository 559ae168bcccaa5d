// The yardstick of the cold-start benchmark: the least a Qt Widgets program does to show a
// main window of the app's size, built with the app's compile and link flags, reporting
// its start and first paint through the same report the app uses (FirstPaintReport), so
// that the benchmark can state the app's start as a multiple of this one's.
//
// build/bench/voxtide_bare_window (run by voxtide_cold_start_bench)
#include "FirstPaintReport.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    const qint64 mainTime = FirstPaintReport::now();
    QApplication app(argc, argv);
    FirstPaintReport report(mainTime);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1180, 760);
    report.watch(&window);
    window.show();
    return QApplication::exec();
}
