#pragma once

#include "model/RichTextDocument.h"
#include "notes/RichTextSelection.h"

#include <QSet>
#include <QString>

class QTextDocument;

// The note formatting commands: pure functions from a document and a selection to a new
// document. They work on whole blocks: the selection picks the lines it touches in a fresh
// rendering of the document (a caret picks its line, a caret at the very end the last
// line), never a run inside a line. Schema and version are kept.
namespace RichTextDocumentFormatting {

// Adds the mark to every inline of the selected blocks, or removes it from all of them
// when all already have it. Code blocks stay as they are.
[[nodiscard]] RichTextDocument toggleMark(RichMark mark, const RichTextDocument &document,
                                          const RichTextSelection &selection);

// Converts every selected block with convertBlock.
[[nodiscard]] RichTextDocument setBlockType(RichBlock::BlockType type, qint64 level, const RichTextDocument &document,
                                            const RichTextSelection &selection);

// Makes every selected block a checklist, flipping `checked` of one that already is.
[[nodiscard]] RichTextDocument toggleChecklist(const RichTextDocument &document, const RichTextSelection &selection);

// The ids of the line blocks the selection picks in `rendering`, a rendering of the
// document (the first step of every command, which renders the document afresh).
[[nodiscard]] QSet<QString> selectedBlockIds(const QTextDocument &rendering, const RichTextSelection &selection);

// Whether the blocks with these ids hold text and every inline of theirs carries the mark:
// toggleMark would then take it away. Blocks without inlines (code) count for nothing.
[[nodiscard]] bool allCarryMark(RichMark mark, const RichTextDocument &document, const QSet<QString> &blockIds);

// One block converted to a type (a list type or checklist toggles back to a paragraph).
[[nodiscard]] RichBlock convertBlock(const RichBlock &block, RichBlock::BlockType type, qint64 level);

} // namespace RichTextDocumentFormatting
