/*
 * Breaks plain text into a limited number of lines and shows them in a label. One free function
 * does the layout, and the label calls it afresh for its height, for its shown lines and for
 * painting, so these agree at the same text, font and width. No lines are kept between calls, so a
 * new text or font needs only a new geometry request and a repaint.
 */
#include "kit/LineLimitedText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// What a wrapping label asks for when nothing narrower is asked of it.
constexpr int preferredCharacters = 40;

} // namespace

QStringList lineLimitedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    // A plain "\n" is no break to a text layout, only its own separator is.
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    const QFontMetricsF metrics(font);
    // A width of zero or less, as before the first layout pass, counts as 1, so the text still
    // wraps.
    const qreal lineWidth = std::max<qreal>(1, width);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // A line has no extent until it gets its width, so its start and length are read only after
    // that.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        const QString own = laid.mid(line.textStart(), line.textLength()).trimmed();
        const qsizetype end = line.textStart() + line.textLength();
        // White space does not count as more text: "a\n\n" gives the one line "a", while "a\n\nb"
        // gives "a", an empty line and "b".
        const bool more = !laid.mid(end).trimmed().isEmpty();
        // With a limit of 2 this holds while the second line is laid and text remains; a limit of
        // 0 never gets here.
        if (maxLines > 0 && lines.size() == maxLines - 1 && more) {
            // A line that ends at a break keeps its words and says that more follows; one
            // that wraps takes as much of the rest as fits.
            const bool endsAtBreak = end > 0 && laid.at(end - 1) == QChar::LineSeparator;
            const QString marked = own + QChar(0x2026);
            // With a limit of 1, "Hello\nworld" becomes "Hello…" where that fits. Otherwise the
            // rest of the text is joined by single spaces and cut to the width.
            lines << (endsAtBreak && metrics.horizontalAdvance(marked) <= lineWidth
                          ? marked
                          : metrics.elidedText(laid.mid(line.textStart()).simplified(), Qt::ElideRight, lineWidth));
            break;
        }
        lines << own;
        if (!more)
            break; // what follows is only white space, a break at the end among it
    }
    layout.endLayout();
    return lines;
}

LineLimitedLabel::LineLimitedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

LineLimitedLabel::~LineLimitedLabel() = default;

void LineLimitedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QStringList LineLimitedLabel::shownLines() const
{
    return lineLimitedLines(m_text, font(), width(), m_maxLines);
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const qsizetype lines = lineLimitedLines(m_text, font(), width, m_maxLines).size();
    // Rounded up so that the last line is not clipped: 3 lines spaced 17.25 apart take 51.75,
    // hence 52.
    return static_cast<int>(std::ceil(static_cast<qreal>(std::max<qsizetype>(lines, 1)) * QFontMetricsF(font()).lineSpacing()));
}

QSize LineLimitedLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int natural = static_cast<int>(std::ceil(metrics.horizontalAdvance(QString(m_text).replace(u'\n', u' '))));
    // The text on a single line, capped at 40 average characters: at 7.5 each the cap is 300, so a
    // text 120 wide asks for 120 and one of 900 asks for 300 and wraps.
    const int width = std::min(natural, static_cast<int>(std::ceil(metrics.averageCharWidth() * preferredCharacters)));
    return {std::max(width, 1), heightForWidth(std::max(width, 1))};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("W…")))),
            static_cast<int>(std::ceil(metrics.lineSpacing()))};
}

void LineLimitedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    // Text is drawn from its baseline, so the first line starts one ascent down; the step is the
    // spacing heightForWidth counts with.
    qreal y = metrics.ascent();
    for (const QString &line : shownLines()) {
        painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}

void LineLimitedLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}
