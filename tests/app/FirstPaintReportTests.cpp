// The one watcher of the main window's first paint: it tells once, a turn after the first
// paint of the first window it watches, and writes the start's lines only when given the
// start time (the screen report and the bare window), after which the app's deferred work
// may run.

#include "FirstPaintReport.h"
#include "support/EventLoopWaits.h"

#include <QFile>
#include <QTemporaryFile>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Standard output goes to a file of its own while this lives.
class CapturedOutput
{
public:
    CapturedOutput()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        if (m_file.open())
            ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~CapturedOutput()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }
    CapturedOutput(const CapturedOutput &) = delete;
    CapturedOutput &operator=(const CapturedOutput &) = delete;

    // What was written so far.
    [[nodiscard]] QByteArray text() const
    {
        std::fflush(stdout);
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

TEST(FirstPaintReport, TellsOnceAfterTheFirstWindowsFirstPaintAndWritesOnlyWhenGivenTheStartTime)
{
    struct Case
    {
        const char *name;
        std::optional<qint64> mainTime;
        QByteArray expectedStart; // what is written before any paint
    };
    const Case cases[] = {
        {"a screen report or the bare window", 1234, "main 1234\n"},
        {"a start without a report", std::nullopt, ""},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        CapturedOutput output;
        FirstPaintReport report(row.mainTime);
        EXPECT_EQ(output.text(), row.expectedStart);

        auto first = std::make_unique<QWidget>();
        first->resize(200, 100);
        int told = 0;
        QByteArray writtenWhenTold;
        QObject::connect(&report, &FirstPaintReport::firstPaintOnScreen, &report, [&] {
            ++told;
            writtenWhenTold = output.text();
        });
        report.watch(first.get());
        // Watching another window does not replace the first.
        auto second = std::make_unique<QWidget>();
        second->resize(200, 100);
        report.watch(second.get());
        second->show();
        processPendingEvents();
        EXPECT_EQ(told, 0) << "another window's paint";

        first->show();
        ASSERT_TRUE(waitUntil([&] { return told > 0; }));
        EXPECT_TRUE(report.hasPaintedOnScreen());
        if (row.mainTime) {
            // The line is out before anything that waits for the paint runs.
            EXPECT_TRUE(writtenWhenTold.startsWith(row.expectedStart + "first-paint ")) << writtenWhenTold.constData();
            EXPECT_TRUE(writtenWhenTold.endsWith('\n'));
        } else {
            EXPECT_EQ(writtenWhenTold, QByteArray()) << "nothing written without a report";
        }

        // Later paints tell nothing more.
        first->update();
        first->repaint();
        processPendingEvents();
        EXPECT_EQ(told, 1);
        EXPECT_EQ(output.text(), writtenWhenTold);
    }
}
