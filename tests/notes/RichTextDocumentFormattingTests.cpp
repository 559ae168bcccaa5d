/*
 * Applies the editing commands to small notes and checks which blocks change and how. A selection
 * is a place in the rendered text, line breaks and list prefixes included, and picks whole lines;
 * the block behind a picked line is then converted or its marks are toggled. The commands return a
 * new document, so tests chain results and compare them with the note they started from. One test
 * calls the single-block conversion directly, and the last one renders results to check the
 * visible prefixes.
 */
#include "notes/RichTextAttributeMapping.h"
#include "notes/RichTextDocumentFormatting.h"
#include "notes/RichNoteTestDocuments.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace RichNoteTestDocuments;
namespace Formatting = RichTextDocumentFormatting;
using BlockType = RichBlock::BlockType;

namespace {

// Selections below count in this text: Alpha covers 0 to 4, its line break is 5, Beta covers 6 to
// 9, the next break is 10, Gamma covers 11 to 15, and 16 is the end. Alpha is split into a plain
// and a bold run to give toggleMark a mixed line.
RichTextDocument formattingNote()
{
    // "Alpha\nBeta\nGamma"
    return RichTextDocument::withBlocks({paragraph("a", {plain("Al"), marked("pha", {RichMark::bold})}),
                                         paragraph("b", {plain("Beta")}), paragraph("c", {plain("Gamma")})});
}

// Keeps the optional as it is, so that a run without marks (nullopt) is not taken for one with an
// empty list.
std::vector<std::optional<std::vector<RichMark>>> marksOfBlock(const RichBlock &block)
{
    std::vector<std::optional<std::vector<RichMark>>> marks;
    for (const RichInline &run : block.children)
        marks.push_back(run.marks);
    return marks;
}

} // namespace

TEST(RichTextDocumentFormatting, SelectionsPickTheLinesTheyTouch)
{
    struct SelectionCase
    {
        RichTextSelection selection;
        std::vector<bool> quoted; // a, b, c
    };
    // A selection with a length stops before its end position: {5, 1} ends at 6, where Beta
    // begins, and leaves Beta alone. {4, 3} covers the last letter of Alpha, the break and the B,
    // so both lines are picked.
    const SelectionCase cases[] = {
        {{0, 0}, {true, false, false}},     // a caret picks its line
        {{7, 0}, {false, true, false}},     // inside Beta
        {{5, 1}, {true, false, false}},     // only the line break after Alpha
        {{4, 3}, {true, true, false}},      // across the break
        {{0, 100}, {true, true, true}},     // beyond the end: cut
        {{16, 0}, {false, false, true}},    // a caret at the very end: the last line
        {{999, 0}, {false, false, true}},   // far beyond: clamped
        {{-4, -2}, {true, false, false}},   // negative: 0
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.selection.location << "+" << c.selection.length);
        const RichTextDocument result = Formatting::setBlockType(BlockType::quote, 0, formattingNote(), c.selection);
        // The lines that should stay unquoted are checked too, so picking too many fails as well
        // as picking too few.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(result.blocks[i].type == BlockType::quote, c.quoted[i]) << i;
        EXPECT_EQ(result.schema, u"voxtide.note");
    }
    // An empty rendering leaves the document as it is.
    const RichTextDocument empty = RichTextDocument::withBlocks({});
    // The result has no blocks either: no empty paragraph is put in, as reading back an empty text
    // would do.
    EXPECT_EQ(Formatting::toggleMark(RichMark::bold, empty, {0, 0}), empty);
}

TEST(RichTextDocumentFormatting, ToggleMarkAddsToAllOrRemovesFromAll)
{
    const RichTextDocument note = formattingNote();
    // Some bold, some not: all become bold; again: none is.
    const RichTextDocument bold = Formatting::toggleMark(RichMark::bold, note, {1, 0});
    EXPECT_EQ(marksOfBlock(bold.blocks[0]), (std::vector<std::optional<std::vector<RichMark>>>{
                                                std::vector{RichMark::bold}, std::vector{RichMark::bold}}));
    // This starts from the result above, where both runs are bold, so the mark is removed. Runs
    // left with no marks go back to nullopt, not to an empty vector.
    const RichTextDocument unbold = Formatting::toggleMark(RichMark::bold, bold, {1, 0});
    EXPECT_EQ(marksOfBlock(unbold.blocks[0]),
              (std::vector<std::optional<std::vector<RichMark>>>{std::nullopt, std::nullopt}));
    // Marks are appended in order.
    const RichTextDocument italic = Formatting::toggleMark(RichMark::italic, bold, {1, 0});
    EXPECT_EQ(italic.blocks[0].children[1].marks, (std::vector{RichMark::bold, RichMark::italic}));
    // Other lines are untouched.
    EXPECT_EQ(bold.blocks[1], note.blocks[1]);
    // A code block stays as it is.
    const RichTextDocument code = RichTextDocument::withBlocks({codeBlock("k", "x()", std::nullopt)});
    EXPECT_EQ(Formatting::toggleMark(RichMark::bold, code, {0, 0}), code);
}

TEST(RichTextDocumentFormatting, ConvertBlockRules)
{
    RichBlock source = paragraph("P", {plain("one"), marked("two", {RichMark::italic})});
    // The language has no meaning for a paragraph here; it is set to show which conversions keep
    // it. Code does, while bullet list and checklist drop it.
    source.language = QStringLiteral("en");

    // The level is held between 1 and 3: 0 becomes 1 and the 7 below becomes 3.
    const RichBlock h0 = Formatting::convertBlock(source, BlockType::heading, 0);
    EXPECT_EQ(h0.type, BlockType::heading);
    EXPECT_EQ(h0.level, 1);
    EXPECT_EQ(Formatting::convertBlock(source, BlockType::heading, 7).level, 3);
    EXPECT_EQ(h0.children, source.children);

    // The list takes over the id "P" and the content moves into a new paragraph, whose id is built
    // from it as "P-item" so that the two differ.
    const RichBlock bullets = Formatting::convertBlock(source, BlockType::bulletList, 0);
    EXPECT_EQ(bullets.id, u"P");
    EXPECT_EQ(bullets.type, BlockType::bulletList);
    ASSERT_EQ(bullets.items.size(), 1u);
    EXPECT_EQ(bullets.items[0].id, u"P-item");
    EXPECT_EQ(bullets.items[0].type, BlockType::paragraph);
    EXPECT_EQ(bullets.items[0].children, source.children);
    EXPECT_EQ(bullets.items[0].level, std::nullopt);
    EXPECT_EQ(bullets.language, std::nullopt);

    // Asking for the type a list already has undoes it: the item's content moves back up and the
    // result is a paragraph.
    const RichBlock unwrapped = Formatting::convertBlock(bullets, BlockType::bulletList, 0);
    EXPECT_EQ(unwrapped.type, BlockType::paragraph);
    EXPECT_TRUE(unwrapped.items.empty());
    EXPECT_EQ(unwrapped.children, source.children);

    const RichBlock checklist = Formatting::convertBlock(source, BlockType::checklist, 0);
    EXPECT_EQ(checklist.type, BlockType::checklist);
    EXPECT_EQ(checklist.checked, false);
    EXPECT_EQ(checklist.language, std::nullopt);
    // Checklist works as a toggle in the same way, and the state is cleared instead of being left
    // at false.
    const RichBlock back = Formatting::convertBlock(checklist, BlockType::checklist, 0);
    EXPECT_EQ(back.type, BlockType::paragraph);
    EXPECT_EQ(back.checked, std::nullopt);

    RichBlock headingBlock = heading("H", 3, "Title");
    const RichBlock quoted = Formatting::convertBlock(headingBlock, BlockType::quote, 0);
    EXPECT_EQ(quoted.type, BlockType::quote);
    // A quote keeps the heading's level, whereas turning the heading into a paragraph, as at the
    // end of this test, clears it.
    EXPECT_EQ(quoted.level, 3);
    EXPECT_EQ(quoted.children, headingBlock.children);

    const RichBlock code = Formatting::convertBlock(source, BlockType::code, 0);
    // The runs "one" and "two" are joined into the text and their marks are lost, so italic can't
    // be recovered from the code block.
    EXPECT_EQ(code.text, u"onetwo");
    EXPECT_TRUE(code.children.empty());
    EXPECT_EQ(code.language, u"en");

    const RichBlock plainAgain = Formatting::convertBlock(headingBlock, BlockType::paragraph, 0);
    EXPECT_EQ(plainAgain.level, std::nullopt);
    EXPECT_EQ(plainAgain.children, headingBlock.children);
}

TEST(RichTextDocumentFormatting, ListsAndChecklistsThroughTheCommands)
{
    // A bulleted list on a paragraph shows "• " and the text.
    const RichTextDocument listed = Formatting::setBlockType(BlockType::bulletList, 0, formattingNote(), {7, 0});
    QTextDocument text;
    RichTextAttributeMapping::render(listed.blocks, text);
    EXPECT_EQ(text.toPlainText(), u"Alpha\n\u2022 Beta\nGamma");
    // Again on its item nests it: the item becomes a list of its own inside the list.
    const RichTextDocument nested = Formatting::setBlockType(BlockType::bulletList, 0, listed, {8, 0});
    ASSERT_EQ(nested.blocks[1].items.size(), 1u);
    EXPECT_EQ(nested.blocks[1].items[0].type, BlockType::bulletList);
    EXPECT_EQ(nested.blocks[1].items[0].id, u"b-item");
    EXPECT_EQ(nested.blocks[1].items[0].items[0].id, u"b-item-item");

    // Toggle checklist: unchecked, checked, unchecked; a checklist without a state checks.
    RichTextDocument note = formattingNote();
    std::vector<std::optional<bool>> states;
    for (int i = 0; i < 3; ++i) {
        // Each pass feeds on the last result: the first turns the paragraph into an open
        // checklist, the later ones flip its state without changing the type back.
        note = Formatting::toggleChecklist(note, {0, 0});
        EXPECT_EQ(note.blocks[0].type, BlockType::checklist);
        states.push_back(note.blocks[0].checked);
    }
    EXPECT_EQ(states, (std::vector<std::optional<bool>>{false, true, false}));
    RichBlock stateless = lineBlock("s", BlockType::checklist, {plain("x")});
    // A missing state counts as open, so the toggle gives true and not the false a new checklist
    // starts with.
    stateless.checked.reset();
    EXPECT_EQ(Formatting::toggleChecklist(RichTextDocument::withBlocks({stateless}), {0, 0}).blocks[0].checked, true);

    // On a list item it makes a checklist inside the list, which keeps the list's prefix.
    const RichTextDocument checkedItem = Formatting::toggleChecklist(listed, {8, 0});
    EXPECT_EQ(checkedItem.blocks[1].items[0].type, BlockType::checklist);
    QTextDocument itemText;
    RichTextAttributeMapping::render(checkedItem.blocks, itemText);
    // The list's bullet wins over the checklist's "[ ] ", so the text looks the same as before and
    // the change shows in the item's type alone.
    EXPECT_EQ(itemText.toPlainText(), u"Alpha\n\u2022 Beta\nGamma");

    // Heading twice stays a level-2 heading.
    const RichTextDocument once = Formatting::setBlockType(BlockType::heading, 2, formattingNote(), {0, 0});
    // Unlike lists and checklists, a heading is not toggled off by repeating the command; the
    // whole document comes back equal.
    EXPECT_EQ(Formatting::setBlockType(BlockType::heading, 2, once, {0, 0}), once);
    EXPECT_EQ(once.blocks[0].level, 2);
}
