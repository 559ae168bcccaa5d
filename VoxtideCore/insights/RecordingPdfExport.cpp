#include "insights/RecordingPdfExport.h"

#include "insights/RecordingExport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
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
            const QRectF clip(0, page * area.height(), area.width(), area.height());
            painter.translate(0, -clip.top());
            document.drawContents(&painter, clip);
            painter.restore();
        });
    if (!painter.end())
        throw RecordingExportError("The PDF could not be written.");
    return buffer.data();
}

} // namespace RecordingPdfExport
