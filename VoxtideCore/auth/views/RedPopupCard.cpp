/*
 * Builds a card with a red band, holding a warning mark and the title, above a body with the
 * reason, the explanation and any footer. The labels are the only store of the texts: the getters
 * read them back from there. Colours take two paths: the band and its mark look theirs up at each
 * paint, while the labels hold theirs in palettes, which applyEnvironment() has to renew when
 * event() sees a change.
 */
#include "auth/views/RedPopupCard.h"

#include "shell/views/PlainTextLabel.h"
#include "shell/views/SymbolIcon.h"
#include "workbench/WorkbenchStyle.h"
#include "workbench/views/TextStyle.h"
#include "workbench/views/ViewEnvironment.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr auto markSymbol = u"exclamationmark.octagon.fill";

// The band behind the title, in the red of account restrictions in both appearances.
class Band final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ViewEnvironment::color(WorkbenchStyle::destructiveRed()));
    }
};

// The warning mark, as large as a symbol of the title's size and centred on the
// title's first line, so that it sits on that line however far the title wraps.
class BandMark final : public QWidget
{
public:
    explicit BandMark(const QFont &titleFont, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFont(titleFont);
        setAccessibleName(QString());
        const QFontMetrics metrics(titleFont);
        // QFontInfo gives the size in pixels even for a font set in points, where
        // QFont::pixelSize() would give -1. The height is that of one text line: with a 20 pixel
        // font and 24 pixel lines the mark is 20 by 24, and aligned to the top it shares the first
        // line's centre.
        setFixedSize(QFontInfo(titleFont).pixelSize(), metrics.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(rect()), markSymbol, ViewEnvironment::color(WorkbenchStyle::glyphWhite()));
    }
};

// Sets the colour in all three groups, so the text looks the same when the window loses focus or
// the label is disabled.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

RedPopupCard::RedPopupCard(const QString &title, const QString &reason, const QString &explanation,
                           bool selectableReason, QWidget *parent)
    : QWidget(parent)
{
    // A plain child widget paints no background of its own; without this, whatever lies behind the
    // card would show through the body.
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header band: the mark and the title in white, wrapping rather than cut off.
    m_band = new Band(this);
    m_band->setAccessibleName(title);
    auto *bandRow = new QHBoxLayout(m_band);
    bandRow->setContentsMargins(bandHorizontalPadding, bandVerticalPadding, bandHorizontalPadding,
                                bandVerticalPadding);
    bandRow->setSpacing(bandSpacing);
    QFont titleFont = textStyleFont(TextStyle::title3);
    titleFont.setWeight(QFont::Bold);
    m_title = new PlainTextLabel(title, m_band);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_title->setAccessibleName(title);
    // Stretch 0 here and 1 for the title: the mark keeps its fixed size and the title wraps within
    // the remaining width.
    bandRow->addWidget(new BandMark(titleFont, m_band), 0, Qt::AlignTop);
    bandRow->addWidget(m_title, 1, Qt::AlignTop);
    column->addWidget(m_band);

    auto *body = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(bodyPadding, bodyPadding, bodyPadding, bodyPadding);
    m_body->setSpacing(bodySpacing);
    QFont reasonFont = textStyleFont(TextStyle::title3);
    reasonFont.setWeight(QFont::DemiBold);
    m_reason = new PlainTextLabel(reason, body);
    m_reason->setFont(reasonFont);
    m_reason->setWordWrap(true);
    m_reason->setTextInteractionFlags(selectableReason ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                       : Qt::NoTextInteraction);
    m_explanation = new PlainTextLabel(explanation, body);
    m_explanation->setFont(textStyleFont(TextStyle::callout));
    m_explanation->setWordWrap(true);
    m_explanation->setTextInteractionFlags(Qt::NoTextInteraction);
    m_body->addWidget(m_reason);
    m_body->addWidget(m_explanation);
    column->addWidget(body);
    // Spare height collects below the body, so the band and the texts stay together at the top.
    column->addStretch(1);

    // Must come after the three labels are made, as it dereferences them all.
    applyEnvironment();
}

// The layout moves the footer under the body widget, which then owns it, whatever parent it was
// made with. The extra space is added to the column's normal spacing. A second call appends
// another footer below the first instead of replacing it.
void RedPopupCard::setFooter(QWidget *footer, int extraSpaceAbove)
{
    m_body->addSpacing(extraSpaceAbove);
    m_body->addWidget(footer);
}

QString RedPopupCard::title() const
{
    return m_title->text();
}

QString RedPopupCard::reason() const
{
    return m_reason->text();
}

QString RedPopupCard::explanation() const
{
    return m_explanation->text();
}

// Testing the mouse flag is enough, since the constructor sets the mouse and keyboard flags
// together or not at all.
bool RedPopupCard::isReasonSelectable() const
{
    return m_reason->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}

bool RedPopupCard::event(QEvent *event)
{
    // A new parent can bring a different environment, so the label colours are looked up again
    // then as well.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        applyEnvironment();
    return QWidget::event(event);
}

// Setting the palettes cannot loop back here, because event() does not react to palette changes.
void RedPopupCard::applyEnvironment()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    setTextColor(m_title, ViewEnvironment::color(WorkbenchStyle::glyphWhite()));
    setTextColor(m_reason, environment.labelColor(ViewEnvironment::LabelLevel::primary));
    setTextColor(m_explanation, environment.labelColor(ViewEnvironment::LabelLevel::secondary));
}
