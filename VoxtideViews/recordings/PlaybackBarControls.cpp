/*
 * The playback bar's play button, position slider and speed button take their state through
 * setters and start no playback themselves; a setter given what it already holds returns at once.
 * The play button draws either a symbol or a download ring, and a timer turns the ring while the
 * download has no fraction. For the slider and the speed button, a factory that their constructors
 * register builds accessibility objects, which read their text back from the widget's valueText().
 * A new value text therefore has to be followed by an accessibility event, which setValueText()
 * sends.
 */
#include "recordings/PlaybackBarControls.h"

#include "kit/AccessibleMenu.h"
#include "kit/KeyboardFocus.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int playButtonHeight = 24;
constexpr int playSymbolSide = 18;
constexpr int ringSide = 16;
constexpr int ringSpinInterval = 50; // ms between steps of the spinning ring
// At 50 ms a step, 24 steps make one turn in 1.2 seconds. The full circle of 5760 sixteenths of a
// degree divides evenly by 24, giving 240 a step, so a turn ends exactly where it began.
constexpr int ringSpinSteps = 24;
constexpr int speedButtonPadding = 4;

// The slider as a screen reader knows sliders, with its value spoken as a time: the text
// value and the description read "01:05 of 03:00"; the number is whole seconds, which a
// reader can say, rather than the milliseconds the slider counts in.
class PlaybackSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit PlaybackSliderAccessible(PlaybackPositionSlider *slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        // Value and description give the same text, so a reader that asks for just one of them
        // still hears the time.
        if (kind == QAccessible::Value || kind == QAccessible::Description)
            return slider()->valueText();
        return QAccessibleWidget::text(kind);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast comes before the pointer turns into void *: with two base classes the value
        // interface sits at another address than the object, and the caller casts back without any
        // adjustment.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Integer division drops the part of a second: 65400 ms reads as 65.
    [[nodiscard]] QVariant currentValue() const override { return slider()->value() / 1000; }
    void setCurrentValue(const QVariant &value) override
    {
        // Back from seconds to the slider's milliseconds: 65 becomes 65000. The clamp works on 64
        // bits before the narrowing to int, so a request of 500 on a slider that ends at 180000
        // lands on 180000, and a huge one cannot wrap round.
        const qint64 milliseconds = qint64(std::llround(value.toDouble() * 1000));
        slider()->setValue(int(std::clamp<qint64>(milliseconds, slider()->minimum(), slider()->maximum())));
    }
    [[nodiscard]] QVariant maximumValue() const override { return slider()->maximum() / 1000; }
    [[nodiscard]] QVariant minimumValue() const override { return slider()->minimum() / 1000; }
    // The single step of 5000 ms set by the slider's constructor is told as 5, in the same unit as
    // the value.
    [[nodiscard]] QVariant minimumStepSize() const override { return slider()->singleStep() / 1000; }

private:
    [[nodiscard]] PlaybackPositionSlider *slider() const { return static_cast<PlaybackPositionSlider *>(widget()); }
};

// The speed button: a button that opens a menu, with the speed as its value and the open
// menu under it.
class PlaybackSpeedAccessible final : public MenuHostAccessible
{
public:
    explicit PlaybackSpeedAccessible(PlaybackSpeedButton *button)
        : MenuHostAccessible(button, QAccessible::ButtonMenu)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        auto *button = static_cast<PlaybackSpeedButton *>(widget());
        if (kind == QAccessible::Value || kind == QAccessible::Description)
            return button->valueText();
        // The name is the one set on the widget, so the label, which is the current rate, does not
        // stand in for it.
        if (kind == QAccessible::Name)
            return button->accessibleName();
        return MenuHostAccessible::text(kind);
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        // Showing the menu is listed first, as the main action; pressing is offered too and
        // doAction() treats both alike.
        return {showMenuAction(), pressAction()};
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            // Queued: the menu runs an event loop of its own, which must not run inside
            // the screen reader's call.
            QMetaObject::invokeMethod(widget(), "showMenu", Qt::QueuedConnection);
        }
    }
};

// Qt asks with a class name and the object. Both widget classes are final, so a matching name
// means the object is exactly that class and the static_cast holds. A null answer leaves the
// object to Qt's other factories.
QAccessibleInterface *playbackBarAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(PlaybackPositionSlider::staticMetaObject.className()))
        return new PlaybackSliderAccessible(static_cast<PlaybackPositionSlider *>(object));
    if (className == QLatin1StringView(PlaybackSpeedButton::staticMetaObject.className()))
        return new PlaybackSpeedAccessible(static_cast<PlaybackSpeedButton *>(object));
    return nullptr;
}

void installPlaybackBarAccessible()
{
    // A static local runs its initialiser once per process, so the factory is registered a single
    // time however many sliders and speed buttons are made.
    static const bool installed = [] {
        QAccessible::installFactory(&playbackBarAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace

// --- play button ----------------------------------------------------------------------

PlaybackPlayButton::PlaybackPlayButton(QWidget *parent)
    : PaintedButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PlaybackPlayButton::~PlaybackPlayButton() = default;

void PlaybackPlayButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void PlaybackPlayButton::setDownload(std::optional<Download> download)
{
    // Two empty values compare equal, and so do two downloads without a fraction, so repeated
    // reports neither restart the timer nor repaint.
    if (download == m_download)
        return;
    m_download = download;
    // Screen readers hear how far the download has come with the button's name.
    setAccessibleDescription(m_download && m_download->fraction
                                 ? QStringLiteral("%1%").arg(qRound(*m_download->fraction * 100))
                                 : QString());
    // The timer runs exactly while there is a download without a fraction. Its id is 0 when
    // stopped, which keeps a second timer from starting and a stopped one from being killed again.
    // The step is not reset, so a later spin goes on from where the last one ended.
    const bool spins = m_download && !m_download->fraction;
    if (spins && m_spinTimer == 0)
        m_spinTimer = startTimer(ringSpinInterval);
    if (!spins && m_spinTimer != 0) {
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
    update();
}

QSize PlaybackPlayButton::sizeHint() const
{
    // The frame of 20 by 24 leaves room round both the 18 pixel symbol and the 16 pixel ring, so
    // switching between them does not move the bar's layout.
    return {symbolFrameWidth, playButtonHeight};
}

void PlaybackPlayButton::timerEvent(QTimerEvent *event)
{
    // The base button has timers of its own, such as the one for auto-repeat, and they must still
    // reach it.
    if (event->timerId() != m_spinTimer) {
        QAbstractButton::timerEvent(event);
        return;
    }
    // Still while the window cannot be seen.
    if (!ViewEnvironment::of(this).isWindowOnScreen() || !isVisible())
        return;
    // The timer keeps ticking while the button is out of sight, but the step stands still, so the
    // ring resumes at the angle it had.
    m_spinStep = (m_spinStep + 1) % ringSpinSteps;
    update();
}

void PlaybackPlayButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QColor color = environment.labelColor(ViewEnvironment::LabelLevel::primary);
    // A disabled button is dimmed just for its symbol: while a download shows, the ring keeps its
    // full colour so that its progress stays readable.
    if (!isEnabled() && !m_download)
        color.setAlphaF(color.alphaF() * 0.4f);
    else if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);

    const QRectF frame(rect());
    if (m_download) {
        const QRectF ring(frame.center() - QPointF(ringSide / 2.0, ringSide / 2.0), QSizeF(ringSide, ringSide));
        const qreal width = 2;
        // A pen paints half its width on either side of the path, so the circle is drawn 1 pixel
        // inside the 16 pixel square and its outer edge touches the square without being cut off.
        const QRectF line = ring.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QColor track = color;
        track.setAlphaF(track.alphaF() * 0.25f);
        painter.setPen(QPen(track, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(line);
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock; 90 *
        // 16 is the top and a negative span runs clockwise. A fraction of 0.25 gives a span of
        // -1440, a quarter turn from the top to the right.
        if (m_download->fraction) {
            // From twelve o'clock, clockwise.
            const int span = -int(std::round(*m_download->fraction * 360 * 16));
            if (span != 0)
                painter.drawArc(line, 90 * 16, span);
        } else {
            // A quarter arc whose start moves 15 degrees clockwise with each step: step 0 starts
            // at the top, and step 6 gives 1440 - 6 * 240 = 0, which is three o'clock.
            const int start = 90 * 16 - m_spinStep * (360 * 16 / ringSpinSteps);
            painter.drawArc(line, start, -90 * 16);
        }
    } else {
        const QRectF symbolRect(frame.center() - QPointF(playSymbolSide / 2.0, playSymbolSide / 2.0),
                                QSizeF(playSymbolSide, playSymbolSide));
        SymbolIcon::paint(painter, symbolRect, m_symbol, color);
    }
    // Painted last, so the focus ring lies over the symbol or the download ring.
    focusRing().paint(painter, frame, 4);
}

// --- slider -----------------------------------------------------------------------------

PlaybackPositionSlider::PlaybackPositionSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    // Registered before the widget can be asked for its accessible object, since Qt would
    // otherwise build its plain slider one.
    installPlaybackBarAccessible();
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(minimumWidth);
    setMaximumWidth(idealWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Arrow keys step by five seconds, Page Up and Down by thirty.
    setSingleStep(5000);
    setPageStep(30000);
}

PlaybackPositionSlider::~PlaybackPositionSlider() = default;

void PlaybackPositionSlider::setValueText(const QString &text)
{
    // Callers may send the text on every tick of playback; readers are told just when the words
    // differ, not for each millisecond.
    if (text == m_valueText)
        return;
    m_valueText = text;
    // A screen reader keeps what it read until it hears of a change: while the recording
    // plays, the time it reads moves on with it.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

QSize PlaybackPositionSlider::sizeHint() const
{
    return {idealWidth, QSlider::sizeHint().height()};
}

// --- speed button -------------------------------------------------------------------------

PlaybackSpeedButton::PlaybackSpeedButton(QWidget *parent)
    : QToolButton(parent)
{
    installPlaybackBarAccessible();
    setFocusPolicy(Qt::StrongFocus);
    // A press opens the menu at once, with no separate default action on the button.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PlaybackSpeedButton::~PlaybackSpeedButton() = default;

void PlaybackSpeedButton::setValueText(const QString &text)
{
    if (text == m_valueText)
        return;
    m_valueText = text;
    // The accessible object answers a request for the description with this text, so a description
    // change is what makes a reader ask again.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

QSize PlaybackSpeedButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // The width follows the label, with 4 pixels on each side: a label 24 wide asks for 32. The
    // height is that of the font, but at least 20.
    return {metrics.horizontalAdvance(text()) + 2 * speedButtonPadding, std::max(metrics.height(), 20)};
}

void PlaybackSpeedButton::paintEvent(QPaintEvent *)
{
    // A borderless button: its label in the window's tint, dimmed while pressed.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = ViewEnvironment::color(WorkbenchStyle::accent());
    if (!isEnabled())
        color.setAlphaF(0.4f);
    else if (isDown())
        color.setAlphaF(0.6f);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    m_focusRing.paint(painter, QRectF(rect()), 4);
}

void PlaybackSpeedButton::focusInEvent(QFocusEvent *event)
{
    // The ring learns of the focus from the event itself; the base handler then asks for the
    // repaint that shows it.
    m_focusRing.focusIn(*event);
    QToolButton::focusInEvent(event);
}

void PlaybackSpeedButton::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QToolButton::focusOutEvent(event);
}
