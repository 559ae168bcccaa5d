/*
 * Lays out the captions window's control row and keeps it showing whatever state it was last
 * given. Data comes in through setControls, which fills the four buttons by way of applyButton and
 * passes the time to setElapsed; a caller can also use setElapsed alone when only the time moves
 * on. Clicks go out as signals and change nothing here, so a button looks different only after the
 * next setControls. The elapsed label is kept at a fixed size that depends on the shape of its
 * text, not on its digits.
 */
#include "captions/CaptionsPanelBar.h"

#include "kit/AccessibleText.h"
#include "kit/FinishingIndicator.h"
#include "kit/FramePacedRepaint.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int barHorizontalPadding = 8;
constexpr int barSpacing = 8;
constexpr int iconSide = 20;

WorkbenchButton *secondary(QWidget *parent)
{
    auto *button = new WorkbenchButton(WorkbenchButton::Style::secondary, {}, parent);
    button->setControlSize(ControlSize::mini);
    return button;
}

WorkbenchButton *icon(QWidget *parent)
{
    auto *button = new WorkbenchButton(WorkbenchButton::Style::icon, {}, parent);
    button->setControlSize(ControlSize::mini);
    // Square and fixed, so a new symbol from applyButton cannot shift the button beside it.
    button->setFixedSize(iconSide, iconSide);
    return button;
}

} // namespace

void applyButton(WorkbenchButton &button, const CaptionsPanelControls::Button &content)
{
    button.setText(content.title);
    button.setSymbol(content.symbol);
    button.setToolTip(content.toolTip);
    setAccessibleNameIfChanged(button, content.accessibleName);
    button.setEnabled(content.isEnabled);
    // Of this bar's buttons only Start/Stop and Pause have the secondary style; for pin and close,
    // isDestructive is ignored.
    if (button.style() == WorkbenchButton::Style::secondary)
        button.setDestructive(content.isDestructive);
}

CaptionsPanelBar::CaptionsPanelBar(QWidget *parent)
    : QWidget(parent)
    , m_startStop(secondary(this))
    , m_finishing(new FinishingIndicator(CaptionsPanelControls::finishingText.toString(), this))
    , m_pause(secondary(this))
    , m_elapsed(new QLabel(this))
    , m_pin(icon(this))
    , m_close(icon(this))
{
    // This is the class constant, which hides QWidget::height(); setElapsed uses it too, while
    // width() in paintEvent is the live width.
    setFixedHeight(height);
    setFont(textStyleFont(TextStyle::caption));
    m_startStop->setObjectName(QStringLiteral("captions-panel-start-stop"));
    m_pause->setObjectName(QStringLiteral("captions-panel-pause"));
    m_pin->setObjectName(QStringLiteral("captions-panel-pin"));
    m_close->setObjectName(QStringLiteral("captions-panel-close"));
    m_finishing->setToolTip(CaptionsPanelControls::finishingToolTip.toString());
    m_finishing->hide();
    m_elapsed->setFont(textStyleFont(TextStyle::caption));
    m_elapsed->setTextFormat(Qt::PlainText);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(barHorizontalPadding, 0, barHorizontalPadding, 0);
    row->setSpacing(barSpacing);
    row->addWidget(m_startStop);
    // Sits next to Start/Stop because only one of the two is visible at a time, and a box layout
    // gives a hidden widget no space.
    row->addWidget(m_finishing);
    row->addWidget(m_pause);
    row->addWidget(m_elapsed);
    row->addStretch(1);
    row->addWidget(m_pin);
    row->addWidget(m_close);

    connect(m_startStop, &QAbstractButton::clicked, this, &CaptionsPanelBar::startStopClicked);
    connect(m_pause, &QAbstractButton::clicked, this, &CaptionsPanelBar::pauseClicked);
    connect(m_pin, &QAbstractButton::clicked, this, &CaptionsPanelBar::pinClicked);
    connect(m_close, &QAbstractButton::clicked, this, &CaptionsPanelBar::closeClicked);
}

CaptionsPanelBar::~CaptionsPanelBar() = default;

void CaptionsPanelBar::setControls(const CaptionsPanelControls &controls)
{
    m_startStop->setVisible(!controls.showsFinishing);
    m_finishing->setVisible(controls.showsFinishing);
    // Filled even while the finishing indicator hides it, so the button is already up to date when
    // it comes back.
    applyButton(*m_startStop, controls.startStop);
    applyButton(*m_pause, controls.pause);
    setElapsed(controls.elapsedText, controls.elapsedAccessibleName);
    m_elapsed->setToolTip(controls.elapsedToolTip);
    applyButton(*m_pin, controls.pin);
    applyButton(*m_close, controls.close);
    // The colour is read from the environment again on each setControls; setElapsed alone leaves
    // it as it is.
    QPalette palette = m_elapsed->palette();
    palette.setColor(QPalette::WindowText,
                     ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
    m_elapsed->setPalette(palette);
}

void CaptionsPanelBar::setElapsed(const QString &text, const QString &accessibleName)
{
    // The same text again leaves the size and the pending repaint alone. The width is worked out
    // only here, from the label's font at that moment, so the font has to be set before the text,
    // as the constructor does.
    if (text != m_elapsed->text()) {
        // Held at the width of its text in the font's widest digit and the bar's height, so
        // that a new second, which changes digits alone, does not lay the window out again.
        const QFontMetrics metrics(m_elapsed->font());
        QChar widestDigit = u'0';
        for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
            if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit))
                widestDigit = QChar(digit);
        }
        // If 0 is the widest digit, "1:07" and "1:08" are both measured as "0:00" and get the same
        // width. Going from "9:59" to "10:00" adds a character, and only then does the label grow.
        QString widest = text;
        for (QChar &c : widest) {
            if (c.isDigit())
                c = widestDigit;
        }
        // Measured as the label measures its own text, so that no glyph is clipped.
        const int width = metrics.boundingRect(QRect(0, 0, 2000, height), int(m_elapsed->alignment()), widest).width();
        const QSize size(width + m_elapsed->contentsMargins().left() + m_elapsed->contentsMargins().right(), height);
        // A fixed size is an equal minimum and maximum, so both must match before the call can be
        // skipped.
        if (m_elapsed->minimumSize() != size || m_elapsed->maximumSize() != size)
            m_elapsed->setFixedSize(size);
        // A new second is drawn with the window's next frame, so that it joins what moves
        // on that tick instead of flushing the window on a turn of its own.
        FramePacedRepaint::holdUntilTick(*m_elapsed);
        // Comes after the hold, since setText is what asks for the repaint.
        m_elapsed->setText(text);
    }
    // Outside the text check, so a changed name gets through even when the visible text is the
    // same.
    setAccessibleNameIfChanged(*m_elapsed, accessibleName);
}

void CaptionsPanelBar::paintEvent(QPaintEvent *)
{
    // The hairline along the top edge.
    QPainter painter(this);
    const QColor line = ViewEnvironment::of(this).color(
        WorkbenchStyle::AdaptiveColor::shades(WorkbenchStyle::Shade{1.0, 0.14}, WorkbenchStyle::Shade{0.0, 0.12}));
    painter.fillRect(QRect(0, 0, width(), 1), line);
}
