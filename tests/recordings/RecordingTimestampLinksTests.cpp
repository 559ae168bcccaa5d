#include "recordings/RecordingTimestampLinks.h"

#include <QString>

#include <gtest/gtest.h>

TEST(RecordingTimestampLinks, LineNeedingTimestamp)
{
    struct StampCase
    {
        const char16_t *oldText;
        const char16_t *newText;
        std::optional<qsizetype> position;
    };
    const StampCase cases[] = {
        {u"", u"a", 0},                                  // the first character of a note
        {u"Hello", u"Hello!", std::nullopt},             // typing on in a line
        {u"Hello\n", u"Hello\nW", 6},                    // a new line begun
        {u"Hello\n", u"Hello\n  W", 6},                  // after white space
        {u"Hello\n", u"Hello\n ", std::nullopt},         // white space only
        {u"Hello", u"Hello\n", std::nullopt},            // Return alone
        {u"Hello\nWorld", u"Hello\n", std::nullopt},     // a deletion
        {u"Hello\n", u"Hello\n[01:02] x", std::nullopt}, // already stamped
        {u"Hello\n", u"Hello\n [123:45]x", std::nullopt},
        {u"Hello\n", u"Hello\n[1:02] x", 6},             // one digit is no stamp
        {u"a\nb", u"a\nb", std::nullopt},                // equal texts
        {u"a", u"a\nx\ny", 2},                           // the first new line decides
        {u"a\u2028", u"a\u2028x", 2},                    // a line separator ends a line
        {u"a\r\n", u"a\r\nx", 3},                        // CR LF is one break
        {u"ab", u"aXb", std::nullopt},                   // inside a line
        {u"x", u"\U0001F600x", std::nullopt},            // the line's later text is old
        {u"", u"\U0001F600", 0},                         // surrogates are visible
    };
    for (const StampCase &c : cases) {
        const QString oldText = QString::fromUtf16(c.oldText);
        const QString newText = QString::fromUtf16(c.newText);
        EXPECT_EQ(lineNeedingTimestamp(oldText, newText), c.position)
            << oldText.toStdString() << " -> " << newText.toStdString();
    }
}
