/*
 * Keeps a parsed copy of the text in step with its edits. The constructor parses every block, each
 * contentsChange replaces the entries of the blocks it touched, and document() joins the entries
 * into blocks. The index in blockLines_ is the block number, so the entry count must equal the
 * block count after each change; when an edit's numbers do not fit, everything is parsed again.
 */
#include "notes/RichTextReadBack.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <iterator>

RichTextReadBack::RichTextReadBack(QTextDocument *text, QObject *parent)
    : QObject(parent)
    , text_(text)
{
    // A document tells which range changed only once it has a layout.
    text->documentLayout();
    connect(text, &QTextDocument::contentsChange, this, &RichTextReadBack::textChanged);
    rebuild();
}

void RichTextReadBack::rebuild()
{
    blockLines_.clear();
    if (!text_)
        return;
    blockLines_.reserve(std::size_t(text_->blockCount()));
    for (QTextBlock block = text_->begin(); block.isValid(); block = block.next())
        blockLines_.push_back(RichTextAttributeMapping::parseBlock(block, !block.next().isValid()));
}

void RichTextReadBack::textChanged(int position, int removed, int added)
{
    Q_UNUSED(removed)
    if (!text_)
        return;
    const qsizetype blockCount = text_->blockCount();
    const qsizetype delta = blockCount - qsizetype(blockLines_.size());
    const QTextBlock first = text_->findBlock(position);
    // The reported range can reach past the last character, where findBlock gives an invalid
    // block.
    const int lastPosition = std::min(position + added, text_->characterCount() - 1);
    const QTextBlock last = text_->findBlock(std::max(lastPosition, position));
    if (blockLines_.empty() || !first.isValid() || !last.isValid()) {
        rebuild();
        return;
    }
    const qsizetype firstNumber = first.blockNumber();
    const qsizetype newSpan = qsizetype(last.blockNumber()) - firstNumber + 1;
    // The size of blockLines_ is still the block count before the edit, which gives the number of
    // entries to replace. Return pressed in block 2 of 5 makes delta 1 and newSpan 2, so one entry
    // gives way to two; joining two blocks makes delta -1 and newSpan 1, so two give way to one.
    const qsizetype oldSpan = newSpan - delta;
    if (newSpan < 1 || oldSpan < 1 || firstNumber + oldSpan > qsizetype(blockLines_.size())) {
        rebuild();
        return;
    }
    std::vector<std::vector<RenderedLine>> parsed;
    parsed.reserve(std::size_t(newSpan));
    for (QTextBlock block = first;; block = block.next()) {
        parsed.push_back(RichTextAttributeMapping::parseBlock(block, !block.next().isValid()));
        if (block == last)
            break;
    }
    const auto from = blockLines_.begin() + firstNumber;
    blockLines_.erase(from, from + oldSpan);
    blockLines_.insert(blockLines_.begin() + firstNumber, std::make_move_iterator(parsed.begin()),
                       std::make_move_iterator(parsed.end()));
    reparseLastBlock();
}

// Whether a block is the last one decides about a line after a trailing terminator.
void RichTextReadBack::reparseLastBlock()
{
    const QTextBlock lastBlock = text_->lastBlock();
    if (lastBlock.isValid() && !blockLines_.empty())
        blockLines_.back() = RichTextAttributeMapping::parseBlock(lastBlock, true);
}

RichTextDocument RichTextReadBack::document() const
{
    std::size_t count = 0;
    for (const auto &lines : blockLines_)
        count += lines.size();
    std::vector<RenderedLine> lines;
    lines.reserve(count);
    // The lines are copied because documentFromLines consumes its argument, while the kept ones
    // are needed after the next edit.
    for (const auto &blockLines : blockLines_)
        lines.insert(lines.end(), blockLines.begin(), blockLines.end());
    return RichTextAttributeMapping::documentFromLines(std::move(lines));
}
