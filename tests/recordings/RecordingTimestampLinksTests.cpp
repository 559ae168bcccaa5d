#include "recordings/RecordingTimestampLinks.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>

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

TEST(RecordingTimestampLinks, StampsAndLinkLabelsReadWholeMinutesAndSeconds)
{
    const struct
    {
        qint64 ms;
        const char16_t *stamp;
        const char16_t *label;
    } cases[] = {
        {0, u"[00:00]", u"Jump to 00:00"},
        {999, u"[00:00]", u"Jump to 00:00"},
        {59'999, u"[00:59]", u"Jump to 00:59"},
        {60'000, u"[01:00]", u"Jump to 01:00"},
        {65'000, u"[01:05]", u"Jump to 01:05"},
        {3'725'000, u"[62:05]", u"Jump to 62:05"},   // minutes are not folded into hours
        {6'000'000, u"[100:00]", u"Jump to 100:00"}, // three digits when it takes them
        {-5, u"[00:00]", u"Jump to 00:00"},          // before the start counts as the start
    };
    for (const auto &c : cases) {
        EXPECT_EQ(timestampBracketLabel(c.ms), QString::fromUtf16(c.stamp)) << c.ms;
        if (c.ms >= 0) {
            EXPECT_EQ(timestampLinkLabel(recordingTimestampLink(u"abc", c.ms)), QString::fromUtf16(c.label)) << c.ms;
        }
    }
}

TEST(RecordingTimestampLinks, ALinkNamesTheRecordingAndTheMomentInMilliseconds)
{
    const struct
    {
        const char16_t *id;
        qint64 ms;
        const char16_t *link;
    } cases[] = {
        {u"abc", 65'000, u"voxtide://recording/abc?t=65000"},
        {u"4f0c2a1e-9b7d-4c3e-8a51-2d6f0e9b7c11", 1'234'567'890,
         u"voxtide://recording/4f0c2a1e-9b7d-4c3e-8a51-2d6f0e9b7c11?t=1234567890"}, // no grouping
        {u"abc", -1, u"voxtide://recording/abc?t=0"},
        {u"a_b.c~d", 1, u"voxtide://recording/a_b.c~d?t=1"}, // unreserved characters stay
    };
    for (const auto &c : cases)
        EXPECT_EQ(recordingTimestampLink(QString::fromUtf16(c.id), c.ms), QString::fromUtf16(c.link));
}

// An id the link could mistake for a query, a fragment or an escape comes back as it
// was: each such character is escaped in the link, never written as itself.
TEST(RecordingTimestampLinks, EveryIdComesBackUnchangedFromItsLink)
{
    const char16_t *const ids[] = {
        u"abc",
        u"100%",       // a bare percent sign
        u"a%41b",      // what reads like an escape
        u"what?t=5",   // what reads like a query
        u"take#2",     // what reads like a fragment
        u"a&t=9",      // what reads like a second item
        u"lecture one", // a space
        u"Vorlesung über Ökonomie",
        u"讲座 \U0001F3A4",
        u"a/b",        // an inner slash
        u"/edge/",     // slashes at the ends
        u"+-=;:@!$'()*,",
    };
    for (const char16_t *raw : ids) {
        const QString id = QString::fromUtf16(raw);
        const QString link = recordingTimestampLink(id, 4'200);
        // The link's own "?" is its first; no "#" or space is written as itself.
        EXPECT_EQ(link.indexOf(u'?'), link.lastIndexOf(QStringLiteral("?t="))) << link.toStdString();
        EXPECT_FALSE(link.contains(u'#') || link.contains(u' ')) << link.toStdString();
        const std::optional<RecordingTimestamp> parsed = parseRecordingTimestampLink(link);
        ASSERT_TRUE(parsed) << link.toStdString();
        EXPECT_EQ(parsed->recordingID, id) << link.toStdString();
        EXPECT_EQ(parsed->ms, 4'200) << link.toStdString();
    }
}

TEST(RecordingTimestampLinks, ParsingReadsTheLinkAsWrittenAndRefusesAnythingElse)
{
    const struct
    {
        const char16_t *link;
        std::optional<RecordingTimestamp> moment;
    } cases[] = {
        {u"voxtide://recording/abc?t=1500", RecordingTimestamp{QStringLiteral("abc"), 1500}},
        {u"voxtide://recording/abc/?t=1500", RecordingTimestamp{QStringLiteral("abc"), 1500}},
        {u"voxtide://recording//abc?t=1500", RecordingTimestamp{QStringLiteral("abc"), 1500}},
        {u"voxtide://recording/a/b?t=1", RecordingTimestamp{QStringLiteral("a/b"), 1}},
        {u"voxtide://recording/abc?t=+7", RecordingTimestamp{QStringLiteral("abc"), 7}},
        {u"voxtide://recording/abc?t=-0", RecordingTimestamp{QStringLiteral("abc"), 0}},
        {u"voxtide://recording/abc?x=1&t=9&t=4", RecordingTimestamp{QStringLiteral("abc"), 9}},
        {u"voxtide://recording/abc?t=9223372036854775807",
         RecordingTimestamp{QStringLiteral("abc"), std::numeric_limits<qint64>::max()}},
        {u"voxtide://recording/abc?t=5#notes", RecordingTimestamp{QStringLiteral("abc"), 5}},
        {u"voxtide://recording/abc?%74=6", RecordingTimestamp{QStringLiteral("abc"), 6}}, // "t" escaped
        {u"voxtide://recording/a%20b?t=2", RecordingTimestamp{QStringLiteral("a b"), 2}},
        {u"voxtide://recording/%C3%BCber?t=3", RecordingTimestamp{QStringLiteral("über"), 3}},
        {u"voxtide://recording/über?t=3", RecordingTimestamp{QStringLiteral("über"), 3}},
        {u"voxtide://recording:80/abc?t=3", RecordingTimestamp{QStringLiteral("abc"), 3}},

        {u"Voxtide://recording/abc?t=1", std::nullopt},        // letter case of the scheme
        {u"voxtide://Recording/abc?t=1", std::nullopt},        // letter case of the host
        {u"https://recording/abc?t=1", std::nullopt},          // another scheme
        {u"voxtide://oauth/callback?t=1", std::nullopt},       // another host
        {u"voxtide:recording/abc?t=1", std::nullopt},          // no host at all
        {u"voxtide://recording/?t=1", std::nullopt},           // an empty id
        {u"voxtide://recording?t=1", std::nullopt},
        {u"voxtide://recording///?t=1", std::nullopt},
        {u"voxtide://recording/abc", std::nullopt},            // no query
        {u"voxtide://recording/abc?", std::nullopt},
        {u"voxtide://recording/abc?x=1", std::nullopt},        // no "t"
        {u"voxtide://recording/abc?T=1", std::nullopt},
        {u"voxtide://recording/abc?t", std::nullopt},          // no value
        {u"voxtide://recording/abc?t&t=2", std::nullopt},      // the first "t" decides
        {u"voxtide://recording/abc?t=", std::nullopt},         // an empty value
        {u"voxtide://recording/abc?t=1.5", std::nullopt},      // a fraction
        {u"voxtide://recording/abc?t=-1", std::nullopt},       // before the start
        {u"voxtide://recording/abc?t=+", std::nullopt},
        {u"voxtide://recording/abc?t=1e3", std::nullopt},
        {u"voxtide://recording/abc?t=%201", std::nullopt},     // a space before the digits
        {u"voxtide://recording/abc?t=9223372036854775808", std::nullopt}, // overflow
        {u"voxtide://recording/abc?t=99999999999999999999", std::nullopt},
        {u"voxtide://recording/a b?t=1", std::nullopt},        // a space is no URL
        {u"voxtide://recording/a%zzb?t=1", std::nullopt},      // a broken escape
        {u"voxtide://recording/abc%?t=1", std::nullopt},
        {u"voxtide://recording/%FF?t=1", std::nullopt},        // bytes that are no UTF-8
        {u"voxtide://recording/a<b>?t=1", std::nullopt},
        {u"voxtide://recording:x/abc?t=1", std::nullopt},      // a port that is no number
        {u"", std::nullopt},
        {u"[00:05]", std::nullopt},
        {u"voxtide", std::nullopt},
        {u"://recording/abc?t=1", std::nullopt},
    };
    for (const auto &c : cases) {
        const QString link = QString::fromUtf16(c.link);
        EXPECT_EQ(parseRecordingTimestampLink(link), c.moment) << link.toStdString();
        EXPECT_EQ(timestampLinkLabel(link).has_value(), c.moment.has_value()) << link.toStdString();
    }
}
