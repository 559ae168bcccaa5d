// The kit's wrapping into at most so many whole lines: where the lines break, and that the
// last one allowed says when the text goes on.
#include "kit/LineLimitedText.h"
#include "kit/TextStyle.h"
#include "support/TestStrings.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr QChar ellipsis(0x2026);

TEST(LineLimitedText, BreaksWhereTheTextDoesAndMarksOnlyATextThatGoesOn)
{
    const QFont font = textStyleFont(TextStyle::caption);
    // Wide enough that none of the short cases wraps, which leaves the text's own breaks and the
    // line limit to decide the result.
    const qreal wide = 2000;
    struct Case
    {
        const char *name;
        QString text;
        int maxLines;
        QStringList lines;
    };
    // A limit of 0 means no limit, and an empty line in the text counts as a line. With three
    // lines allowed, "G1\nS\nG2\nM" loses its M and the mark goes on G2, while the closing break
    // of "G1\nS\n" opens no third line and so brings no mark.
    const Case cases[] = {
        {"one line", s("Mitosis"), 3, {s("Mitosis")}},
        {"its own breaks", s("Prophase\nMetaphase\n\nAnaphase"), 0,
         {s("Prophase"), s("Metaphase"), QString(), s("Anaphase")}},
        {"as many lines as allowed", s("G1\nS\nG2"), 3, {s("G1"), s("S"), s("G2")}},
        {"one more than allowed", s("G1\nS\nG2\nM"), 3, {s("G1"), s("S"), s("G2") + ellipsis}},
        {"a break at the end is no more", s("G1\nS\n"), 2, {s("G1"), s("S")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineLimitedLines(c.text, font, wide, c.maxLines), c.lines);
    }

    // Wrapped: every line fits its width, and the last allowed one takes what fits of the
    // rest, ending in "…".
    const QString lecture = s("In anaphase the sister chromatids are pulled apart to opposite poles, and in "
                              "telophase two nuclei form again while the cell divides.");
    const QFontMetricsF metrics(font);
    // The width is taken from words of the text in the same font, so the wrapping doesn't hang on
    // one font's metrics. The assertion on the unlimited result makes sure that a limit of three
    // really cuts something off.
    const qreal narrow = metrics.horizontalAdvance(s("the sister chromatids"));
    const QStringList all = lineLimitedLines(lecture, font, narrow, 0);
    ASSERT_GT(all.size(), 3);
    const QStringList three = lineLimitedLines(lecture, font, narrow, 3);
    ASSERT_EQ(three.size(), 3);
    // The limit may change only the last line it allows; the breaks before it have to be those of
    // the unlimited wrapping.
    EXPECT_EQ(three.mid(0, 2), all.mid(0, 2));
    EXPECT_TRUE(three.last().endsWith(ellipsis)) << three.last().toStdString();
    for (const QString &line : three)
        EXPECT_LE(metrics.horizontalAdvance(line), std::ceil(narrow)) << line.toStdString();
}

TEST(LineLimitedText, TheLabelIsAsTallAsTheLinesItShowsAtItsWidth)
{
    LineLimitedLabel label(s("G1\nS\nG2\nM\nCytokinesis"), 3);
    label.setFont(textStyleFont(TextStyle::caption));
    const qreal line = QFontMetricsF(label.font()).lineSpacing();
    // Five lines of text but three allowed, so three count. The height is rounded up once, after
    // multiplying: a spacing of 14.3 gives 42.9 and so 43, not three times 15.
    EXPECT_EQ(label.heightForWidth(400), static_cast<int>(std::ceil(3 * line)));
    label.setText(s("G1"));
    EXPECT_EQ(label.heightForWidth(400), static_cast<int>(std::ceil(line)));
    EXPECT_EQ(label.accessibleName(), s("G1"));
}

} // namespace
