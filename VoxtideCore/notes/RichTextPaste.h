#pragma once

#include "model/RichTextDocument.h"

#include <QString>

#include <vector>

// What pasted or dropped text keeps inside a note: the text with its bold, italic and code
// marks and the links whose scheme NoteLinkPolicy allows. Colours, sizes, fonts, images and
// table structure are dropped (a table's cell texts stay, one line each). Each result entry
// is one line of runs; the editor gives every line the attributes of the line the text
// lands in. Main thread only.
namespace RichTextPaste {

using PastedLine = std::vector<RichInline>;

[[nodiscard]] std::vector<PastedLine> linesFromHtml(const QString &html);
[[nodiscard]] std::vector<PastedLine> linesFromPlainText(const QString &text);

} // namespace RichTextPaste
