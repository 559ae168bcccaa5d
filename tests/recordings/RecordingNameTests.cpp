// The rule for a name the user gives a recording.

#include "recordings/RecordingName.h"

#include <QString>

#include <gtest/gtest.h>

// Runs each typed name through validatedRecordingName and compares the result with an expected
// optional: a string, perhaps empty, means accepted, and nullopt means refused. White space is
// trimmed before the length is measured, so three spaces, 80 letters and a line feed still pass.
// An emoji counts as two units: 78 letters and one make 80 and pass, 79 and one make 81 and fail.
// The second test pins the text shown for the limit.
TEST(RecordingName, ANameIsTrimmedThenHeldToEightyUtf16UnitsWithoutControlCharacters)
{
    const QString eighty(80, u'a');
    const QString emoji = QString::fromUtf16(u"\U0001F3A4"); // two UTF-16 units
    const struct
    {
        const char *what;
        QString typed;
        std::optional<QString> name;
    } cases[] = {
        {"a plain name", QStringLiteral("Week 3: Thermodynamics"), QStringLiteral("Week 3: Thermodynamics")},
        {"the empty name", QString(), QString()},
        {"only white space", QStringLiteral(" \t\n "), QString()},
        {"spaces and line breaks at the ends", QStringLiteral("\n  Lecture 1 \r\n\t"), QStringLiteral("Lecture 1")},
        {"other line breaks at the ends", QString::fromUtf16(u"\u2028\u0085Lecture\u2029\u00A0"),
         QStringLiteral("Lecture")},
        {"exactly 80 units", eighty, eighty},
        {"81 units", eighty + u'a', std::nullopt},
        {"80 units once trimmed", QStringLiteral("   ") + eighty + QStringLiteral("\n"), eighty},
        {"78 units and an emoji", QString(78, u'a') + emoji, QString(78, u'a') + emoji},
        {"79 units and an emoji", QString(79, u'a') + emoji, std::nullopt},
        {"a line feed inside", QStringLiteral("Week\n3"), std::nullopt},
        {"a carriage return inside", QStringLiteral("Week\r3"), std::nullopt},
        {"a tab inside", QStringLiteral("Week\t3"), std::nullopt},
        {"U+0001 inside", QStringLiteral("Week") + QChar(0x01) + QStringLiteral("3"), std::nullopt},
        {"DEL inside", QStringLiteral("Week") + QChar(0x7F) + QStringLiteral("3"), std::nullopt},
        {"a line separator inside", QString::fromUtf16(u"Week\u20283"), QString::fromUtf16(u"Week\u20283")},
        {"U+0085 inside", QString::fromUtf16(u"Week\u00853"), QString::fromUtf16(u"Week\u00853")},
    };
    // A failed EXPECT_EQ does not stop the loop, so the row's description is printed to tell which
    // name went wrong.
    for (const auto &c : cases)
        EXPECT_EQ(validatedRecordingName(c.typed), c.name) << c.what;
}

TEST(RecordingName, TheLengthMessageNamesTheLimit)
{
    // The number is written out here, so a change of the limit has to change this text as well.
    EXPECT_EQ(RecordingName::lengthMessage(),
              QStringLiteral("A recording name can be up to 80 characters, without line breaks."));
}
