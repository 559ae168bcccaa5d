/*
 * Puts a text on the clipboard and cross-fades the button's label to a confirmation and back. A
 * click runs copy(), which fetches the text, turns the confirmation on and schedules its end;
 * setShowsCopied() starts the fade in either direction. The animation writes m_copiedOpacity, and
 * the overlaid label reads it from its owner at each paint to weigh its two texts. The button
 * itself has an empty title and supplies the face, the size and the clicks.
 */
#include "kit/CopyButton.h"

#include "kit/AccessibilityAnnouncement.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchButtonMetrics.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

const QString copySymbol = QStringLiteral("doc.on.doc");
constexpr int symbolSpacing = 4;

// The confirmation's fade: a lightly damped spring (response 0.2 s, damping fraction 0.85),
// or a short ease-in-out under Reduce Motion.
constexpr double springResponseSeconds = 0.2;
constexpr double springDamping = 0.85;
constexpr int springDurationMs = 300;
constexpr int reducedMotionDurationMs = 150;

// The position of an underdamped spring released at 0 towards 1, t in seconds.
double dampedSpring(double seconds)
{
    // With the constants above, omega is about 31.4 radians a second, decay about 26.7 and omegaD
    // about 16.5. The damping has to stay below 1, or the square root gives zero or no number and
    // the division by omegaD fails.
    constexpr double omega = 2 * M_PI / springResponseSeconds;
    const double decay = springDamping * omega;
    const double omegaD = omega * std::sqrt(1 - springDamping * springDamping);
    return 1 - std::exp(-decay * seconds) * (std::cos(omegaD * seconds) + decay / omegaD * std::sin(omegaD * seconds));
}

// The spring over the animation's duration, ending exactly at 1 (its last hundredth of a
// percent is not worth the wait).
qreal springCurve(qreal progress)
{
    // At 0.3 s the spring stands at about 1.0004, so dividing by that value makes progress 1 give
    // exactly 1. On the way it passes 1 by about 0.6 percent, near 0.19 s.
    constexpr double end = springDurationMs / 1000.0;
    static const double atEnd = dampedSpring(end);
    return dampedSpring(progress * end) / atEnd;
}

} // namespace

// The two stacked labels, painted over the button's face; clicks go through to the button.
class CopyButton::Label final : public QWidget
{
public:
    Label(const CopyButton &owner, WorkbenchButton &button)
        : QWidget(&button)
        , m_owner(owner)
        , m_button(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(textStyleFont(TextStyle::caption2, QFont::DemiBold));
    }

    [[nodiscard]] static QString copyText() { return QStringLiteral("Copy"); }
    [[nodiscard]] static QString copiedText() { return QStringLiteral("Copied"); }

    [[nodiscard]] int symbolSide() const { return QFontInfo(font()).pixelSize(); }

    // The symbol's square, the gap and the text in a row, as tall as the taller of the two; both
    // the size hint and the painting measure with it, so they agree.
    [[nodiscard]] QSize labelSize(const QString &text) const
    {
        const QFontMetrics metrics = fontMetrics();
        return {symbolSide() + symbolSpacing + metrics.horizontalAdvance(text), std::max(symbolSide(), metrics.height())};
    }

    // Both labels always take part, so the button never changes width.
    [[nodiscard]] QSize sizeHint() const override
    {
        return labelSize(copyText()).expandedTo(labelSize(copiedText()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font());
        // The button dims its face when disabled or pressed; the label dims with it.
        const double buttonOpacity = WorkbenchButtonMetrics::opacity(m_button.isEnabled(), m_button.isDown());
        // The Active group is named in the fallback so that a disabled button does not also switch
        // to the palette's disabled colour: the dimming comes from the opacity alone.
        const auto colors = WorkbenchButtonMetrics::secondaryColors(false, false);
        const QColor color = colors.label ? ViewEnvironment::of(this).color(*colors.label)
                                          : palette().color(QPalette::Active, QPalette::ButtonText);
        // The spring's overshoot would otherwise give the first label a negative opacity and the
        // second one above 1.
        const qreal copied = std::clamp(m_owner.copiedOpacity(), 0.0, 1.0);
        // The two weights add up to the button's opacity: at 0.25 copied, the first text is
        // painted at 0.75 of it and the second at 0.25.
        paintLabel(painter, copyText(), color, buttonOpacity * (1 - copied));
        paintLabel(painter, copiedText(), color, buttonOpacity * copied);
    }

private:
    void paintLabel(QPainter &painter, const QString &text, const QColor &color, qreal opacity) const
    {
        if (opacity <= 0)
            return;
        painter.setOpacity(opacity);
        // Each label is centred by its own width, so the narrower text sits in the middle of the
        // button rather than at the left edge of the wider one. The symbol therefore shifts
        // slightly between the two.
        QRectF frame(QPointF(0, 0), QSizeF(labelSize(text)));
        frame.moveCenter(QRectF(rect()).center());
        const qreal side = symbolSide();
        SymbolIcon::paint(painter, QRectF(frame.left(), frame.center().y() - side / 2, side, side), copySymbol, color);
        painter.setPen(color);
        const qreal x = frame.left() + side + symbolSpacing;
        painter.drawText(QRectF(x, frame.top(), frame.right() - x, frame.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    const CopyButton &m_owner;
    const WorkbenchButton &m_button;
};

// The member order matters here: m_ownDelayedCalls is declared before m_delayedCalls, so the timer
// made for a null argument exists by the time the reference binds to it.
CopyButton::CopyButton(const QString &help, TextSource text, DelayedCalls *delayedCalls, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_ownDelayedCalls(delayedCalls ? nullptr : std::make_unique<QtDelayedCalls>())
    , m_delayedCalls(delayedCalls ? *delayedCalls : *m_ownDelayedCalls)
{
    m_button = new WorkbenchButton(WorkbenchButton::Style::secondary, QString(), this);
    m_button->setControlSize(ControlSize::small);
    m_button->setToolTip(help);
    m_button->setAccessibleName(help);
    m_label = new Label(*this, *m_button);

    const ButtonPadding padding = WorkbenchButtonMetrics::padding(ControlSize::small);
    const QSize label = m_label->sizeHint();
    // Rounded up so that a fractional padding cannot cut into the label: 2 × 6.25 gives 12.5 and
    // adds 13 pixels. As the size is fixed, the label's geometry is set once and needs no resize
    // handling.
    m_button->setFixedSize(label.width() + static_cast<int>(std::ceil(2 * padding.horizontal)),
                           label.height() + static_cast<int>(std::ceil(2 * padding.vertical)));
    m_label->setGeometry(m_button->rect());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_fade = new QVariantAnimation(this);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_copiedOpacity = value.toReal();
        m_label->update();
    });

    connect(m_button, &WorkbenchButton::clicked, this, &CopyButton::copy);
}

CopyButton::~CopyButton() = default;

QSize CopyButton::sizeHint() const
{
    return m_button->size();
}

void CopyButton::setCopiedDuration(int milliseconds)
{
    // Read when copy() schedules the end of the confirmation, so a call already pending keeps its
    // old delay.
    m_copiedDuration = std::chrono::milliseconds(milliseconds);
}

void CopyButton::copy()
{
    // Without a source the text is empty, and the copy still goes through: the clipboard is set,
    // the count rises and copied() is emitted.
    const QString text = m_text ? m_text() : QString();
    // Replaces whatever the clipboard held, as plain text only.
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    announceForAccessibility(this, QStringLiteral("Copied"));
    ++m_copies;
    setShowsCopied(true);
    // With 1.5 s, clicks at 0 s and 1 s turn the label back at 2.5 s. The second click leaves the
    // fade alone, because setShowsCopied(true) returns early while the confirmation shows.
    m_reset = m_delayedCalls.schedule(m_copiedDuration, [this] { setShowsCopied(false); });
    Q_EMIT copied();
}

void CopyButton::setShowsCopied(bool shows)
{
    if (m_showsCopied == shows)
        return;
    m_showsCopied = shows;
    m_fade->stop();
    if (ViewEnvironment::of(this).reduceMotion()) {
        m_fade->setDuration(reducedMotionDurationMs);
        m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    } else {
        QEasingCurve spring;
        spring.setCustomType(springCurve);
        m_fade->setDuration(springDurationMs);
        m_fade->setEasingCurve(spring);
    }
    // Starts from the opacity reached so far, so that a fade reversed halfway, at 0.4 for example,
    // goes back from there without a jump to 0 or 1.
    m_fade->setStartValue(m_copiedOpacity);
    m_fade->setEndValue(shows ? 1.0 : 0.0);
    m_fade->start();
}
