/*
 * Turns the session's phase into a line of symbol and text, and keeps that line centred and
 * breathing when it should. A new phase, a change in the view environment and a new parent all
 * lead to refresh(), which takes the wording from content(), hands it to the painted child and
 * decides whether the effect runs. Placing the line is a separate step that waits until the widget
 * is visible, so showing and resizing trigger it too.
 */
#include "captions/ListeningIndicator.h"

#include "kit/AccessibleText.h"
#include "kit/BreathingOpacity.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QEvent>
#include <QPainter>

namespace {

// Between the symbol and the text, as a label puts its icon.
constexpr int symbolSpacing = 6;

} // namespace

// The symbol and the text, painted as one element; the breathing effect sits on it, so
// it must be a widget of its own.
class ListeningIndicator::Line final : public QWidget
{
public:
    explicit Line(QWidget *parent)
        : QWidget(parent)
    {
        setFont(textStyleFont(TextStyle::title3));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Repaints but does not resize: the text may change the size hint, so the indicator calls
    // placeLine() afterwards if it is visible.
    void setContent(const Content &content)
    {
        m_content = content;
        setAccessibleNameIfChanged(*this, content.text);
        update();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        // Symbol, gap and text side by side, with 2 spare pixels so that the text is not cut at
        // its right edge.
        return {symbolSide() + symbolSpacing + metrics.horizontalAdvance(m_content.text) + 2, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read at each paint rather than stored, so a repaint picks up the current colour.
        const QColor color = ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary);
        const qreal side = symbolSide();
        SymbolIcon::paint(painter, QRectF(0, (height() - side) / 2.0, side, side), m_content.symbol, color);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(QRectF(side + symbolSpacing, 0, width() - side - symbolSpacing, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_content.text);
    }

private:
    // The font's resolved pixel size. QFont::pixelSize() would give -1 for a font set in points.
    [[nodiscard]] int symbolSide() const { return QFontInfo(font()).pixelSize(); }

    Content m_content;
};

ListeningIndicator::Content ListeningIndicator::content(LiveSessionPhase phase)
{
    switch (phase) {
    case LiveSessionPhase::finishing:
        return {QStringLiteral("Finishing…"), QStringLiteral("hourglass"), false};
    case LiveSessionPhase::reconnecting:
        return {QStringLiteral("Reconnecting…"), QStringLiteral("wifi.exclamationmark"), false};
    case LiveSessionPhase::paused:
        return {QStringLiteral("Paused"), QStringLiteral("pause.fill"), false};
    case LiveSessionPhase::idle:
    case LiveSessionPhase::capturing:
        break;
    }
    // Idle shares the listening line with capturing, so an indicator that has not been given a
    // phase yet already has a text.
    return {QStringLiteral("Listening…"), QStringLiteral("waveform"), true};
}

ListeningIndicator::ListeningIndicator(QWidget *parent)
    : QWidget(parent)
    , m_line(new Line(this))
    , m_breathing(new BreathingOpacity(*m_line))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Fills the line for the initial phase; setPhase() would return early for that same phase and
    // leave it empty.
    refresh();
}

ListeningIndicator::~ListeningIndicator() = default;

void ListeningIndicator::setPhase(LiveSessionPhase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    refresh();
}

QString ListeningIndicator::text() const
{
    return content(m_phase).text;
}

QString ListeningIndicator::symbol() const
{
    return content(m_phase).symbol;
}

bool ListeningIndicator::isBreathing() const
{
    return m_breathing->isActive();
}

double ListeningIndicator::lineOpacity() const
{
    return m_breathing->opacity();
}

void ListeningIndicator::refresh()
{
    const Content line = content(m_phase);
    m_line->setContent(line);
    setAccessibleNameIfChanged(*this, line.text);
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    // All three conditions are evaluated anew at each refresh, so the effect also stops or resumes
    // when the environment changes under an unchanged phase.
    m_breathing->setActive(line.breathes && !environment.reduceMotion() && environment.isWindowOnScreen());
    // Measured once it shows: the live page keeps it hidden until a session starts, and its
    // font need not be matched before.
    if (isVisible())
        placeLine();
}

void ListeningIndicator::placeLine()
{
    m_line->resize(m_line->sizeHint());
    // A line wider than the indicator gets a negative x and runs over both sides about equally.
    m_line->move((width() - m_line->width()) / 2, (height() - m_line->height()) / 2);
}

bool ListeningIndicator::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        refresh();
    // refresh() and resizeEvent() skip the placing while hidden, so it is made up for here.
    if (event->type() == QEvent::Show)
        placeLine();
    return QWidget::event(event);
}

void ListeningIndicator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        placeLine();
}
