/*
 * Renders note blocks into a QTextDocument, reads the text back and compares, to pin down which
 * parts of a note survive the trip and what changes on the way. One table holds notes that come
 * back equal; the later tests cover input that comes back different, attributes stored as char
 * format properties, text changed through a cursor, and property values the reader can't use.
 * Block data travels in those properties beside the visible characters, so several tests look at
 * both. The two helper functions use a new QTextDocument per call, while tests about edits or raw
 * properties build and keep their own.
 */
#include "notes/RichTextAttributeMapping.h"
#include "notes/RichNoteTestDocuments.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace RichNoteTestDocuments;
namespace Mapping = RichTextAttributeMapping;
using BlockType = RichBlock::BlockType;

namespace {

// Sends the blocks through a QTextDocument that lives for this call alone, so the result can rest
// only on what render put into the text and its formats. Made-up ids are left in, which is why
// callers check them with isFreshId instead of comparing them with a fixed value.
RichTextDocument mappingRoundTrip(const std::vector<RichBlock> &blocks)
{
    QTextDocument text;
    Mapping::render(blocks, text);
    return Mapping::document(text);
}

// Gives the visible characters, prefixes included, with a line feed between text blocks, e.g. "[ ]
// t" for an open checklist. Formats are lost here, so a wrong attribute does not show up in this
// string.
QString renderedString(const std::vector<RichBlock> &blocks)
{
    QTextDocument text;
    Mapping::render(blocks, text);
    return text.toPlainText();
}

// The blocks are both the input and the expected output, so a case must already have the form that
// reading back gives.
struct RoundTripCase
{
    const char *name;
    std::vector<RichBlock> blocks;
};

} // namespace

TEST(RichTextAttributeMapping, EveryAttributeRoundTripsThroughTheRenderedText)
{
    // Because a case is compared with itself, headings are built bold, code blocks carry their
    // text in a code-marked run as well, and lists hold one empty inline. Ids must differ within a
    // case, since a repeated one would come back replaced. The two lists side by side are both
    // bullet lists with nothing between them, so their ids LA and LB are what keeps them apart.
    const std::vector<RoundTripCase> cases{
        {"paragraph", {paragraph("p", {plain("Plain words")})}},
        {"heading 1", {heading("h1", 1, "Thermodynamics")}},
        {"heading 2", {heading("h2", 2, "Entropy")}},
        {"heading 3", {heading("h3", 3, "Carnot")}},
        {"checklist checked", {lineBlock("c1", BlockType::checklist, {plain("Done")}, 0, true)}},
        {"checklist open", {lineBlock("c2", BlockType::checklist, {plain("Open")}, 0, false)}},
        {"quote", {lineBlock("q", BlockType::quote, {plain("To be is to do")})}},
        {"code with language", {codeBlock("k", "let x = 1", QStringLiteral("swift"))}},
        {"code without language", {codeBlock("k2", "x = 1", std::nullopt)}},
        {"bold", {paragraph("m1", {marked("b", {RichMark::bold})})}},
        {"italic", {paragraph("m2", {marked("i", {RichMark::italic})})}},
        {"code mark", {paragraph("m3", {marked("c", {RichMark::code})})}},
        {"bold italic", {paragraph("m4", {marked("bi", {RichMark::bold, RichMark::italic})})}},
        {"bold code", {paragraph("m5", {marked("bc", {RichMark::bold, RichMark::code})})}},
        {"italic code", {paragraph("m6", {marked("ic", {RichMark::italic, RichMark::code})})}},
        {"all marks", {paragraph("m7", {marked("all", {RichMark::bold, RichMark::italic, RichMark::code})})}},
        {"mixed runs",
         {paragraph("m8", {plain("a "), marked("bold", {RichMark::bold}), plain(" and "),
                           marked("italic", {RichMark::italic}), plain(".")})}},
        {"link", {paragraph("l", {plain("see "), RichInline::link("the notes", "https://example.edu/a?b=1#c"), plain(".")})}},
        {"mail link", {paragraph("l2", {RichInline::link("mail", "mailto:someone@example.edu")})}},
        {"bullet list",
         {list("ul", BlockType::bulletList, {paragraph("a", {plain("one")}), paragraph("b", {plain("two")})})}},
        {"ordered list",
         {list("ol", BlockType::orderedList, {paragraph("a", {plain("one")}), paragraph("b", {plain("two")})})}},
        {"ordered in bullet",
         {list("L1", BlockType::bulletList,
               {paragraph("A", {plain("A")}),
                list("L2", BlockType::orderedList, {paragraph("X", {plain("X")}), paragraph("Y", {plain("Y")})}),
                paragraph("B", {plain("B")})})}},
        {"checklist and quote items",
         {list("L3", BlockType::bulletList,
               {lineBlock("ci", BlockType::checklist, {plain("task")}, 0, true),
                lineBlock("qi", BlockType::quote, {plain("quoted")})})}},
        {"two lists side by side",
         {list("LA", BlockType::bulletList, {paragraph("a1", {plain("first")})}),
          list("LB", BlockType::bulletList, {paragraph("b1", {plain("second")})})}},
        {"everything",
         {heading("h", 1, "Title"), paragraph("p", {plain("x"), marked("y", {RichMark::bold})}),
          list("ul", BlockType::bulletList, {paragraph("i", {plain("item")})}),
          lineBlock("c", BlockType::checklist, {plain("task")}), lineBlock("q", BlockType::quote, {plain("q")}),
          codeBlock("k", "code()", QStringLiteral("js"))}},
    };
    for (const RoundTripCase &c : cases) {
        // One comparison serves the whole table, so this trace is what names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mappingRoundTrip(c.blocks), RichTextDocument::withBlocks(c.blocks));
    }
}

TEST(RichTextAttributeMapping, EdgeCasesOfReadingBack)
{
    // An empty document and a list without items render as an empty text, which reads back
    // as one empty paragraph with a fresh id.
    for (const std::vector<RichBlock> &blocks :
         {std::vector<RichBlock>{}, std::vector<RichBlock>{list("empty", BlockType::bulletList, {})}}) {
        EXPECT_EQ(renderedString(blocks), QString());
        const RichTextDocument back = mappingRoundTrip(blocks);
        EXPECT_EQ(back.schema, u"voxtide.note");
        EXPECT_EQ(back.version, 1);
        // ASSERT leaves the test on a wrong count, so blocks[0] below is not read from an empty
        // vector.
        ASSERT_EQ(back.blocks.size(), 1u);
        EXPECT_EQ(back.blocks[0].type, BlockType::paragraph);
        EXPECT_TRUE(isFreshId(back.blocks[0].id));
        EXPECT_EQ(back.blocks[0].children, std::vector{plain(QString())});
    }

    // A text ending with a line feed gets an extra empty paragraph; one ending otherwise none.
    QTextDocument endingWithLineFeed;
    // Text set this way carries none of the mapping's attributes, so these checks show how bare
    // text is split into lines. "a\n" makes two text blocks, "a" and an empty one, and both count.
    endingWithLineFeed.setPlainText(QStringLiteral("a\n"));
    EXPECT_EQ(Mapping::document(endingWithLineFeed).blocks.size(), 2u);
    QTextDocument endingWithLetter;
    endingWithLetter.setPlainText(QStringLiteral("a"));
    EXPECT_EQ(Mapping::document(endingWithLetter).blocks.size(), 1u);
    // A line separator (Shift+Return) ends a line inside a block; at the very end of the
    // text it leaves no line after it.
    QTextDocument separated;
    // QTextDocument keeps U+2028 as a character inside one text block, so the two lines here come
    // from the reader splitting that block, not from the block count.
    separated.setPlainText(QStringLiteral("a\u2028b"));
    EXPECT_EQ(Mapping::document(separated).blocks.size(), 2u);
    QTextDocument separatorAtEnd;
    separatorAtEnd.setPlainText(QStringLiteral("a\u2028"));
    EXPECT_EQ(Mapping::document(separatorAtEnd).blocks.size(), 1u);
    QTextDocument separatorBeforeBlockEnd;
    // The separator ends "a", and the block goes on to its own end with nothing in it, which
    // counts as an empty line when another block follows. That gives "a", an empty line and "b".
    separatorBeforeBlockEnd.setPlainText(QStringLiteral("a\u2028\nb"));
    EXPECT_EQ(Mapping::document(separatorBeforeBlockEnd).blocks.size(), 3u);

    // Duplicate ids: the first keeps its id, the second gets a fresh one.
    const RichTextDocument duplicates =
        mappingRoundTrip({paragraph("same", {plain("one")}), paragraph("same", {plain("two")})});
    ASSERT_EQ(duplicates.blocks.size(), 2u);
    EXPECT_EQ(duplicates.blocks[0].id, u"same");
    EXPECT_TRUE(isFreshId(duplicates.blocks[1].id));

    // A checklist without a state renders open.
    RichBlock noState = lineBlock("c", BlockType::checklist, {plain("t")});
    // lineBlock fills in false by default, so the state has to be cleared by hand to get a
    // checklist without one.
    noState.checked.reset();
    EXPECT_EQ(renderedString({noState}), u"[ ] t");
    // A bold link reads back as a link without marks.
    RichInline boldLink = RichInline::link("l", "https://example.edu");
    boldLink.marks = std::vector{RichMark::bold};
    EXPECT_EQ(mappingRoundTrip({paragraph("p", {boldLink})}).blocks[0].children,
              std::vector{RichInline::link("l", "https://example.edu")});
    // An href that is no URL renders as plain text.
    EXPECT_EQ(mappingRoundTrip({paragraph("p", {RichInline::link("bad", "http://exa mple")})}).blocks[0].children,
              std::vector{plain("bad")});
    // An empty inline between two styled ones leaves both styled.
    EXPECT_EQ(mappingRoundTrip({paragraph("p", {marked("a", {RichMark::bold}), plain(QString()),
                                                marked("b", {RichMark::italic})})})
                  .blocks[0]
                  .children,
              (std::vector{marked("a", {RichMark::bold}), marked("b", {RichMark::italic})}));
    // Plain text in a heading reads back bold: its line font is.
    EXPECT_EQ(mappingRoundTrip({lineBlock("h", BlockType::heading, {plain("T")}, 2)}).blocks[0].children,
              std::vector{marked("T", {RichMark::bold})});
    // Items of a non-list block are not rendered.
    RichBlock withItems = paragraph("p", {plain("x")});
    withItems.items = {paragraph("lost", {plain("lost")})};
    EXPECT_EQ(renderedString({withItems}), u"x");
}

TEST(RichTextAttributeMapping, ListsAreNumberedAndNestedByTheirPaths)
{
    // A nested list takes a place in the numbering of the list around it but counts its own
    // entries from 1. A is entry 1, L2 is entry 2 and shows no number of its own, so B comes out
    // as 3, while X and Y are 1 and 2.
    const std::vector<RichBlock> blocks{list(
        "L1", BlockType::orderedList,
        {paragraph("A", {plain("A")}),
         list("L2", BlockType::orderedList, {paragraph("X", {plain("X")}), paragraph("Y", {plain("Y")})}),
         paragraph("B", {plain("B")})})};
    EXPECT_EQ(renderedString(blocks), u"1. A\n1. X\n2. Y\n3. B");

    // renderedLines gives the lines before they are written into a text. Lists make no line
    // themselves: the five blocks here yield three lines, and the lists show up only in the paths
    // of the lines inside them.
    const std::vector<RenderedLine> lines = Mapping::renderedLines(
        {paragraph("top", {plain("t")}),
         list("L1", BlockType::bulletList,
              {paragraph("i", {plain("i")}),
               list("L2", BlockType::orderedList, {paragraph("n", {plain("n")})})})});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].listPath.isEmpty());
    EXPECT_EQ(lines[1].listPath, QStringList{"L1"});
    EXPECT_EQ(lines[1].listTypes, std::vector{BlockType::bulletList});
    // Paths run from the outermost list inwards, and listTypes runs in step with them, so entry 0
    // of both describes L1 and entry 1 describes L2.
    EXPECT_EQ(lines[2].listPath, (QStringList{"L1", "L2"}));
    EXPECT_EQ(lines[2].listTypes, (std::vector{BlockType::bulletList, BlockType::orderedList}));

    // The path attributes as written.
    QTextDocument text;
    // L1 holds nothing but L2, so the first text block is the line "n" and must carry both levels
    // by itself; without them L1 would be lost on reading back.
    Mapping::render({list("L1", BlockType::bulletList,
                          {list("L2", BlockType::orderedList, {paragraph("n", {plain("n")})})})},
                    text);
    const QTextCharFormat format = text.begin().charFormat();
    // Ids and types are stored as two strings joined by "|", in the same order, so that the reader
    // can pair them up by position.
    EXPECT_EQ(format.stringProperty(Mapping::propertyOf(Mapping::Attribute::listPath)), u"L1|L2");
    EXPECT_EQ(format.stringProperty(Mapping::propertyOf(Mapping::Attribute::listTypes)), u"bulletList|orderedList");

    // A nested list kept in an item's own items comes back as an entry of the enclosing list.
    RichBlock item = paragraph("i", {plain("i")});
    // In contrast to the items of a top-level paragraph, a list kept inside a list entry is
    // rendered. Its line carries the path outer, inner, which does not record that the list hung
    // from the entry "i".
    item.items = {list("inner", BlockType::bulletList, {paragraph("n", {plain("n")})})};
    const RichTextDocument back = mappingRoundTrip({list("outer", BlockType::bulletList, {item})});
    ASSERT_EQ(back.blocks.size(), 1u);
    ASSERT_EQ(back.blocks[0].items.size(), 2u);
    EXPECT_EQ(back.blocks[0].items[1].id, u"inner");
    // The inner list has moved from the entry to the place after it, so this note does not come
    // back equal and could not stand in the round-trip table.
    EXPECT_TRUE(back.blocks[0].items[0].items.empty());
}

TEST(RichTextAttributeMapping, EveryLineCarriesAllTenAttributes)
{
    QTextDocument text;
    // The empty paragraph matters: a text block without characters has no fragments, so its
    // attributes can be found on the block's char format alone.
    Mapping::render({paragraph("p", {plain("x")}), paragraph("q", {plain(QString())}),
                     list("L", BlockType::bulletList, {paragraph("i", {plain("i")})})},
                    text);
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        // Both places are checked, the block's own char format and the format of each text
        // fragment, because a line's attributes may be looked up through either.
        std::vector<QTextCharFormat> formats{block.charFormat()};
        for (auto it = block.begin(); !it.atEnd(); ++it)
            formats.push_back(it.fragment().charFormat());
        for (const QTextCharFormat &format : formats) {
            // Presence is tested instead of the value, since a missing property reads as 0, false
            // or an empty string, just like a written default. The value checks further down rely
            // on this loop to tell the two apart.
            for (const Mapping::AttributeKey &key : Mapping::attributeKeys)
                EXPECT_TRUE(format.hasProperty(key.property)) << key.name << " in block " << block.blockNumber();
        }
    }
    const QTextCharFormat paragraphFormat = text.begin().charFormat();
    using A = Mapping::Attribute;
    EXPECT_EQ(paragraphFormat.property(Mapping::propertyOf(A::blockLevel)).toLongLong(), 0);
    EXPECT_EQ(paragraphFormat.property(Mapping::propertyOf(A::blockChecked)).toBool(), false);
    EXPECT_EQ(paragraphFormat.stringProperty(Mapping::propertyOf(A::listType)), QString());
    EXPECT_EQ(paragraphFormat.property(Mapping::propertyOf(A::listIndex)).toLongLong(), 0);
    // Looks the property up by its attribute name, the reverse direction of the keys used above; a
    // name that isn't in the table gives no value instead of a default.
    EXPECT_EQ(Mapping::propertyNamed(u"voxtide.list.container.id"), Mapping::propertyOf(A::listContainerId));
    EXPECT_EQ(Mapping::propertyNamed(u"voxtide.block.unknown"), std::nullopt);

    // A paragraph rendered without level or checked reads back with 0 and false.
    RichBlock bare;
    // Built by hand because lineBlock would set level and checked itself. Language gets no such
    // default and stays unset.
    bare.id = "bare";
    bare.children = {plain("b")};
    const RichBlock back = mappingRoundTrip({bare}).blocks[0];
    EXPECT_EQ(back.level, 0);
    EXPECT_EQ(back.checked, false);
    EXPECT_EQ(back.language, std::nullopt);
}

TEST(RichTextAttributeMapping, UserEditsReadBackByTheLineAttributes)
{
    QTextDocument text;
    Mapping::render({list("L", BlockType::bulletList, {paragraph("i", {plain("item")})}),
                     lineBlock("h", BlockType::heading, {marked("Head", {RichMark::bold})}, 1),
                     lineBlock("c", BlockType::checklist, {plain("task")}, 0, false)},
                    text);
    // A bullet line that lost its "•" keeps all its text as content.
    QTextCursor cursor(&text);
    cursor.setPosition(0);
    // deleteChar removes the character after the cursor, so the "•" goes and its space stays. A
    // lone space is no bullet prefix, hence the expected content " item" with the space in front.
    cursor.deleteChar();
    // The user empties the heading: it becomes an empty paragraph with a fresh id.
    QTextBlock headingBlock = text.findBlockByNumber(1);
    // The position is taken after the edit above, which moved the later text one place forward.
    // Block numbers are unaffected, as no line break was removed.
    cursor.setPosition(headingBlock.position());
    // length() counts the block's closing separator, so 1 is taken off: "Head" has length 5 and 4
    // characters are selected. With the separator included, the heading would be joined with the
    // checklist line and two blocks would remain.
    cursor.setPosition(headingBlock.position() + headingBlock.length() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Typing "[x] " over a checklist prefix does not check it.
    QTextBlock checklistBlock = text.findBlockByNumber(2);
    cursor.setPosition(checklistBlock.position());
    // 4 is the length of the prefix "[ ] ". insertText replaces the selection, so the line still
    // starts with one prefix and not two.
    cursor.setPosition(checklistBlock.position() + 4, QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral("[x] "));

    const RichTextDocument back = Mapping::document(text);
    ASSERT_EQ(back.blocks.size(), 3u);
    EXPECT_EQ(back.blocks[0].items.at(0).children, std::vector{plain(" item")});
    EXPECT_EQ(back.blocks[1].type, BlockType::paragraph);
    EXPECT_TRUE(isFreshId(back.blocks[1].id));
    // The state comes from the line's attributes and not from the typed x. The new text still
    // matches the shape of a checklist prefix, so it is cut off and "task" is left as content.
    EXPECT_EQ(back.blocks[2].checked, false);
    EXPECT_EQ(back.blocks[2].children, std::vector{plain("task")});
}

TEST(RichTextAttributeMapping, ListPrefixLengths)
{
    struct PrefixCase
    {
        // The prefix is judged by the type as well as by the characters: "[x] a" has length 4 for
        // a checklist and 0 when there is no type.
        std::optional<BlockType> type;
        const char16_t *line;
        int length;
    };
    // A prefix counts with its closing space, so "12. a" gives 2 digits, a dot and a space, 4 in
    // all, while "1." and "1.a" give 0. What stands before the dot need not be a number: "ab. c"
    // gives 4 too. A checklist mark must be x or a space, and a bullet must be U+2022, not a
    // hyphen.
    const PrefixCase cases[] = {
        {BlockType::checklist, u"[x] a", 4},   {BlockType::checklist, u"[ ] a", 4},
        {BlockType::checklist, u"[y] a", 0},   {BlockType::bulletList, u"\u2022 a", 2},
        {BlockType::bulletList, u"- a", 0},    {BlockType::orderedList, u"12. a", 4},
        {BlockType::orderedList, u"1.", 0},    {BlockType::orderedList, u"1.a", 0},
        {BlockType::orderedList, u"ab. c", 4}, {BlockType::orderedList, u"none", 0},
        {BlockType::paragraph, u"\u2022 a", 0}, {std::nullopt, u"[x] a", 0},
    };
    for (const PrefixCase &c : cases)
        EXPECT_EQ(Mapping::listPrefixLength(c.type, QStringView(c.line)), c.length) << QString::fromUtf16(c.line).toStdString();
}

TEST(RichTextAttributeMapping, FontsAndParagraphStylesFollowTheBlock)
{
    // The system font differs between machines, so the paragraph size is compared with it, while
    // heading sizes are fixed and can be checked as numbers.
    const QFont system = Mapping::systemFont();
    const QFont h1 = Mapping::baseFont(heading("h", 1, "x"));
    const QFont h3 = Mapping::baseFont(heading("h", 3, "x"));
    EXPECT_EQ(h1.pointSizeF(), 22);
    EXPECT_EQ(h3.pointSizeF(), 17);
    EXPECT_EQ(h1.weight(), QFont::Bold);
    EXPECT_EQ(Mapping::baseFont(paragraph("p", {})).pointSizeF(), system.pointSizeF());
    EXPECT_TRUE(Mapping::baseFont(codeBlock("c", "x", std::nullopt)).fixedPitch());

    const QTextBlockFormat quote = Mapping::paragraphFormat(lineBlock("q", BlockType::quote, {}), std::nullopt);
    EXPECT_EQ(quote.leftMargin(), 12);
    EXPECT_EQ(quote.textIndent(), 0);
    EXPECT_EQ(quote.bottomMargin(), 6);
    // Inside a list the list's layout replaces the quote's. The left margin of 18 and the indent
    // of -18 cancel out on the first line, which starts at 0 with its prefix, and wrapped lines
    // hang at 18.
    const QTextBlockFormat listQuote = Mapping::paragraphFormat(lineBlock("q", BlockType::quote, {}), BlockType::bulletList);
    EXPECT_EQ(listQuote.leftMargin(), 18);
    EXPECT_EQ(listQuote.textIndent(), -18);
}

TEST(RichTextAttributeMapping, ForeignValuesReadAsDefaults)
{
    QTextDocument text;
    QTextCursor cursor(&text);
    // Both lines use this one format, so they share the path C|D and must end up in the same list.
    QTextCharFormat format;
    using A = Mapping::Attribute;
    format.setProperty(Mapping::propertyOf(A::blockType), 42);          // not a string
    format.setProperty(Mapping::propertyOf(A::blockLevel), "two");      // not a number
    format.setProperty(Mapping::propertyOf(A::listType), "bulletList"); // without a path
    format.setProperty(Mapping::propertyOf(A::listContainerId), "C");
    format.setProperty(Mapping::propertyOf(A::listPath), "C|D"); // two levels, one type
    cursor.insertText(QStringLiteral("\u2022 x"), format);
    // A second text block is needed to show that lines with equal paths are gathered instead of
    // opening a list each.
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("\u2022 y"), format);
    const RichTextDocument back = Mapping::document(text);
    ASSERT_EQ(back.blocks.size(), 1u);
    EXPECT_EQ(back.blocks[0].id, u"C");
    EXPECT_EQ(back.blocks[0].type, BlockType::bulletList);
    ASSERT_EQ(back.blocks[0].items.size(), 1u);
    EXPECT_EQ(back.blocks[0].items[0].type, BlockType::bulletList); // "D", at the last known type
    // Both lines land in D, which sits as a single entry in C: one block, one item, two items
    // below it.
    EXPECT_EQ(back.blocks[0].items[0].items.size(), 2u);
    // A level that can't be read as a number stays unset, unlike a stored 0, which reads back as
    // 0.
    EXPECT_EQ(back.blocks[0].items[0].items[0].level, std::nullopt);
}
