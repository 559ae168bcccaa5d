#include "shell/MainWindowNumberReader.h"

#include <QEvent>
#include <QMetaObject>

MainWindowNumberReader::MainWindowNumberReader(Callback onChange, QWidget *parent)
    : QWidget(parent)
    , m_onChange(std::move(onChange))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
}

MainWindowNumberReader::~MainWindowNumberReader() = default;

bool MainWindowNumberReader::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        report(currentNumber());
        break;
    case QEvent::Hide:
        // A spontaneous hide is the window system's (minimising, another desktop): the
        // window still hosts the reader.
        if (!event->spontaneous())
            report(std::nullopt);
        break;
    case QEvent::ParentChange:
        report(currentNumber());
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

std::optional<qint64> MainWindowNumberReader::currentNumber() const
{
    if (!isVisible())
        return std::nullopt;
    // Only the top-level window is asked: asking a child would make it a native window.
    return static_cast<qint64>(window()->winId());
}

void MainWindowNumberReader::report(std::optional<qint64> number)
{
    // Delivered after the change that moved the reader has run its course, so a callback
    // that changes the window's state never does so in the middle of it. The reader is the
    // context: destroyed first, it delivers nothing.
    QMetaObject::invokeMethod(
        this,
        [this, number] {
            if (m_onChange)
                m_onChange(number);
        },
        Qt::QueuedConnection);
}
