/*
 * Turns insight results, live outlines and caption pairs into Markdown text. The summary, outline
 * and transcript follow one pattern: a heading comes first, optional parts are added only when
 * they have content, and the blocks are joined with an empty line between them. List items are
 * joined with a single line break instead, so a list stays one block. Times go through
 * timestampBracketLabel, except a paragraph's range, which brings its own label. Nothing is kept
 * between calls.
 */
#include "insights/InsightMarkdown.h"

#include "insights/RecordingMindMap.h"
#include "recordings/RecordingTimestampLinks.h"

#include <QStringList>

namespace {

const QString markdownBlockSeparator = QStringLiteral("\n\n");
const QString markdownSpacedDash = QStringLiteral(" \u2014 ");

// Level 2 gives "##"; zero or a negative level gives an empty prefix, as a negative count is
// raised to zero first.
QString markdownHeadingPrefix(int level)
{
    return QString(qMax(level, 0), u'#');
}

} // namespace

QString referenceStamps(const QList<RecordingInsightReference> &references)
{
    QStringList stamps;
    stamps.reserve(references.size());
    for (const RecordingInsightReference &reference : references)
        stamps.append(timestampBracketLabel(reference.startMs));
    return stamps.join(u' ');
}

// With headingLevel 2 the title starts with "##", and the overview and sections with "###". Empty
// parts are skipped rather than appended, because an empty block would still bring its separator
// and leave extra blank lines.
QString summaryMarkdown(const RecordingInsightResult &result, int headingLevel)
{
    const QString heading = markdownHeadingPrefix(headingLevel);
    const QString subheading = markdownHeadingPrefix(headingLevel + 1);
    QStringList blocks{heading + u' ' + result.title};
    if (!result.subtitle.isEmpty())
        blocks.append(result.subtitle);
    if (!result.overview.isEmpty()) {
        blocks.append(subheading + QStringLiteral(" Overview"));
        blocks.append(result.overview);
    }
    if (!result.topics.isEmpty())
        blocks.append(QStringLiteral("Topics: ") + result.topics.join(QStringLiteral(" \u00B7 ")));
    for (qsizetype i = 0; i < result.sections.size(); ++i) {
        const RecordingInsightSection &section = result.sections[i];
        // Numbers come from the position in the list, starting at 1, and not from the section
        // itself.
        blocks.append(subheading + u' ' + QString::number(i + 1) + QStringLiteral(". ") + section.heading);
        if (!section.body.isEmpty())
            blocks.append(section.body);
        if (!section.references.isEmpty())
            blocks.append(referenceStamps(section.references));
    }
    return blocks.join(markdownBlockSeparator);
}

QString mindMapMarkdown(const RecordingInsightResult &result, int headingLevel)
{
    const QString heading = markdownHeadingPrefix(headingLevel) + QStringLiteral(" Mind map");
    const RecordingMindMap map(result.mindMap.nodes);
    // Without a root there are no rows to list, so the heading is returned with no separator
    // trailing after it.
    if (!map.root())
        return heading;
    QStringList lines;
    for (const RecordingMindMap::Row &row : map.rows({})) {
        // Two spaces per depth put a child's dash under its parent's text, which Markdown reads as
        // nesting: a node at depth 2 starts with four spaces and then "- ".
        QString line = QString(2 * row.depth, u' ') + QStringLiteral("- ") + row.node.label;
        if (!row.node.detail.isEmpty())
            line += markdownSpacedDash + row.node.detail;
        if (!row.node.references.isEmpty())
            line += u' ' + referenceStamps(row.node.references);
        lines.append(line);
    }
    return heading + markdownBlockSeparator + lines.join(u'\n');
}

QString markdownHeading(const LiveOutlineParagraph &paragraph, int number)
{
    // Collecting pieces and joining them keeps the spacing single when the heading is absent: "3.
    // [range]" and not two spaces in between.
    QStringList pieces{QString::number(number) + u'.'};
    if (paragraph.heading)
        pieces.append(*paragraph.heading);
    pieces.append(u'[' + paragraph.timeRangeLabel() + u']');
    return pieces.join(u' ');
}

QString markdownLine(const LiveOutlinePoint &point, LiveOutlineTagMeaning meaning, LiveOutlineWording wording)
{
    QStringList pieces;
    // A point whose level has no chip starts directly with its stamp.
    if (const std::optional<QString> chip = chipLabel(point.level, meaning, wording))
        pieces.append(*chip);
    pieces.append(timestampBracketLabel(point.startMs));
    pieces.append(point.text);
    return pieces.join(u' ');
}

QString outlineMarkdown(const LiveOutline &outline, LiveOutlineWording wording)
{
    QStringList blocks{QStringLiteral("## AI outline")};
    const std::vector<LiveOutlineParagraph> paragraphs = outline.paragraphs();
    for (std::size_t k = 0; k < paragraphs.size(); ++k) {
        const LiveOutlineParagraph &paragraph = paragraphs[k];
        // The number counts every paragraph from 1, including those without a heading or points.
        blocks.append(QStringLiteral("### ") + markdownHeading(paragraph, int(k + 1)));
        if (!paragraph.unflagged.empty())
            blocks.append(wording.joinedText(paragraph.unflagged));
        // The flagged points form one block after the prose, so the list is set apart from it by
        // an empty line but has none between its items.
        if (!paragraph.flagged.empty()) {
            QStringList lines;
            for (const LiveOutlinePoint &point : paragraph.flagged)
                lines.append(QStringLiteral("- ") + markdownLine(point, outline.tagMeaning(), wording));
            blocks.append(lines.join(u'\n'));
        }
    }
    if (!outline.terms().empty()) {
        blocks.append(QStringLiteral("### Terms"));
        QStringList lines;
        for (const LiveOutlineTerm &term : outline.terms()) {
            QString line = QStringLiteral("- ") + wording.termLabel(term);
            if (!term.definition.isEmpty())
                line += markdownSpacedDash + term.definition;
            lines.append(line);
        }
        blocks.append(lines.join(u'\n'));
    }
    return blocks.join(markdownBlockSeparator);
}

QString transcriptMarkdown(std::span<const CaptionTimelinePair> pairs, LanguageCode language)
{
    const QString heading = QStringLiteral("## Transcript \u00B7 ") + nativeName(language);
    if (pairs.empty())
        return heading + markdownBlockSeparator + QStringLiteral("No captions.");
    QStringList lines;
    lines.reserve(qsizetype(pairs.size()));
    for (const CaptionTimelinePair &pair : pairs) {
        // The stamp is written even when both texts are missing or empty, so each pair keeps its
        // own list item.
        QString line = QStringLiteral("- ") + timestampBracketLabel(pair.startMs);
        QStringList texts;
        if (pair.source && !pair.source->text.isEmpty())
            texts.append(pair.source->text);
        if (pair.translation && !pair.translation->text.isEmpty())
            texts.append(pair.translation->text);
        // The two spaces after the line break keep the second text inside the same item: "Hola"
        // with "Hello" gives "- [00:05] Hola", then "  Hello" below. A translation without a
        // source takes the first line, beside the stamp.
        if (!texts.isEmpty())
            line += u' ' + texts.join(QStringLiteral("\n  "));
        lines.append(line);
    }
    return heading + markdownBlockSeparator + lines.join(u'\n');
}
