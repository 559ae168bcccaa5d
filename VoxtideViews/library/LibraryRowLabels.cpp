/*
 * Paints the two lines of a recording or note row and reports how tall they are. The height and
 * paint functions read the same shared font record, so the height a row is given and the positions
 * painted in it come from the same numbers. Parts with a fixed width are measured first, and the
 * text that may be shortened gets the room that remains. Each paint call saves the painter and
 * restores it on every way out, so no font or pen carries over to the next row.
 */
#include "library/LibraryRowLabels.h"

#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "library/LibraryRowStyle.h"
#include "library/LibraryRowTexts.h"
#include "library/RecordingCapsule.h"
#include "recordings/RecordingTitles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Used by height() and paint() alike; the second line would leave the row's content if the two
// used different gaps.
constexpr qreal lineSpacing = 4;
constexpr qreal titleToTimeSpacing = 8;
constexpr qreal detailSpacing = 4;
constexpr qreal untitledDetailSpacing = 8;
constexpr qreal durationSpacing = 3;
constexpr qreal noteSymbolWidth = 20;
constexpr qreal noteSymbolToTextSpacing = 12;

// The fonts and line heights every row shares. Fonts do not change while the application
// runs, so they are matched and measured once instead of for every row drawn; kept for good,
// since a font must not outlive the application object.
struct RowFonts
{
    QFont title;
    QFont digits;
    QFont caption;
    // Members are initialised in the order they are declared, so the fonts must stay above the
    // metrics built from them, and the metrics above the heights.
    QFontMetricsF titleMetrics{title};
    QFontMetricsF digitsMetrics{digits};
    QFontMetricsF captionMetrics{caption};
    // The first line of a row: the title's and the time's baseline, shared.
    qreal firstAscent = std::max(titleMetrics.ascent(), digitsMetrics.ascent());
    // Ascent and descent take their maximum separately because both texts sit on one baseline.
    // With ascents of 12 and 10 and descents of 3 and 4 the line needs 12 + 4 = 16, more than
    // either font alone (15 and 14).
    qreal firstHeight = std::ceil(firstAscent + std::max(titleMetrics.descent(), digitsMetrics.descent()));
    // The second line of a recording, tall enough for a capsule, the naming mark and the
    // detail texts, so that titled and untitled rows are as tall.
    qreal recordingSecondHeight =
        std::ceil(std::max({RecordingCapsule(RecordingCapsule::Kind::mode(QStringLiteral("M")), false).size().height(),
                            RecordingNamingMark(false).size().height(), digitsMetrics.height(),
                            captionMetrics.height()}));
    qreal noteSecondHeight = std::ceil(captionMetrics.height());
};

QFont titleFontOfRows()
{
    return textStyleFont(TextStyle::subheadline, QFont::Medium);
}

const RowFonts &rowFonts()
{
    // Built at the first call, when a row is measured or painted, and not during static
    // initialisation, when no application object exists yet.
    static const auto *const fonts =
        new RowFonts{titleFontOfRows(), monospacedDigitsFont(TextStyle::caption), textStyleFont(TextStyle::caption)};
    return *fonts;
}

// One line of text in `font`, vertically centred in `line` from `x`, shortened at its end
// to `width`. Returns where it ends.
qreal drawCentredText(QPainter &painter, const QFont &font, const QFontMetricsF &metrics, const QColor &color,
                      qreal x, qreal width, const QRectF &line, const QString &text)
{
    // The unchanged `x` tells the caller that no room was used.
    if (width <= 0 || text.isEmpty())
        return x;
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    // Capped so that the end returned never lies beyond x + width, even if the shortened text
    // measures wider.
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
    const RowFonts &fonts = rowFonts();
    return fonts.firstHeight + lineSpacing + fonts.recordingSecondHeight;
}

void LibraryRecordingRowLabel::paint(QPainter &painter, const QRectF &content,
                                     const ViewEnvironment &environment) const
{
    const RowFonts &fonts = rowFonts();
    const QRectF second(content.left(), content.top() + fonts.firstHeight + lineSpacing, content.width(),
                        fonts.recordingSecondHeight);
    const qreal baseline = content.top() + fonts.firstAscent;
    const QColor titleColor = rowTitleColor(isSelected, environment);
    const QColor secondary = environment.color(rowSecondaryColor(isSelected));
    const bool naming = recording.titleStatus == RecordingTitleStatus::pending;

    painter.save();
    // Without a title both lines belong to the date and the summary, and the stamp, capsules,
    // keywords and duration are not drawn.
    if (!recordingTitle(recording)) {
        painter.setFont(fonts.title);
        painter.setPen(titleColor);
        painter.drawText(QPointF(content.left(), baseline),
                         fonts.titleMetrics.elidedText(texts.title, Qt::ElideRight, content.width()));
        const RecordingNamingMark mark(isSelected);
        // The mark and its gap come off the summary's width before it is shortened. With 300 of
        // content and a mark 60 wide the summary ends at 232 at the latest, and the mark fills 240
        // to 300.
        const qreal markWidth = naming ? mark.size().width() + untitledDetailSpacing : 0;
        const qreal end = drawCentredText(painter, fonts.digits, fonts.digitsMetrics, secondary, content.left(),
                                          content.width() - markWidth, second, texts.summary);
        if (naming) {
            // With no summary `end` is still the left edge, where a gap would only indent the
            // mark.
            const qreal x = texts.summary.isEmpty() ? end : end + untitledDetailSpacing;
            mark.paint(painter, QPointF(x, second.top() + (second.height() - mark.size().height()) / 2), environment);
        }
        painter.restore();
        return;
    }

    // The time stamp keeps its width; the title takes what is left.
    const qreal stampWidth = fonts.digitsMetrics.horizontalAdvance(texts.stamp);
    painter.setFont(fonts.digits);
    painter.setPen(secondary);
    painter.drawText(QPointF(content.right() - stampWidth, baseline), texts.stamp);
    painter.setFont(fonts.title);
    painter.setPen(titleColor);
    // A row narrower than the stamp and its gap gives the title a width of 0, not a negative one.
    const qreal titleWidth = std::max<qreal>(content.width() - stampWidth - titleToTimeSpacing, 0);
    painter.drawText(QPointF(content.left(), baseline),
                     fonts.titleMetrics.elidedText(texts.title, Qt::ElideRight, titleWidth));

    // Second line: the fixed parts keep their ideal widths; the keywords and place take the
    // rest, shortened first.
    std::vector<RecordingCapsule> capsules;
    // A missing and an empty category are treated alike: no capsule. The mode capsule is there for
    // each titled recording.
    if (recording.category && !recording.category->isEmpty())
        capsules.emplace_back(RecordingCapsule::Kind::category(*recording.category), isSelected);
    capsules.emplace_back(RecordingCapsule::Kind::mode(texts.mode), isSelected);
    const QString &keywords = texts.keywords;
    const RecordingNamingMark mark(isSelected);
    // The clock is a square slightly smaller than the digits' line: a height of 15 gives 12.75,
    // rounded up to 13.
    const qreal clockSide = std::ceil(fonts.digitsMetrics.height() * 0.85);
    const qreal durationWidth = clockSide + durationSpacing + fonts.digitsMetrics.horizontalAdvance(texts.duration);

    // Sums all but the keywords. Each capsule and the mark bring the gap that follows them, just
    // as `x` advances below; the two must change together.
    qreal fixed = durationWidth;
    for (const RecordingCapsule &capsule : capsules)
        fixed += capsule.size().width() + detailSpacing;
    if (naming)
        fixed += mark.size().width() + detailSpacing;
    // With 300 of content, a duration of 45 and capsules of 50 and 40, `fixed` is 45 + 54 + 44 =
    // 143 and the keywords get 300 - 143 - 4 = 153. They start at 98, end by 251, and after the
    // gap of 4 meet the duration at 255.
    const qreal keywordsWidth = keywords.isEmpty() ? 0 : content.width() - fixed - detailSpacing;

    qreal x = content.left();
    for (const RecordingCapsule &capsule : capsules) {
        const QSizeF size = capsule.size();
        capsule.paint(painter, QPointF(x, second.top() + (second.height() - size.height()) / 2), environment);
        x += size.width() + detailSpacing;
    }
    // With no room or no keywords `x` stays just past the last capsule's gap, so the mark follows
    // without a double gap.
    if (keywordsWidth > 0)
        x = drawCentredText(painter, fonts.caption, fonts.captionMetrics, secondary, x, keywordsWidth, second,
                            keywords) +
            detailSpacing;
    if (naming)
        mark.paint(painter, QPointF(x, second.top() + (second.height() - mark.size().height()) / 2), environment);

    // The duration is placed from the right edge, so it lines up from row to row however long the
    // keywords are.
    const qreal durationLeft = content.right() - durationWidth;
    const QRectF clock(durationLeft, second.top() + (second.height() - clockSide) / 2, clockSide, clockSide);
    SymbolIcon::paint(painter, clock, u"clock", secondary);
    // The room left is just the text's own advance; one unit more keeps rounding from shortening a
    // duration that fits.
    drawCentredText(painter, fonts.digits, fonts.digitsMetrics, secondary, durationLeft + clockSide + durationSpacing,
                    content.right() - (durationLeft + clockSide + durationSpacing) + 1, second, texts.duration);
    painter.restore();
}

qreal LibraryNoteRowLabel::height()
{
    const RowFonts &fonts = rowFonts();
    return fonts.firstHeight + lineSpacing + fonts.noteSecondHeight;
}

void LibraryNoteRowLabel::paint(QPainter &painter, const QRectF &content, const ViewEnvironment &environment) const
{
    const RowFonts &fonts = rowFonts();
    const QColor secondary = environment.color(rowSecondaryColor(isSelected));
    const qreal side = std::ceil(fonts.titleMetrics.height());
    painter.save();
    // Centred in its column and over both lines together: a side of 16 starts 2 in from the left.
    // A side above 20 would extend equally past both edges of the column.
    const QRectF symbol(content.left() + (noteSymbolWidth - side) / 2, content.center().y() - side / 2, side, side);
    SymbolIcon::paint(painter, symbol, noteRowSystemImage(note), secondary);

    const qreal left = content.left() + noteSymbolWidth + noteSymbolToTextSpacing;
    // Text starts 20 + 12 = 32 from the content's left edge; a narrower row leaves 0, for which
    // the second line draws nothing.
    const qreal width = std::max<qreal>(content.right() - left, 0);
    painter.setFont(fonts.title);
    painter.setPen(rowTitleColor(isSelected, environment));
    painter.drawText(QPointF(left, content.top() + fonts.firstAscent),
                     fonts.titleMetrics.elidedText(texts.title, Qt::ElideRight, width));
    const QRectF second(left, content.top() + fonts.firstHeight + lineSpacing, width, fonts.noteSecondHeight);
    drawCentredText(painter, fonts.caption, fonts.captionMetrics, secondary, left, width, second, texts.summary);
    painter.restore();
}
