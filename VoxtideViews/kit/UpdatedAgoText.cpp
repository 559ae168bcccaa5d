/*
 * Keeps a label's elapsed-time text current. The callback given to OnScreenActivity starts and
 * stops the one-second timer, while a new moment, an environment change or a new parent recomputes
 * the text at once, timer or not.
 */
#include "kit/UpdatedAgoText.h"

#include "kit/OnScreenActivity.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "workbench/UpdatedAgo.h"

#include <chrono>

using namespace std::chrono_literals;

UpdatedAgoText::UpdatedAgoText(QDateTime since, QWidget *parent)
    : QLabel(parent)
    , m_since(std::move(since))
    , m_activity(new OnScreenActivity(*this, [this](bool running) {
        // The text is recomputed before the timer starts, since its first tick comes a whole
        // second later.
        if (running) {
            refreshText();
            m_refresh.start();
        } else {
            m_refresh.stop();
        }
    }))
{
    setTextFormat(Qt::PlainText);
    setFont(textStyleFont(TextStyle::caption2));
    m_refresh.setInterval(1s);
    connect(&m_refresh, &QTimer::timeout, this, &UpdatedAgoText::refreshText);
    applyColor();
    refreshText();
    // Asked for last, when the timer's interval and connection are in place for the callback.
    m_activity->setWanted(true);
}

void UpdatedAgoText::setSince(QDateTime since)
{
    m_since = std::move(since);
    refreshText();
}

bool UpdatedAgoText::isRefreshing() const
{
    return m_activity->isRunning();
}

void UpdatedAgoText::refreshText()
{
    setText(updatedAgoText(m_since, QDateTime::currentDateTimeUtc()));
}

void UpdatedAgoText::applyColor()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText,
                     ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::tertiary));
    setPalette(palette);
}

bool UpdatedAgoText::event(QEvent *event)
{
    // A new parent can bring another environment, and with it another tertiary grey.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange) {
        applyColor();
        // Off screen the text is computed once, for the moment the window went away.
        refreshText();
    }
    return QLabel::event(event);
}
