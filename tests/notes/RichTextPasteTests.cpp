/*
 * Turns pasted HTML and plain text into lines of inline runs and compares them with expected runs.
 * A line is a list of RichInline values, so the comparisons cover text, marks and links together.
 */
#include "notes/RichTextPaste.h"
#include "notes/RichNoteTestDocuments.h"

#include <gtest/gtest.h>

using namespace RichNoteTestDocuments;

TEST(RichTextPaste, HtmlKeepsOnlyMarksAndAllowedLinks)
{
    const auto lines = RichTextPaste::linesFromHtml(QStringLiteral(
        "<p><span style=\"color:red; font-size:40px; font-family:Comic Sans MS\">big red</span> "
        "<b>bold</b> <i>it</i> <code>code</code> <a href=\"https://ok.example/x\">ok</a> "
        "<a href=\"file:///etc/passwd\">file</a> <a href=\"javascript:alert(1)\">js</a>"
        "<img src=\"tracker.png\"></p><table><tr><td>cell</td></tr></table>"));
    ASSERT_GE(lines.size(), 2u);
    const auto &first = lines[0];
    // The span's colour, size and font are dropped, so its text joins the space after it in one
    // plain run. The file: and javascript: links lose their targets but keep their words, which
    // merge into " file js".
    const std::vector<RichInline> expected{
        plain("big red "),
        marked("bold", {RichMark::bold}),
        plain(" "),
        marked("it", {RichMark::italic}),
        plain(" "),
        marked("code", {RichMark::code}),
        plain(" "),
        RichInline::link("ok", "https://ok.example/x"),
        plain(" file js"),
    };
    EXPECT_EQ(first, expected);
    // The table's cell text stays, as a line of its own.
    bool cellFound = false;
    for (const auto &line : lines) {
        for (const RichInline &run : line)
            cellFound = cellFound || run.text == u"cell";
    }
    EXPECT_TRUE(cellFound);
}

TEST(RichTextPaste, PlainTextIsOneUnmarkedRunPerLine)
{
    const auto lines = RichTextPaste::linesFromPlainText(QStringLiteral("one\r\ntwo\n\nthree"));
    // "\r\n" is a single break, and the empty line between the two "\n" is kept, which makes four
    // lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::vector{plain("one")});
    EXPECT_EQ(lines[1], std::vector{plain("two")});
    EXPECT_TRUE(lines[2].empty());
    EXPECT_EQ(lines[3], std::vector{plain("three")});
}
