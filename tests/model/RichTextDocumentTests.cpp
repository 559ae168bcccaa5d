/*
 * Fixes the rules for a rich text note: how its block tree flattens to plain text, what a new note
 * contains, and what decoding and encoding accept and emit. Small builders make blocks with a
 * constant id, which tables of cases then pass to plainText(), fromJson or toJson. Decoding and
 * encoding are deliberately uneven: reading keeps known keys on a block of any type, while writing
 * emits just the keys that belong to the type. A round trip can therefore lose or fill in fields,
 * and several tests spell out which ones.
 */
#include "foundation/JsonCoding.h"
#include "model/RichTextDocument.h"
#include "model/ModelTestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace RecordsTest;

using BlockType = RichBlock::BlockType;

// The fixed id lets expected JSON be written out literally. Nested blocks share it too, so these
// tests also rely on the codec accepting repeated ids. Level, checked, language and text are left
// unset for the caller to fill in.
RichBlock block(BlockType type, std::vector<RichInline> children = {}, std::vector<RichBlock> items = {})
{
    RichBlock b;
    b.id = QStringLiteral("B");
    b.type = type;
    b.children = std::move(children);
    b.items = std::move(items);
    return b;
}

// Holds one run even when the text is empty, the same shape as the paragraph of a new note. That
// is not the same as a block with no children.
RichBlock paragraph(const QString &text)
{
    return block(BlockType::paragraph, {RichInline::textRun(text)});
}

// Takes an optional because unset and empty text are different in memory, although both are
// written as an empty string.
RichBlock codeBlock(std::optional<QString> text)
{
    RichBlock b = block(BlockType::code);
    b.text = std::move(text);
    return b;
}

// Names are matched exactly: neither another case nor an underscore spelling is accepted, and an
// unknown name gives nullopt instead of a fallback value.
TEST(RichTextEnumerations, RoundTripAndMatchExactly)
{
    expectRawValuesRoundTrip<RichMark>();
    expectRawValuesRoundTrip<RichInline::InlineType>();
    expectRawValuesRoundTrip<BlockType>();
    // Written as a fixed number so that adding a block type fails here and leads to a look at the
    // plain text and encoding rules for it.
    EXPECT_EQ(allCases<BlockType>().size(), 7u);
    EXPECT_EQ(fromRawValue<BlockType>(u"bulletList"), BlockType::bulletList);
    EXPECT_EQ(fromRawValue<BlockType>(u"bullet_list"), std::nullopt);
    EXPECT_EQ(fromRawValue<BlockType>(u"Paragraph"), std::nullopt);
    EXPECT_EQ(fromRawValue<RichMark>(u"underline"), std::nullopt);
}

// --- plain text --------------------------------------------------------------

struct PlainTextCase
{
    const char *name;
    std::vector<RichBlock> blocks;
    QString expected;
};

// Each case pairs a block list with the text expected from it. A block contributes its joined
// runs, then its code text, then its items; empty pieces are skipped, the rest are joined with a
// newline, and the finished text is trimmed at both ends.
std::vector<PlainTextCase> plainTextCases()
{
    RichBlock ticked = block(BlockType::checklist, {RichInline::textRun(QStringLiteral("Buy milk"))});
    ticked.checked = true;
    RichBlock heading = block(BlockType::heading, {RichInline::textRun(QStringLiteral("Week 3"))});
    heading.level = 2;
    // A list inside a list, with a paragraph before the inner one. Depth-first order gives "inner"
    // and then "deep", with no indentation or bullet for the nesting.
    RichBlock nested = block(BlockType::orderedList, {},
                             {paragraph(QStringLiteral("inner")), block(BlockType::bulletList, {},
                                                                        {paragraph(QStringLiteral("deep"))})});
    RichBlock codeWithLanguage = codeBlock(QStringLiteral("let x = 1"));
    codeWithLanguage.language = QStringLiteral("swift");
    // A block carrying both runs and code text contributes both, runs first, then its items.
    RichBlock mixed = block(BlockType::quote, {RichInline::textRun(QStringLiteral("runs"))},
                            {paragraph(QStringLiteral("item"))});
    mixed.text = QStringLiteral("code");

    // Trimming is applied once, to the whole text and not to each piece. "    indented" keeps its
    // blanks after "intro" but loses them as the first line. An empty paragraph adds no line, yet
    // one holding a single space does, so a, space, b gives "a\n \nb". A blank line inside code
    // text also stays, since only whole empty pieces are skipped.
    return {
        {"empty document", {}, QString()},
        {"only an empty paragraph", RichTextDocument::emptyBlocks(), QString()},
        {"runs join without separator, link shows its text",
         {block(BlockType::paragraph,
                {RichInline::textRun(QStringLiteral("See "), std::vector{RichMark::bold}),
                 RichInline::link(QStringLiteral("the slides"), QStringLiteral("https://example.com/s"))})},
         QStringLiteral("See the slides")},
        {"heading then a list of two entries gives three lines",
         {heading, block(BlockType::bulletList, {}, {paragraph(QStringLiteral("one")), paragraph(QStringLiteral("two"))})},
         QStringLiteral("Week 3\none\ntwo")},
        {"empty paragraphs between full ones add no blank lines",
         {paragraph(QStringLiteral("a")), paragraph(QString()), paragraph(QString()), paragraph(QStringLiteral("b"))},
         QStringLiteral("a\nb")},
        {"checklist item is just its text", {ticked}, QStringLiteral("Buy milk")},
        {"nested lists are visited depth first",
         {paragraph(QStringLiteral("before")), nested, paragraph(QStringLiteral("after"))},
         QStringLiteral("before\ninner\ndeep\nafter")},
        {"code block text, not its language", {codeWithLanguage}, QStringLiteral("let x = 1")},
        {"runs, then code text, then items", {mixed}, QStringLiteral("runs\ncode\nitem")},
        {"leading blanks of later code lines stay",
         {paragraph(QStringLiteral("intro")), codeBlock(QStringLiteral("    indented\n\n  more  "))},
         QStringLiteral("intro\n    indented\n\n  more")},
        {"leading blanks of the first line go",
         {codeBlock(QStringLiteral("    indented\n  next")), paragraph(QStringLiteral("tail\n"))},
         QStringLiteral("indented\n  next\ntail")},
        {"whitespace-only run still counts as a line before trimming",
         {paragraph(QStringLiteral("a")), paragraph(QStringLiteral(" ")), paragraph(QStringLiteral("b"))},
         QStringLiteral("a\n \nb")},
        {"empty code text adds nothing", {paragraph(QStringLiteral("x")), codeBlock(QString())}, QStringLiteral("x")},
    };
}

TEST(RichTextPlainText, FollowsTheLineRules)
{
    for (const PlainTextCase &c : plainTextCases()) {
        SCOPED_TRACE(c.name);
        // The blocks are wrapped by withBlocks because plainText() belongs to the document, not to
        // a single block.
        EXPECT_EQ(RichTextDocument::withBlocks(c.blocks).plainText(), c.expected);
    }
}

// --- new documents -------------------------------------------------------------

TEST(RichTextDocument, EmptyBlocksAreOneEmptyParagraphWithAFreshIdentifier)
{
    const std::vector<RichBlock> blocks = RichTextDocument::emptyBlocks();
    // ASSERT and not EXPECT, because front() on an empty vector is undefined behaviour and the
    // test must stop first.
    ASSERT_EQ(blocks.size(), 1u);
    const RichBlock &b = blocks.front();
    EXPECT_EQ(b.type, BlockType::paragraph);
    // Identifiers are upper-case UUIDs without braces. What QUuid::toString() returns by default,
    // lower case in braces, would not match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(b.id)
                    .hasMatch())
        << b.id.toStdString();
    ASSERT_EQ(b.children.size(), 1u);
    EXPECT_EQ(b.children.front(), RichInline::textRun(QString()));
    EXPECT_TRUE(b.items.empty());
    // This asks whether the optionals hold a value, not what the value is, so even a stored false
    // in checked would fail it.
    EXPECT_FALSE(b.level || b.checked || b.language || b.text);
    // A second call must give another id; a cached or static block list would fail here.
    EXPECT_NE(RichTextDocument::emptyBlocks().front().id, b.id);

    const RichTextDocument document = RichTextDocument::withBlocks(blocks);
    // The schema name and version come from withBlocks, so a caller hands over nothing but the
    // blocks.
    EXPECT_EQ(document.schema, QStringLiteral("voxtide.note"));
    EXPECT_EQ(document.version, 1);
    EXPECT_EQ(RichTextDocument::fromJson(document.toJson()), document);
}

// --- decoding ----------------------------------------------------------------

TEST(RichTextDecoding, DocumentNeedsSchemaVersionAndBlocks)
{
    const RichTextDocument empty = RichTextDocument::fromJson(parse(R"({"schema":"voxtide.note","version":1,"blocks":[]})"));
    EXPECT_EQ(empty, RichTextDocument::withBlocks({}));

    // Schema and version must be present and well typed, but their values are not compared with
    // our own. A foreign document decodes and is written back with its own name and version, so
    // code that cares about them has to look at the fields itself.
    const RichTextDocument other = RichTextDocument::fromJson(parse(R"({"schema":"other.doc","version":7,"blocks":[]})"));
    EXPECT_EQ(other.schema, QStringLiteral("other.doc"));
    EXPECT_EQ(other.version, 7);
    EXPECT_EQ(other.toJson(), parse(R"({"schema":"other.doc","version":7,"blocks":[]})").toObject());

    // Here null counts as an error: blocks may be an empty array but not null, unlike children and
    // items within a block. A version of 1.5 or "1" is refused rather than converted.
    for (const char *bad : {
             R"({"schema":"voxtide.note","blocks":[]})",
             R"({"schema":"voxtide.note","version":1})",
             R"({"version":1,"blocks":[]})",
             R"({"schema":"voxtide.note","version":"1","blocks":[]})",
             R"({"schema":"voxtide.note","version":1.5,"blocks":[]})",
             R"({"schema":"voxtide.note","version":1,"blocks":null})",
             R"({"schema":"voxtide.note","version":1,"blocks":{}})",
             R"({"schema":null,"version":1,"blocks":[]})",
             R"([])",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)RichTextDocument::fromJson(parse(bad)), DecodingError);
    }
}

TEST(RichTextDecoding, BlockWithOnlyIdAndTypeHasEmptyListsAndNoOptionals)
{
    const RichBlock b = RichBlock::fromJson(parse(R"({"id":"x","type":"paragraph"})"));
    EXPECT_EQ(b.id, QStringLiteral("x"));
    EXPECT_TRUE(b.children.empty());
    EXPECT_TRUE(b.items.empty());
    EXPECT_FALSE(b.level || b.checked || b.language || b.text);

    // Nulls in the optional keys and in both lists must give the same block as leaving the keys
    // out.
    const RichBlock nulls = RichBlock::fromJson(parse(
        R"({"id":"x","type":"paragraph","children":null,"items":null,"level":null,"checked":null,"language":null,"text":null})"));
    EXPECT_EQ(nulls, b);
}

// Decoding does not filter by type, so a paragraph can carry a level, code text and items in
// memory. They last until the block is next written, when the keys foreign to its type are
// dropped.
TEST(RichTextDecoding, EveryKeyIsReadWhateverTheType)
{
    const RichBlock b = RichBlock::fromJson(parse(R"({"id":"x","type":"paragraph","level":3,"checked":true,
        "language":"c","text":"t","items":[{"id":"y","type":"quote"}],"children":[{"type":"text","text":"hi"}]})"));
    EXPECT_EQ(b.level, 3);
    EXPECT_EQ(b.checked, true);
    EXPECT_EQ(b.language, QStringLiteral("c"));
    EXPECT_EQ(b.text, QStringLiteral("t"));
    ASSERT_EQ(b.items.size(), 1u);
    EXPECT_EQ(b.items.front().type, BlockType::quote);
    ASSERT_EQ(b.children.size(), 1u);
    EXPECT_EQ(b.children.front().text, QStringLiteral("hi"));
}

// There is no partial result: an unknown type, mark or mistyped member at any depth tried here
// throws for the document, so a caller never gets a note with pieces silently missing.
TEST(RichTextDecoding, OneBadPartFailsTheWholeDocument)
{
    // The schema "s" is not what makes these fail, since foreign names are accepted; each string
    // has its own defect further in. A run needs its text key even if the text is empty, and one
    // unknown mark next to a valid one is enough to throw.
    const char *const bad[] = {
        // unknown block type, at the top and deep inside a list
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"table"}]})",
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"bulletList","items":[{"id":"b","type":"Paragraph"}]}]})",
        // unknown run type and unknown mark
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"paragraph","children":[{"type":"image","text":""}]}]})",
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"paragraph","children":[{"type":"text","text":"","marks":["bold","strike"]}]}]})",
        // mistyped members
        R"({"schema":"s","version":1,"blocks":[{"id":1,"type":"paragraph"}]})",
        R"({"schema":"s","version":1,"blocks":[{"type":"paragraph"}]})",
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"heading","level":"2"}]})",
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"checklist","checked":1}]})",
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"code","text":5}]})",
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"paragraph","children":{}}]})",
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"paragraph","children":[{"type":"text"}]}]})",
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"paragraph","children":[{"type":"link","text":"","href":7}]}]})",
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"paragraph","children":[{"type":"text","text":"","marks":"bold"}]}]})",
        R"({"schema":"s","version":1,"blocks":[{"id":"a","type":"paragraph"}, 3]})",
    };
    for (const char *json : bad) {
        SCOPED_TRACE(json);
        EXPECT_THROW((void)RichTextDocument::fromJson(parse(json)), DecodingError);
    }
}

TEST(RichTextDecoding, RunsKeepMarksAndTargets)
{
    const RichInline run = RichInline::fromJson(parse(R"({"type":"text","text":"x","marks":["bold","code"]})"));
    EXPECT_EQ(run, RichInline::textRun(QStringLiteral("x"), std::vector{RichMark::bold, RichMark::code}));
    // A null marks key reads as no marks at all, and the run is written back without the key.
    const RichInline link = RichInline::fromJson(parse(R"({"type":"link","text":"x","href":"https://a.b","marks":null})"));
    EXPECT_EQ(link, RichInline::link(QStringLiteral("x"), QStringLiteral("https://a.b")));
    EXPECT_EQ(link.toJson(), parse(R"({"type":"link","text":"x","href":"https://a.b"})").toObject());
    // A plain run leaves out both marks and href when they are unset, rather than writing nulls.
    EXPECT_EQ(RichInline::textRun(QStringLiteral("y")).toJson(), parse(R"({"type":"text","text":"y"})").toObject());
}

// --- encoding ----------------------------------------------------------------

TEST(RichTextEncoding, WritesOnlyTheKeysOfTheBlockType)
{
    struct Case
    {
        const char *name;
        RichBlock block;
        const char *json;
    };
    // Has no level and carries an item it may not keep, so both the default and the loss show in
    // one case: level 1 is written and the items are not.
    RichBlock heading = block(BlockType::heading, {RichInline::textRun(QStringLiteral("h"))}, {paragraph(QStringLiteral("i"))});
    RichBlock checklist = block(BlockType::checklist);
    // A level belongs to headings, so it must not appear in the checklist's JSON.
    checklist.level = 4;
    RichBlock code = codeBlock(std::nullopt);
    // For a code block the content is its text; runs placed in children are not written.
    code.children = {RichInline::textRun(QStringLiteral("lost"))};
    RichBlock codeWithLanguage = codeBlock(QStringLiteral("x"));
    codeWithLanguage.language = QStringLiteral("py");
    RichBlock paragraphWithItems = paragraph(QStringLiteral("p"));
    paragraphWithItems.items = {paragraph(QStringLiteral("lost"))};
    paragraphWithItems.checked = true;
    // Lists are the reverse of paragraphs: their items are kept and their own runs are dropped.
    RichBlock listWithChildren = block(BlockType::orderedList, {RichInline::textRun(QStringLiteral("lost"))},
                                       {paragraph(QStringLiteral("kept"))});

    const Case cases[] = {
        {"heading without level is written with level 1", heading,
         R"({"id":"B","type":"heading","level":1,"children":[{"type":"text","text":"h"}]})"},
        {"checklist without checked is written unchecked", checklist,
         R"({"id":"B","type":"checklist","checked":false,"children":[]})"},
        {"code without text is written with empty text", code, R"({"id":"B","type":"code","text":""})"},
        {"code with language", codeWithLanguage, R"({"id":"B","type":"code","language":"py","text":"x"})"},
        {"paragraph loses items", paragraphWithItems,
         R"({"id":"B","type":"paragraph","children":[{"type":"text","text":"p"}]})"},
        {"list loses children", listWithChildren,
         R"({"id":"B","type":"orderedList","items":[{"id":"B","type":"paragraph","children":[{"type":"text","text":"kept"}]}]})"},
        {"quote", block(BlockType::quote), R"({"id":"B","type":"quote","children":[]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compares parsed objects instead of text, so the key order in the strings above does not
        // matter, but an extra or missing key does.
        EXPECT_EQ(c.block.toJson(), parse(c.json).toObject());
    }

    // After a round trip the fields foreign to the type are gone.
    const RichBlock back = RichBlock::fromJson(paragraphWithItems.toJson());
    EXPECT_TRUE(back.items.empty());
    EXPECT_FALSE(back.checked);
    EXPECT_TRUE(RichBlock::fromJson(listWithChildren.toJson()).children.empty());
}

// Equality holds because each block sets just the fields its type writes, and sets those that
// would otherwise be defaulted. A heading with no level, for example, would come back with level 1
// and compare as different.
TEST(RichTextEncoding, AFullDocumentSurvivesARoundTrip)
{
    RichBlock heading = block(BlockType::heading, {RichInline::textRun(QStringLiteral("Title"), std::vector{RichMark::italic})});
    heading.level = 2;
    RichBlock item = block(BlockType::checklist, {RichInline::link(QStringLiteral("l"), QStringLiteral("mailto:a@b.c"))});
    item.checked = true;
    RichBlock code = codeBlock(QStringLiteral("x\n y"));
    code.language = QStringLiteral("c");
    // The checklist item sits two lists deep, so recursion through items is exercised in both
    // directions.
    const RichTextDocument document = RichTextDocument::withBlocks(
        {heading, block(BlockType::bulletList, {}, {paragraph(QStringLiteral("a")), block(BlockType::orderedList, {}, {item})}),
         code, block(BlockType::quote, {RichInline::textRun(QStringLiteral("q"))})});
    // Goes through real bytes and not just a JSON object, so the escaping of the newline in the
    // code text is tested as well.
    const QByteArray bytes = Json::serialize(document.toJson());
    EXPECT_EQ(RichTextDocument::fromJson(Json::parse(bytes)), document);
}

} // namespace
