#include "insights/RecordingPdfExport.h"

#include "insights/RecordingExport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace RecordingPdfExport {

int writePages(qsizetype length, int pageCount, const std::function<qsizetype(int page)> &placedOn,
               const std::function<void(int page)> &writePage)
{
    qsizetype position = 0;
    int page = 0;
    do {
        writePage(page);
        position += placedOn(page);
        ++page;
    } while (position < length && page < pageCount);
    if (position < length)
        throw RecordingExportError("The PDF could not hold the whole recording.");
    return page;
}

namespace {

// How many characters each page of the laid-out document holds: a line belongs to the page
// its top lies on, and a block's separator to the page of its last line.
std::vector<qsizetype> charactersPerPage(QTextDocument &document, double pageHeightInLayout, qsizetype *length)
{
    std::vector<qsizetype> pages(std::size_t(std::max(document.pageCount(), 1)), 0);
    const auto pageAt = [&](double y) {
        return std::size_t(std::clamp<qsizetype>(qsizetype(std::floor(y / pageHeightInLayout)), 0,
                                                 qsizetype(pages.size()) - 1));
    };
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    *length = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        const double top = layout->blockBoundingRect(block).top();
        std::size_t lastPage = pageAt(top);
        qsizetype laidOut = 0;
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            lastPage = pageAt(top + line.y());
            pages[lastPage] += line.textLength();
            laidOut += line.textLength();
        }
        // The separator, and whatever no line holds, count on the page of the block's end.
        pages[lastPage] += block.length() - laidOut;
        *length += block.length();
    }
    return pages;
}

// One page of the laid-out document: its lines, each where the layout put it. Qt's own drawing
// of a block also draws the line just above the area it is asked for (hidden by the clip,
// though not from the page's text), so a block that the page break split would have its last
// line on the page before read twice by a search, a copy or a screen reader: the lines of such
// a block that lie on this page are drawn here one by one, and the layout draws the blocks
// below it. A line belongs to the page its top lies on, as charactersPerPage() counts it.
void drawPage(QPainter &painter, QTextDocument &document, const QRectF &page)
{
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    // A hair inside the page's edges: the layout starts a line that would cross a page's end
    // right at the next page's top, where this rectangle ends, and draws a line touching it.
    constexpr double edge = 0.01;
    double below = page.top() + edge;
    const QTextBlock carried = document.findBlock(layout->hitTest(QPointF(0, page.top()), Qt::FuzzyHit));
    if (carried.isValid()) {
        const QRectF bounds = layout->blockBoundingRect(carried);
        const QTextLayout *lines = carried.layout();
        if (bounds.top() < page.top() && lines) {
            const QPointF origin = lines->position();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const double top = origin.y() + line.y();
                if (top >= page.top() && top < page.bottom())
                    line.draw(&painter, origin);
            }
            below = std::max(below, bounds.bottom() + edge);
        }
    }
    if (below >= page.bottom() - edge)
        return;
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, painter.pen().color());
    context.clip = QRectF(page.left(), below, page.width(), page.bottom() - edge - below);
    painter.save();
    painter.setClipRect(page);
    layout->draw(&painter, context);
    painter.restore();
}

} // namespace

QByteArray pdfData(const QString &html)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QString());
    writer.setTitle(QString());
    // One device unit per point, so that the page and the text area are the numbers above.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Point, QString(),
                                               QPageSize::ExactMatch),
                                     QPageLayout::Portrait,
                                     QMarginsF(pageInset, pageInset, pageInset, pageInset), QPageLayout::Point));
    const QSizeF area(pageWidth - 2 * pageInset, pageHeight - 2 * pageInset);

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(0);
    document.setPageSize(area);
    document.setHtml(html);

    QPainter painter;
    if (!painter.begin(&writer))
        throw RecordingExportError("The PDF could not be written.");
    qsizetype length = 0;
    const std::vector<qsizetype> placed = charactersPerPage(document, area.height(), &length);
    writePages(
        length, int(placed.size()), [&](int page) { return placed[std::size_t(page)]; },
        [&](int page) {
            if (page > 0 && !writer.newPage())
                throw RecordingExportError("The PDF could not be written.");
            painter.save();
            painter.translate(0, -page * area.height());
            drawPage(painter, document, QRectF(0, page * area.height(), area.width(), area.height()));
            painter.restore();
        });
    if (!painter.end())
        throw RecordingExportError("The PDF could not be written.");
    return buffer.data();
}

} // namespace RecordingPdfExport
