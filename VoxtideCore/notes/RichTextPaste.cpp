#include "notes/RichTextPaste.h"

#include "notes/NoteLinkPolicy.h"
#include "notes/RichTextAttributeMapping.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QVariant>

namespace RichTextPaste {

namespace {

// Appends a run, joining it to the previous one when both carry the same marks and link.
void appendPastedRun(PastedLine &line, RichInline run)
{
    if (run.text.isEmpty())
        return;
    if (!line.empty()) {
        RichInline &last = line.back();
        if (last.type == run.type && last.marks == run.marks && last.href == run.href) {
            last.text += run.text;
            return;
        }
    }
    line.push_back(std::move(run));
}

// Pasted HTML is parsed without ever reading what it refers to: an image or style sheet of
// the clipboard's HTML must not make the app open a file.
class PastedHtmlDocument final : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

QString withoutObjects(QString text)
{
    // Images and other embedded objects stand as U+FFFC in the text.
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::Nbsp, u' ');
    return text;
}

} // namespace

std::vector<PastedLine> linesFromHtml(const QString &html)
{
    PastedHtmlDocument pasted;
    pasted.setHtml(html);
    std::vector<PastedLine> lines;
    for (QTextBlock block = pasted.begin(); block.isValid(); block = block.next()) {
        PastedLine line;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString text = withoutObjects(fragment.text());
            if (text.isEmpty())
                continue;
            // A line separator inside a block (a <br>) ends a line.
            const QStringList pieces = text.split(QChar::LineSeparator);
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0) {
                    lines.push_back(std::move(line));
                    line = {};
                }
                if (format.isAnchor() && NoteLinkPolicy::isAllowed(format.anchorHref())) {
                    appendPastedRun(line, RichInline::link(pieces[i], format.anchorHref()));
                } else {
                    std::vector<RichMark> marks = RichTextAttributeMapping::marksOf(format);
                    appendPastedRun(line, RichInline::textRun(pieces[i], marks.empty() ? std::nullopt
                                                                                       : std::optional(std::move(marks))));
                }
            }
        }
        lines.push_back(std::move(line));
    }
    if (lines.empty())
        lines.emplace_back();
    return lines;
}

std::vector<PastedLine> linesFromPlainText(const QString &text)
{
    std::vector<PastedLine> lines;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    normalized.replace(QChar::ParagraphSeparator, u'\n');
    for (const QString &piece : normalized.split(u'\n')) {
        PastedLine line;
        appendPastedRun(line, RichInline::textRun(piece));
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace RichTextPaste
