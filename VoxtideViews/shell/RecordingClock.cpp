/*
 * Shows a status mark and the elapsed time in one row. setState stores the phase and the time, and
 * apply carries them to the dot, the reconnecting mark, the digits and the accessible name. A
 * change of the view environment arrives as an event and runs apply as well. The static functions
 * decide text, mark and movement from their arguments alone, so these rules can be used without a
 * widget.
 */
#include "shell/RecordingClock.h"

#include "kit/AccessibleText.h"
#include "kit/RecordingDot.h"
#include "kit/RollingClockText.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "model/LiveOutline.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// The reconnecting mark: the symbol at the clock text's size in the secondary label
// colour.
class ReconnectMark final : public QWidget
{
public:
    explicit ReconnectMark(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // Fixed both ways, so that the layout keeps the mark at the square its size hint gives.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // QFontInfo reports pixels even when the font was set in points.
        const int side = QFontInfo(font()).pixelSize();
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(rect()), u"wifi.exclamationmark",
                          ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
    }
};

} // namespace

RecordingClock::RecordingClock(QWidget *parent)
    : QWidget(parent)
    , m_dot(new RecordingDot(ViewEnvironment::color(WorkbenchStyle::recordingRed())))
    , m_reconnectMark(new ReconnectMark)
    , m_text(new RollingClockText)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    row->setSpacing(spacing);
    m_text->setFont(textStyleFont(TextStyle::callout));
    // The mark takes its size from its font, so it gets the digits' font to match their height.
    m_reconnectMark->setFont(m_text->font());
    // The three parts were made without a parent; adding them to this layout makes them children
    // of the clock.
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_reconnectMark, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    // One element to assistive technology: the marks and the digits say nothing of their
    // own, the clock's name says it all.
    setAccessibleName(elapsedTimeAccessibilityLabel(0, m_phase));
    apply();
}

RecordingClock::~RecordingClock() = default;

void RecordingClock::setState(LiveSessionPhase phase, qint64 elapsedMs)
{
    // A repeated state ends here, before any part is touched.
    if (phase == m_phase && elapsedMs == m_elapsedMs)
        return;
    m_phase = phase;
    m_elapsedMs = elapsedMs;
    apply();
}

void RecordingClock::setBackdrop(const std::optional<WorkbenchStyle::AdaptiveColor> &color)
{
    // Only the two parts that animate need the backdrop; the reconnecting mark stands still.
    m_dot->setBackdrop(color);
    m_text->setBackdrop(color);
}

QString RecordingClock::text() const
{
    return textFor(m_phase, m_elapsedMs);
}

bool RecordingClock::isDotActive() const
{
    return m_dot->isActive();
}

bool RecordingClock::isTextActive() const
{
    return m_text->isActive();
}

QString RecordingClock::textFor(LiveSessionPhase phase, qint64 elapsedMs)
{
    // The word replaces the time only on display: m_elapsedMs is kept, so the digits return when
    // the phase changes.
    if (phase == LiveSessionPhase::paused)
        return QStringLiteral("Paused");
    return LiveOutlineParagraph::timeText(elapsedMs);
}

RecordingClock::Indicator RecordingClock::indicatorFor(LiveSessionPhase phase)
{
    switch (phase) {
    case LiveSessionPhase::capturing:
        return Indicator::recordingDot;
    case LiveSessionPhase::paused:
        return Indicator::pausedDot;
    case LiveSessionPhase::reconnecting:
        return Indicator::reconnecting;
    // Both show the time without a mark. With no default in the switch, a compiler can warn when a
    // phase is added and not handled.
    case LiveSessionPhase::idle:
    case LiveSessionPhase::finishing:
        break;
    }
    return Indicator::none;
}

bool RecordingClock::dotAnimates(LiveSessionPhase phase, bool isWindowOnScreen, bool reduceMotion)
{
    return phase == LiveSessionPhase::capturing && isWindowOnScreen && !reduceMotion;
}

bool RecordingClock::textAnimates(LiveSessionPhase phase, bool isWindowOnScreen, bool reduceMotion)
{
    // Reconnecting counts here but not for the dot, which is hidden in that phase while the digits
    // go on.
    return (phase == LiveSessionPhase::capturing || phase == LiveSessionPhase::reconnecting) && isWindowOnScreen
        && !reduceMotion;
}

bool RecordingClock::event(QEvent *event)
{
    // Colours, window visibility and Reduce Motion are read in apply, so a change of them needs a
    // new run. The event still goes on to QWidget.
    if (event->type() == ViewEnvironment::changeEventType())
        apply();
    return QWidget::event(event);
}

// Safe to repeat, as it derives everything from m_phase, m_elapsedMs and the environment. Going
// from capturing to paused, for example, turns the dot grey, stops dot and digits, and puts
// "Paused" in place of the time.
void RecordingClock::apply()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    const bool onScreen = environment.isWindowOnScreen();
    const bool reduceMotion = environment.reduceMotion();
    const Indicator mark = indicator();

    m_dot->setVisible(mark == Indicator::recordingDot || mark == Indicator::pausedDot);
    // Phases without a dot get the red too, which does not show because the dot is hidden then.
    m_dot->setColor(mark == Indicator::pausedDot ? environment.labelColor(ViewEnvironment::LabelLevel::secondary)
                                                 : ViewEnvironment::color(WorkbenchStyle::recordingRed()));
    const bool dotActive = dotAnimates(m_phase, onScreen, reduceMotion);
    if (m_dot->isActive() != dotActive)
        m_dot->setActive(dotActive);
    m_reconnectMark->setVisible(mark == Indicator::reconnecting);
    // The mark looks up its colour while painting, so it must repaint after an environment change
    // even if it stays visible.
    m_reconnectMark->update();

    // Activity first, so that a change of phase and time arrives as one roll.
    const bool textActive = textAnimates(m_phase, onScreen, reduceMotion);
    if (m_text->isActive() != textActive)
        m_text->setActive(textActive);
    m_text->setText(text());
    setAccessibleNameIfChanged(*this, elapsedTimeAccessibilityLabel(m_elapsedMs, m_phase));
}
