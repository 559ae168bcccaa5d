/*
 * Prints what the app has on screen to standard output, one line per fact, for a process that
 * reads along. A timer runs poll(), which gathers the visible state through screenLines() and
 * writes the whole list again whenever it differs from the last one. Start-up milestones come from
 * elsewhere: the constructor, the event filter on the main window and the session's bootstrap
 * signal.
 */
#include "ScreenReport.h"

#include "app/AppSession.h"
#include "captions/views/CaptionStageView.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Must match the prefix MainWindow puts in the banner's accessible name.
const QString errorLabelPrefix = QStringLiteral("Error: ");

// Keeps a text with line breaks on one output line by writing each break as a backslash and an n.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

} // namespace

bool ScreenReport::isRequested()
{
    // A variable that is set but empty counts as not requested.
    return !qEnvironmentVariableIsEmpty("VOXTIDE_TEST_SCREEN_REPORT");
}

qint64 ScreenReport::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ScreenReport::ScreenReport(qint64 mainTime, QObject *parent)
    : QObject(parent)
    , m_poll(new QTimer(this))
{
    write(QStringLiteral("main %1").arg(mainTime));
    // Polled rather than wired to each view: the report must not depend on how a banner
    // or a card is built, only on what is on screen.
    m_poll->setInterval(100);
    connect(m_poll, &QTimer::timeout, this, &ScreenReport::poll);
    m_poll->start();
}

ScreenReport::~ScreenReport() = default;

void ScreenReport::watchMainWindow(QWidget *window)
{
    // m_painted is not reset, so once one window has painted, a later one gets no first-paint
    // line.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    window->installEventFilter(this);
}

void ScreenReport::watchSession(AppSession &session)
{
    // A bootstrap that is already over would not signal again, so it is reported at once.
    if (session.hasBootstrapped()) {
        write(QStringLiteral("bootstrapped"));
        return;
    }
    connect(&session, &AppSession::bootstrapFinished, this, [] { write(QStringLiteral("bootstrapped")); },
            Qt::SingleShotConnection);
}

bool ScreenReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Paint && !m_painted) {
        // Set before the timer fires, so that further paints in the same turn do not queue a
        // second report.
        m_painted = true;
        // The backing store is flushed to the window right after the paint, in the same
        // turn; the next turn sees the window painted on screen.
        QTimer::singleShot(0, this, [] { write(QStringLiteral("first-paint %1").arg(now())); });
    }
    return QObject::eventFilter(watched, event);
}

void ScreenReport::poll()
{
    QStringList lines = screenLines();
    // Any difference counts, even a control that moved by one pixel.
    if (lines == m_lastLines)
        return;
    m_lastLines = lines;
    const bool nothingRaised = std::ranges::none_of(lines, [](const QString &line) {
        return line.startsWith(QLatin1StringView("banner: ")) || line.startsWith(QLatin1StringView("sheet: "));
    });
    // Judged by banners and sheets alone: a screen with just one control writes "none" and then
    // the control's line.
    if (nothingRaised)
        write(QStringLiteral("none"));
    for (const QString &line : std::as_const(lines))
        write(line);
}

QStringList ScreenReport::screenLines()
{
    QStringList lines;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (qobject_cast<QDialog *>(window)) {
            QStringList texts;
            for (const QLabel *label : window->findChildren<QLabel *>()) {
                if (label->isVisible() && !label->text().isEmpty())
                    texts.append(oneLine(label->text()));
            }
            // Visible labels "Title" and "Body" give "sheet: Title | Body"; a dialog without label
            // text still gives a line.
            lines.append(QStringLiteral("sheet: ") + texts.join(QStringLiteral(" | ")));
            continue;
        }
        // Takes lower-case words joined by hyphens: "save-button" matches, while "save" and
        // "saveButton" do not.
        static const QRegularExpression identifier(QStringLiteral("^[a-z]+(-[a-z]+)+$"));
        for (const QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            const QString name = widget->accessibleName();
            // These checks are independent, so one widget can add several lines.
            if (name.startsWith(errorLabelPrefix))
                lines.append(QStringLiteral("banner: ") + oneLine(name.mid(errorLabelPrefix.size())));
            if (identifier.match(widget->objectName()).hasMatch()) {
                const QPoint place = widget->mapToGlobal(QPoint(0, 0));
                // For example "control: save-button enabled 10,20 80x24 Save", with the position
                // in global coordinates. The accessible name goes in last, because a later arg()
                // would replace a "%3" inside it.
                lines.append(QStringLiteral("control: %1 %2 %3,%4 %5x%6 %7")
                                 .arg(widget->objectName(),
                                      widget->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                                 .arg(place.x())
                                 .arg(place.y())
                                 .arg(widget->width())
                                 .arg(widget->height())
                                 .arg(oneLine(name)));
            }
            if (const auto *stage = qobject_cast<const CaptionStageView *>(widget)) {
                lines.append(QStringLiteral("captions: %1 rows, %2")
                                 .arg(stage->rowCount())
                                 .arg(stage->isFollowingLatest() ? QStringLiteral("following")
                                                                 : QStringLiteral("not following")));
            }
        }
    }
    return lines;
}

void ScreenReport::write(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Standard output to a pipe is normally buffered in blocks, so without the flush a reader
    // would get the lines late.
    std::fflush(stdout);
}
