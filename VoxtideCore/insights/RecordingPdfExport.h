#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// The PDF of an export: the HTML document imported as rich text and poured onto A4 pages
// (595 × 842 points) with a text area inset by 48 points on every side, no headers, footers
// or page numbers, and no document information.
namespace RecordingPdfExport {

inline constexpr double pageWidth = 595;
inline constexpr double pageHeight = 842;
inline constexpr double pageInset = 48;

// Renders `html`. Runs on any thread while the application object lives, so that a long
// lecture's layout never holds up the window. Throws RecordingExportError when the PDF
// cannot be written or the text does not fit on its pages.
[[nodiscard]] QByteArray pdfData(const QString &html);

// The page loop: pages are written from the first on, each placing `placedOn(page)` of the
// text's `length` characters, until the whole text is placed. A page that places nothing
// (a page of a large gap, say) does not end the document: the loop goes on to the layout's
// next page, and a text still not placed in full after `pageCount` pages fails with
// RecordingExportError rather than give a PDF that silently lacks its end. The first page
// is always written, so a text that lays out to nothing gives one blank page. Returns the
// number of pages written.
int writePages(qsizetype length, int pageCount, const std::function<qsizetype(int page)> &placedOn,
               const std::function<void(int page)> &writePage);

} // namespace RecordingPdfExport
