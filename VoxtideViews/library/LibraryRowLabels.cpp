#include "library/LibraryRowLabels.h"

#include "foundation/MomentText.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "library/LibraryRowStyle.h"
#include "library/LibraryRowTexts.h"
#include "library/RecordingCapsule.h"
#include "recordings/RecordingTitles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr qreal lineSpacing = 4;
constexpr qreal titleToTimeSpacing = 8;
constexpr qreal detailSpacing = 4;
constexpr qreal untitledDetailSpacing = 8;
constexpr qreal durationSpacing = 3;
constexpr qreal noteSymbolWidth = 20;
constexpr qreal noteSymbolToTextSpacing = 12;

QFont titleFont()
{
    QFont font = textStyleFont(TextStyle::subheadline);
    font.setWeight(QFont::Medium);
    return font;
}

QFont digitsFont()
{
    return monospacedDigitsFont(TextStyle::caption);
}

QFont captionFont()
{
    return textStyleFont(TextStyle::caption);
}

// The first line of a row: the title's and the time's baseline, shared.
struct FirstLine
{
    qreal ascent = 0;
    qreal height = 0;
};

FirstLine firstLine()
{
    const QFontMetricsF title(titleFont());
    const QFontMetricsF digits(digitsFont());
    const qreal ascent = std::max(title.ascent(), digits.ascent());
    const qreal descent = std::max(title.descent(), digits.descent());
    return {ascent, std::ceil(ascent + descent)};
}

// The second line of a recording, tall enough for a capsule, the naming mark and the
// detail texts, so that titled and untitled rows are as tall.
qreal recordingSecondLineHeight()
{
    const qreal capsule = RecordingCapsule(RecordingCapsule::Kind::mode(QStringLiteral("M")), false).size().height();
    const qreal mark = RecordingNamingMark(false).size().height();
    const qreal text = std::max(QFontMetricsF(digitsFont()).height(), QFontMetricsF(captionFont()).height());
    return std::ceil(std::max({capsule, mark, text}));
}

// One line of text in `font`, vertically centred in `line` from `x`, shortened at its end
// to `width`. Returns where it ends.
qreal drawCentredText(QPainter &painter, const QFont &font, const QColor &color, qreal x, qreal width,
                      const QRectF &line, const QString &text)
{
    if (width <= 0 || text.isEmpty())
        return x;
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    const qreal advance = std::min(metrics.horizontalAdvance(shown), width);
    painter.setFont(font);
    painter.setPen(color);
    const qreal baseline = line.top() + (line.height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(x, baseline), shown);
    return x + advance;
}

} // namespace

qreal LibraryRecordingRowLabel::height()
{
    return firstLine().height + lineSpacing + recordingSecondLineHeight();
}

void LibraryRecordingRowLabel::paint(QPainter &painter, const QRectF &content,
                                     const ViewEnvironment &environment) const
{
    const FirstLine first = firstLine();
    const QRectF second(content.left(), content.top() + first.height + lineSpacing, content.width(),
                        recordingSecondLineHeight());
    const qreal baseline = content.top() + first.ascent;
    const QColor titleColor = rowTitleColor(isSelected, environment);
    const QColor secondary = environment.color(rowSecondaryColor(isSelected));
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF digitsMetrics(digitsFont());
    const bool naming = recording.titleStatus == RecordingTitleStatus::pending;

    painter.save();
    const std::optional<QString> title = recordingTitle(recording);
    if (!title) {
        painter.setFont(titleFont());
        painter.setPen(titleColor);
        painter.drawText(QPointF(content.left(), baseline),
                         titleMetrics.elidedText(recordingTitleOrDate(recording), Qt::ElideRight, content.width()));
        const RecordingNamingMark mark(isSelected);
        const qreal markWidth = naming ? mark.size().width() + untitledDetailSpacing : 0;
        const qreal end = drawCentredText(painter, digitsFont(), secondary, content.left(),
                                          content.width() - markWidth, second, summary);
        if (naming) {
            const qreal x = summary.isEmpty() ? end : end + untitledDetailSpacing;
            mark.paint(painter, QPointF(x, second.top() + (second.height() - mark.size().height()) / 2), environment);
        }
        painter.restore();
        return;
    }

    // The time stamp keeps its width; the title takes what is left.
    const QString stamp = compactTimestamp(recording.createdAt, QTimeZone::systemTimeZone());
    const qreal stampWidth = digitsMetrics.horizontalAdvance(stamp);
    painter.setFont(digitsFont());
    painter.setPen(secondary);
    painter.drawText(QPointF(content.right() - stampWidth, baseline), stamp);
    painter.setFont(titleFont());
    painter.setPen(titleColor);
    const qreal titleWidth = std::max<qreal>(content.width() - stampWidth - titleToTimeSpacing, 0);
    painter.drawText(QPointF(content.left(), baseline), titleMetrics.elidedText(*title, Qt::ElideRight, titleWidth));

    // Second line: the fixed parts keep their ideal widths; the keywords and place take the
    // rest, shortened first.
    std::vector<RecordingCapsule> capsules;
    if (recording.category && !recording.category->isEmpty())
        capsules.emplace_back(RecordingCapsule::Kind::category(*recording.category), isSelected);
    capsules.emplace_back(RecordingCapsule::Kind::mode(recordingModeText(recording)), isSelected);
    const QString keywords = recordingKeywordsAndPlacement(recording, placement);
    const RecordingNamingMark mark(isSelected);
    const QString duration = momentText(recording.durationMs);
    const qreal clockSide = std::ceil(digitsMetrics.height() * 0.85);
    const qreal durationWidth = clockSide + durationSpacing + digitsMetrics.horizontalAdvance(duration);

    qreal fixed = durationWidth;
    for (const RecordingCapsule &capsule : capsules)
        fixed += capsule.size().width() + detailSpacing;
    if (naming)
        fixed += mark.size().width() + detailSpacing;
    const qreal keywordsWidth = keywords.isEmpty() ? 0 : content.width() - fixed - detailSpacing;

    qreal x = content.left();
    for (const RecordingCapsule &capsule : capsules) {
        const QSizeF size = capsule.size();
        capsule.paint(painter, QPointF(x, second.top() + (second.height() - size.height()) / 2), environment);
        x += size.width() + detailSpacing;
    }
    if (keywordsWidth > 0)
        x = drawCentredText(painter, captionFont(), secondary, x, keywordsWidth, second, keywords) + detailSpacing;
    if (naming)
        mark.paint(painter, QPointF(x, second.top() + (second.height() - mark.size().height()) / 2), environment);

    const qreal durationLeft = content.right() - durationWidth;
    const QRectF clock(durationLeft, second.top() + (second.height() - clockSide) / 2, clockSide, clockSide);
    SymbolIcon::paint(painter, clock, u"clock", secondary);
    drawCentredText(painter, digitsFont(), secondary, durationLeft + clockSide + durationSpacing,
                    content.right() - (durationLeft + clockSide + durationSpacing) + 1, second, duration);
    painter.restore();
}

qreal LibraryNoteRowLabel::height()
{
    return firstLine().height + lineSpacing + std::ceil(QFontMetricsF(captionFont()).height());
}

void LibraryNoteRowLabel::paint(QPainter &painter, const QRectF &content, const ViewEnvironment &environment) const
{
    const FirstLine first = firstLine();
    const QColor secondary = environment.color(rowSecondaryColor(isSelected));
    const qreal side = std::ceil(QFontMetricsF(titleFont()).height());
    painter.save();
    const QRectF symbol(content.left() + (noteSymbolWidth - side) / 2, content.center().y() - side / 2, side, side);
    SymbolIcon::paint(painter, symbol, noteRowSystemImage(note), secondary);

    const qreal left = content.left() + noteSymbolWidth + noteSymbolToTextSpacing;
    const qreal width = std::max<qreal>(content.right() - left, 0);
    const QFontMetricsF titleMetrics(titleFont());
    painter.setFont(titleFont());
    painter.setPen(rowTitleColor(isSelected, environment));
    painter.drawText(QPointF(left, content.top() + first.ascent), titleMetrics.elidedText(title, Qt::ElideRight, width));
    const QRectF second(left, content.top() + first.height + lineSpacing, width,
                        std::ceil(QFontMetricsF(captionFont()).height()));
    drawCentredText(painter, captionFont(), secondary, left, width, second, summary);
    painter.restore();
}
