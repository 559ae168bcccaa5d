/*
 * Checks that a read-back kept up to date through a text document's changes equals a full
 * conversion of the same text. RichTextReadBack is attached before the edits and has to follow
 * them, while RichTextAttributeMapping::document converts from scratch as the reference. Ids made
 * while reading can differ between the two, so both results pass through withFreshIdsReplaced
 * before they are compared.
 */
#include "notes/RichTextAttributeMapping.h"
#include "notes/RichTextReadBack.h"
#include "notes/RichNoteTestDocuments.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <random>

using namespace RichNoteTestDocuments;

namespace {

// One random edit of the kinds typing, Return, Shift+Return, deletion, paste and the
// formatting of a selection make.
void randomReadBackEdit(QTextDocument &text, std::mt19937 &random)
{
    // characterCount includes the final paragraph separator, so one less is the last valid cursor
    // position, and 0 for an empty text.
    const int length = text.characterCount() - 1;
    std::uniform_int_distribution<int> positionOf(0, std::max(length, 0));
    QTextCursor cursor(&text);
    const int position = positionOf(random);
    cursor.setPosition(position);
    switch (std::uniform_int_distribution<int>(0, 7)(random)) {
    case 0:
    case 1:
        cursor.insertText(QStringLiteral("w"));
        break;
    case 2:
        cursor.insertText(QStringLiteral("\n"));
        break;
    case 3:
        // U+2028 breaks the line inside the paragraph, whereas the "\n" above starts a new block.
        cursor.insertText(QStringLiteral("\u2028"));
        break;
    case 4: {
        // The end is held to the text: with length 100 and position 90, a draw of 40 still stops
        // at 100.
        const int end = std::min(length, position + std::uniform_int_distribution<int>(1, 40)(random));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        break;
    }
    case 5: {
        const int end = std::min(length, position + std::uniform_int_distribution<int>(1, 30)(random));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(bold);
        break;
    }
    case 6:
        cursor.insertText(QStringLiteral("line one\nline two\n"));
        break;
    default:
        if (cursor.atBlockStart() && position > 0)
            cursor.deletePreviousChar(); // joins two lines
        else
            cursor.deleteChar();
        break;
    }
}

} // namespace

TEST(RichTextReadBack, AfterRandomEditsEqualsAFullReadBack)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        // Names the seed in a failure, so that the same sequence of edits can be run again.
        SCOPED_TRACE(seed);
        QTextDocument text;
        RichTextAttributeMapping::render(lectureNote(3000).blocks, text);
        RichTextReadBack readBack(&text);
        std::mt19937 random(seed);
        for (int step = 0; step < 300; ++step) {
            randomReadBackEdit(text, random);
            const RichTextDocument incremental = withFreshIdsReplaced(readBack.document());
            const RichTextDocument full = withFreshIdsReplaced(RichTextAttributeMapping::document(text));
            ASSERT_EQ(incremental, full) << "after step " << step;
        }
        // Undo and a fresh rendering go through the same change notices.
        while (text.isUndoAvailable())
            text.undo();
        EXPECT_EQ(withFreshIdsReplaced(readBack.document()),
                  withFreshIdsReplaced(RichTextAttributeMapping::document(text)));
        RichTextAttributeMapping::render(lectureNote(500).blocks, text);
        // No ids are replaced here: rendered blocks bring their own, and these must come back
        // exactly.
        EXPECT_EQ(readBack.document(), lectureNote(500));
    }
}

TEST(RichTextReadBack, EmptyingTheWholeTextLeavesOneEmptyParagraph)
{
    QTextDocument text;
    RichTextAttributeMapping::render(lectureNote(2000).blocks, text);
    RichTextReadBack readBack(&text);
    QTextCursor cursor(&text);
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    const RichTextDocument back = readBack.document();
    ASSERT_EQ(back.blocks.size(), 1u);
    EXPECT_TRUE(isFreshId(back.blocks[0].id));
}
