/*
 * Changes whole blocks of a note and leaves the document passed in as it was. A command renders
 * the document into a throwaway QTextDocument, reads block ids off the characters the selection
 * covers, and rewrites the blocks with those ids in a copy of the block tree. The ids are the only
 * bridge between text positions and the tree, so both must come from the same document.
 */
#include "notes/RichTextDocumentFormatting.h"

#include "notes/RichTextAttributeMapping.h"

#include <QSet>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace RichTextDocumentFormatting {

namespace {

using BlockType = RichBlock::BlockType;

void transformBlocks(std::vector<RichBlock> &blocks, const QSet<QString> &ids,
                     const std::function<RichBlock(const RichBlock &)> &transform)
{
    for (RichBlock &block : blocks) {
        if (ids.contains(block.id))
            block = transform(block);
        // The walk continues into the block as the transform left it. An item convertBlock has
        // just made is visited too, but "p1-item" stays as it is unless that id was selected as
        // well.
        transformBlocks(block.items, ids, transform);
    }
}

void collectInlines(const std::vector<RichBlock> &blocks, const QSet<QString> &ids, std::vector<RichInline> &inlines)
{
    for (const RichBlock &block : blocks) {
        if (ids.contains(block.id))
            inlines.insert(inlines.end(), block.children.begin(), block.children.end());
        collectInlines(block.items, ids, inlines);
    }
}

// The ids of the line blocks the selection touches in a fresh rendering.
QSet<QString> freshlySelectedBlockIds(const RichTextDocument &document, const RichTextSelection &selection)
{
    QTextDocument rendering;
    RichTextAttributeMapping::render(document.blocks, rendering);
    return selectedBlockIds(rendering, selection);
}

RichTextDocument applied(const RichTextDocument &document, const RichTextSelection &selection,
                         const std::function<RichBlock(const RichBlock &)> &transform)
{
    const QSet<QString> ids = freshlySelectedBlockIds(document, selection);
    if (ids.isEmpty())
        return document;
    RichTextDocument result = document;
    transformBlocks(result.blocks, ids, transform);
    return result;
}

bool hasMark(const RichInline &run, RichMark mark)
{
    return run.marks && std::find(run.marks->begin(), run.marks->end(), mark) != run.marks->end();
}

} // namespace

QSet<QString> selectedBlockIds(const QTextDocument &rendering, const RichTextSelection &selection)
{
    const qint64 length = rendering.characterCount() - 1; // without the final paragraph end
    QSet<QString> ids;
    // An empty text has only its final paragraph end, so no block is picked. The clamp below
    // relies on this, as its upper bound would otherwise be -1.
    if (length <= 0)
        return ids;
    // The range holds at least one existing character, so a caret picks something too. With a text
    // length of 11, a caret at 11 gives [10, 11), and location 8 with length 20 gives [8, 11).
    const qint64 start = std::clamp<qint64>(selection.location, 0, length - 1);
    const qint64 end = start + std::max<qint64>(std::min(std::max<qint64>(selection.length, 0), length - start), 1);
    const int idProperty = RichTextAttributeMapping::propertyOf(RichTextAttributeMapping::Attribute::blockId);
    for (QTextBlock block = rendering.findBlock(int(start)); block.isValid() && block.position() < end;
         block = block.next()) {
        // The characters of the block, and its paragraph end (a line break of the text).
        const qint64 blockEnd = block.position() + block.length();
        if (blockEnd <= start)
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Ids come from the fragments, not the block, because one QTextBlock can hold several
            // lines split by U+2028 whose ids may differ.
            if (fragment.position() < end && fragment.position() + fragment.length() > start) {
                const QString id = fragment.charFormat().stringProperty(idProperty);
                if (!id.isEmpty())
                    ids.insert(id);
            }
        }
        // The line break after the block's text lies at position + length - 1.
        const qint64 lineBreak = blockEnd - 1;
        // An empty line has no fragments, so its id is found only here. For the lines "ab", "" and
        // "cd", a caret at 3 gives [3, 4), and the empty line's break lies at 3.
        if (lineBreak >= start && lineBreak < end && block.next().isValid()) {
            const QString id = block.charFormat().stringProperty(idProperty);
            if (!id.isEmpty())
                ids.insert(id);
        }
    }
    return ids;
}

bool allCarryMark(RichMark mark, const RichTextDocument &document, const QSet<QString> &blockIds)
{
    std::vector<RichInline> inlines;
    collectInlines(document.blocks, blockIds, inlines);
    // all_of is true for no runs at all, so the empty check keeps a selection without runs from
    // counting as marked.
    return !inlines.empty()
           && std::all_of(inlines.begin(), inlines.end(), [&](const RichInline &run) { return hasMark(run, mark); });
}

RichTextDocument toggleMark(RichMark mark, const RichTextDocument &document, const RichTextSelection &selection)
{
    const QSet<QString> ids = freshlySelectedBlockIds(document, selection);
    if (ids.isEmpty())
        return document;
    std::vector<RichInline> inlines;
    collectInlines(document.blocks, ids, inlines);
    // Decided over the whole selection before anything changes, so a mixed one ends up uniform:
    // with one bold and one plain run, the first call makes both bold and the next takes bold from
    // both.
    const bool allHave = std::all_of(inlines.begin(), inlines.end(), [&](const RichInline &run) { return hasMark(run, mark); });
    RichTextDocument result = document;
    transformBlocks(result.blocks, ids, [&](const RichBlock &block) {
        if (block.type == BlockType::code)
            return block;
        RichBlock changed = block;
        for (RichInline &run : changed.children) {
            std::vector<RichMark> marks = run.marks.value_or(std::vector<RichMark>{});
            if (allHave)
                marks.erase(std::remove(marks.begin(), marks.end(), mark), marks.end());
            else if (std::find(marks.begin(), marks.end(), mark) == marks.end())
                marks.push_back(mark);
            // An unmarked run stores no marks instead of an empty list, since the two compare as
            // different.
            run.marks = marks.empty() ? std::nullopt : std::optional(std::move(marks));
        }
        return changed;
    });
    return result;
}

RichBlock convertBlock(const RichBlock &block, RichBlock::BlockType type, qint64 level)
{
    RichBlock result = block;
    switch (type) {
    case BlockType::heading:
        result.type = BlockType::heading;
        result.level = std::clamp<qint64>(level, 1, 3);
        return result;
    case BlockType::bulletList:
    case BlockType::orderedList:
        if (block.type == type) {
            RichBlock paragraph;
            paragraph.id = block.id;
            paragraph.type = BlockType::paragraph;
            for (const RichBlock &item : block.items)
                paragraph.children.insert(paragraph.children.end(), item.children.begin(), item.children.end());
            return paragraph;
        } else {
            // The block's id goes to the new list and its runs to a single item with a derived id:
            // paragraph "p1" becomes list "p1" holding "p1-item".
            RichBlock item;
            item.id = block.id + QStringLiteral("-item");
            item.type = BlockType::paragraph;
            item.children = block.children;
            RichBlock list;
            list.id = block.id;
            list.type = type;
            list.children = {RichInline::textRun(QString())};
            list.items = {item};
            return list;
        }
    case BlockType::checklist: {
        RichBlock converted;
        converted.id = block.id;
        converted.children = block.children;
        if (block.type == BlockType::checklist) {
            converted.type = BlockType::paragraph;
        } else {
            converted.type = BlockType::checklist;
            converted.checked = false;
        }
        return converted;
    }
    case BlockType::quote:
        result.type = BlockType::quote;
        return result;
    case BlockType::code: {
        // Code keeps its content in text, not in runs: a bold "a" followed by a plain "b" becomes
        // "ab", without marks or links.
        QString text;
        for (const RichInline &run : block.children)
            text += run.text;
        result.type = BlockType::code;
        result.text = text;
        result.children.clear();
        return result;
    }
    case BlockType::paragraph:
        result.type = BlockType::paragraph;
        result.level.reset();
        result.text.reset();
        return result;
    }
    return result;
}

RichTextDocument setBlockType(RichBlock::BlockType type, qint64 level, const RichTextDocument &document,
                              const RichTextSelection &selection)
{
    return applied(document, selection, [&](const RichBlock &block) { return convertBlock(block, type, level); });
}

RichTextDocument toggleChecklist(const RichTextDocument &document, const RichTextSelection &selection)
{
    return applied(document, selection, [](const RichBlock &block) {
        RichBlock result = block;
        // Unlike convertBlock, this does not go back to a paragraph: a paragraph becomes
        // unchecked, a second call checks it, a third unchecks it. A missing checked value counts
        // as unchecked.
        const bool wasChecklist = block.type == BlockType::checklist;
        result.type = BlockType::checklist;
        result.checked = wasChecklist ? !block.checked.value_or(false) : false;
        return result;
    });
}

} // namespace RichTextDocumentFormatting
