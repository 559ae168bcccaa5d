/*
 * Builds the card as a column: a red band with mark and title, then a padded body with the reason,
 * the explanation and whatever setFooter() appends. The constructor makes all the labels through
 * cardText() and colours them with applyEnvironment(), which event() runs again when the view
 * environment or the parent changes. The reason is held twice, as given for reason() and with
 * break opportunities for its label. The static helpers make footer buttons and rows, which the
 * caller then hands to setFooter().
 */
#include "kit/RedPopupCard.h"

#include "kit/PlainTextLabel.h"
#include "kit/RedPopupSheet.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"

#include <QFontMetrics>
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
        // The mark gets no name of its own; the band and the title label both carry the title.
        setAccessibleName(QString());
        const QFontMetrics metrics(titleFont);
        // As tall as one line of the title's font: aligned to the top of the band beside the
        // title, its centre falls on the first line.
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

// A wrapping text of the card, shown as the characters it holds.
PlainTextLabel *cardText(const QString &text, TextStyle style, QFont::Weight weight, QWidget *parent)
{
    auto *label = new PlainTextLabel(text, parent);
    label->setFont(textStyleFont(style, weight));
    label->setWordWrap(true);
    // Takes back the mouse selection that PlainTextLabel turns on; the constructor gives it back
    // to the reason alone, on request.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// `text` with a break opportunity (a zero-width space) between the characters of each
// word too wide for `width` in `font`, so that a long unbroken word from the server wraps
// inside the card instead of running past its edge. Other words are left alone.
QString breakableWords(const QString &text, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    // Each round copies one word and the whitespace after it, so line breaks and runs of spaces
    // survive. Text that starts with a space gives an empty first word, which fits and adds
    // nothing.
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QStringView word = QStringView(text).mid(start, end - start);
        if (metrics.horizontalAdvance(word.toString()) <= width) {
            out += word;
        } else {
            // A too wide "abc" comes out as a, break, b, break, c: five characters, with no break
            // after the last. The result is therefore longer than the reserved size, which is only
            // a starting point.
            for (qsizetype n = 0; n < word.size(); ++n) {
                out += word.at(n);
                // Not inside a surrogate pair.
                if (n + 1 < word.size() && !word.at(n).isHighSurrogate())
                    out += QChar(0x200B);
            }
        }
        while (end < text.size() && text.at(end).isSpace())
            out += text.at(end++);
        start = end;
    }
    return out;
}

} // namespace

RedPopupCard::RedPopupCard(const QString &title, const QString &reason, const QString &explanation,
                           bool selectableReason, QWidget *parent)
    : QWidget(parent)
{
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
    m_title = cardText(title, TextStyle::title3, QFont::Bold, m_band);
    m_title->setAccessibleName(title);
    // The title label is made first because the mark takes its size from that label's font.
    bandRow->addWidget(new BandMark(m_title->font(), m_band), 0, Qt::AlignTop);
    bandRow->addWidget(m_title, 1, Qt::AlignTop);
    column->addWidget(m_band);

    auto *body = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(bodyPadding, bodyPadding, bodyPadding, bodyPadding);
    m_body->setSpacing(bodySpacing);
    m_reasonText = reason;
    m_reason = cardText(reason, TextStyle::title3, QFont::DemiBold, body);
    // Set a second time because measuring needs the label's font. The width is the sheet's less
    // the body's padding of 24 on both sides, the room the text really has.
    m_reason->setText(breakableWords(reason, m_reason->font(), RedPopupSheet::width - 2 * bodyPadding));
    // The name is the reason as given, without the zero-width spaces now in the label's text.
    m_reason->setAccessibleName(reason);
    if (selectableReason)
        m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_explanation = cardText(explanation, TextStyle::callout, QFont::Normal, body);
    m_body->addWidget(m_reason);
    m_body->addWidget(m_explanation);
    column->addWidget(body);
    // Takes up any spare height below the body, so the band and the texts stay together at the
    // top.
    column->addStretch(1);

    applyEnvironment();
}

// Appends to the body, so a second call adds another footer below the first. With bodySpacing of
// 12 and an extra 8, the gap above the footer is 20.
void RedPopupCard::setFooter(QWidget *footer, int extraSpaceAbove)
{
    m_body->addSpacing(extraSpaceAbove);
    m_body->addWidget(footer);
}

WorkbenchButton *RedPopupCard::footerButton(const QString &text, std::optional<StyleColor> tint, QWidget *parent)
{
    // The tint alone chooses the style: a button without one is secondary.
    auto *button = new WorkbenchButton(tint ? WorkbenchButton::Style::primary : WorkbenchButton::Style::secondary,
                                       text, parent);
    button->setTint(tint);
    button->setControlSize(ControlSize::large);
    button->setFont(textStyleFont(TextStyle::body));
    return button;
}

QWidget *RedPopupCard::buttonRow(std::initializer_list<WorkbenchButton *> buttons, Qt::Alignment edge)
{
    // Made without a parent, so the caller owns the row until it is placed, for instance by
    // setFooter(). The buttons become its children and go with it.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(buttonSpacing);
    // The stretch goes before the buttons to push them to the right, or after them to keep them at
    // the leading edge; their order is the list's in both cases.
    if (edge.testFlag(Qt::AlignRight))
        layout->addStretch(1);
    for (WorkbenchButton *button : buttons) {
        button->setParent(row);
        layout->addWidget(button, 0, Qt::AlignVCenter);
    }
    if (!edge.testFlag(Qt::AlignRight))
        layout->addStretch(1);
    return row;
}

QString RedPopupCard::title() const
{
    return m_title->text();
}

// Read from the stored text, since the label's may hold added zero-width spaces that would spoil a
// comparison or a copy.
QString RedPopupCard::reason() const
{
    return m_reasonText;
}

QString RedPopupCard::explanation() const
{
    return m_explanation->text();
}

bool RedPopupCard::isReasonSelectable() const
{
    // The mouse flag is enough to tell, as the constructor sets it together with the keyboard
    // flag.
    return m_reason->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}

bool RedPopupCard::event(QEvent *event)
{
    // The environment is looked up from this widget, so a card built without a parent has its
    // colours worked out again once it gets one.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange)
        applyEnvironment();
    return QWidget::event(event);
}

void RedPopupCard::applyEnvironment()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    // The title stays white whatever the environment, as it stands on the red band; only the
    // body's texts follow the label colours.
    setTextColor(m_title, ViewEnvironment::color(WorkbenchStyle::glyphWhite()));
    setTextColor(m_reason, environment.labelColor(ViewEnvironment::LabelLevel::primary));
    setTextColor(m_explanation, environment.labelColor(ViewEnvironment::LabelLevel::secondary));
}
