// The caption style read from the preferences, the time stamp text and what a screen
// reader says for a caption row.
#include "captions/CaptionStyle.h"

#include "settings/AppPreferences.h"
#include "settings/UserDefaults.h"
#include "support/TestStrings.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

// Beside the type, where the test's printing looks for it.
void PrintTo(const CaptionStyle &style, std::ostream *os)
{
    *os << "{scale " << style.scale << ", source " << style.showsSource << ", timestamps " << style.showsTimestamps
        << '}';
}

namespace {

// Each test gets a new fixture, and so a preferences file of its own in a temporary folder. The
// members must stay in this order: the store takes its path from the folder and the preferences
// work on the store. Destruction runs the other way, so the folder goes last.
class CaptionStyleTest : public ::testing::Test
{
protected:
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("Voxtide/Voxtide.json"))};
    AppPreferences preferences{defaults};
};

// The text size picks the scale: s gives 0.85, m 1.0, l 1.2 and xl 1.45. The match is exact, so
// "XL" and "medium" count as unknown and give 1.0. A value of the wrong type is not converted
// either: the text "false" and the number 0 both leave the time stamps on, where a plain
// QVariant::toBool would turn them off.
TEST_F(CaptionStyleTest, ReadsTheThreeSettingsAsStoredWithTheirDefaultsForAnythingElse)
{
    // An invalid QVariant stands for a key that is not stored; the loop below turns it into a
    // removal.
    const QVariant none;
    struct Case
    {
        const char *name;
        QVariant textSize;
        QVariant displayMode;
        QVariant showsTimestamps;
        CaptionStyle style;
    };
    const Case cases[] = {
        {"nothing stored", none, none, none, {1.0, true, true}},
        {"s", s("s"), none, none, {0.85, true, true}},
        {"m", s("m"), none, none, {1.0, true, true}},
        {"l", s("l"), none, none, {1.2, true, true}},
        {"xl", s("xl"), none, none, {1.45, true, true}},
        {"XL in capitals", s("XL"), none, none, {1.0, true, true}},
        {"the word medium", s("medium"), none, none, {1.0, true, true}},
        {"a number", 2, none, none, {1.0, true, true}},
        {"translation only", none, s("translationOnly"), none, {1.0, false, true}},
        {"source and translation", none, s("sourceAndTranslation"), none, {1.0, true, true}},
        {"unknown mode", none, s("TranslationOnly"), none, {1.0, true, true}},
        {"time stamps off", none, none, false, {1.0, true, false}},
        {"time stamps on", none, none, true, {1.0, true, true}},
        {"time stamps as text", none, none, s("false"), {1.0, true, true}},
        {"time stamps as a number", none, none, 0, {1.0, true, true}},
        {"all three", s("s"), s("translationOnly"), false, {0.85, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::pair<QLatin1StringView, QVariant> stored[] = {
            {PreferenceKey::textSize, c.textSize},
            {PreferenceKey::displayMode, c.displayMode},
            {PreferenceKey::showsTimestamps, c.showsTimestamps},
        };
        // The cases share one store, so a key without a value has to be removed; otherwise the
        // value of an earlier row would still be read here.
        for (const auto &[key, value] : stored) {
            if (value.isValid())
                defaults.set(key, value);
            else
                defaults.remove(key);
        }
        EXPECT_EQ(CaptionStyle::fromPreferences(preferences), c.style);
    }
}

TEST_F(CaptionStyleTest, AViewRebuildsItsStyleOnTheChangesOfItsThreeSettings)
{
    QSignalSpy changes(&preferences, &AppPreferences::changed);
    preferences.setTextSize(CaptionTextSize::l);
    preferences.setDisplayMode(CaptionDisplayMode::translationOnly);
    preferences.setShowsTimestamps(false);
    preferences.setCaptionsPanelOpacity(0.7);
    preferences.setAppearance(AppearanceChoice::dark);
    // One signal for each setter. The count includes the opacity and the appearance, so the filter
    // below has two keys to reject.
    ASSERT_EQ(changes.size(), 5);

    // The key is the first argument of the signal. The signals are recorded in the order of the
    // setters, so the expected list has that order too.
    QStringList rebuilds;
    for (const QList<QVariant> &change : changes) {
        if (CaptionStyle::dependsOn(change.at(0).toString()))
            rebuilds.append(change.at(0).toString());
    }
    EXPECT_EQ(rebuilds, (QStringList{PreferenceKey::textSize, PreferenceKey::displayMode,
                                     PreferenceKey::showsTimestamps}));
    // A view asks dependsOn when to rebuild and fromPreferences what to show. Both must cover the
    // same settings, or the view would keep an outdated style.
    EXPECT_EQ(CaptionStyle::fromPreferences(preferences), (CaptionStyle{1.2, false, false}));
}

// Whole minutes come first, then the seconds left over, with fractions cut off: 65,432 ms is one
// minute and 5,432 ms, so "01:05". The minutes have at least two digits and grow past them, as
// 6,000,000 ms gives "100:00". A negative start reads as zero. The smallest qint64 is among the
// cases because it has no positive counterpart and cannot simply be negated.
TEST(CaptionTimestampText, MinutesAndSecondsOfTheStartNeverWrappedIntoHours)
{
    struct Case
    {
        qint64 startMs;
        const char *text;
    };
    const Case cases[] = {
        {0, "00:00"},
        {999, "00:00"},
        {59'999, "00:59"},
        {60'000, "01:00"},
        {65'432, "01:05"},
        {5'999'999, "99:59"},
        {6'000'000, "100:00"},
        {36'000'000, "600:00"},
        {-1, "00:00"},
        {-65'432, "00:00"},
        {std::numeric_limits<qint64>::min(), "00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.startMs);
        EXPECT_EQ(captionTimestampText(c.startMs), s(c.text));
    }
}

// The label is made of up to three parts joined by ", ". A line whose text is missing or empty
// drops out together with its language name, so no separator is left dangling: with the time stamp
// alone the label is just "00:01", and with nothing to read it is empty.
TEST(CaptionAccessibilityLabel, ReadsTheTimeThenEachShownLineAfterItsLanguage)
{
    // Only the text is filled in. The language names in the labels follow the two language
    // arguments of the call, not the language field of the segments.
    const auto segment = [](const char *text) {
        TranscriptSegment segment;
        segment.text = s(text);
        return segment;
    };
    struct Case
    {
        const char *name;
        qint64 startMs;
        std::optional<TranscriptSegment> source;
        std::optional<TranscriptSegment> translation;
        bool showsSource;
        bool showsTimestamps;
        const char *label;
    };
    const Case cases[] = {
        {"everything", 65'432, segment("Hello"), segment("Hola"), true, true, "01:05, English: Hello, Español: Hola"},
        {"negative start", -500, segment("Hello"), segment("Hola"), true, true, "00:00, English: Hello, Español: Hola"},
        {"no time stamps", 65'432, segment("Hello"), segment("Hola"), true, false, "English: Hello, Español: Hola"},
        {"no source line", 65'432, segment("Hello"), segment("Hola"), false, true, "01:05, Español: Hola"},
        {"empty translation", 1000, segment("Hello"), segment(""), true, false, "English: Hello"},
        {"missing translation", 1000, segment("Hello"), std::nullopt, true, false, "English: Hello"},
        {"empty source", 1000, segment(""), segment("Hola"), true, false, "Español: Hola"},
        {"source hidden, no translation", 1000, segment("Hello"), std::nullopt, false, false, ""},
        {"neither text", 1000, segment(""), segment(""), true, false, ""},
        {"neither text, time stamps on", 1000, std::nullopt, std::nullopt, true, true, "00:01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaptionTimelinePair pair;
        pair.id = s("row");
        pair.startMs = c.startMs;
        pair.source = c.source;
        pair.translation = c.translation;
        EXPECT_EQ(captionAccessibilityLabel(pair, LanguageCode::english, LanguageCode::spanish, c.showsSource,
                                            c.showsTimestamps),
                  s(c.label));
    }

    // The names are the languages' own, in their own scripts.
    CaptionTimelinePair pair;
    // The start is not set because this call leaves the time stamp out.
    pair.source = segment("Good morning");
    pair.translation = segment("早上好");
    EXPECT_EQ(captionAccessibilityLabel(pair, LanguageCode::english, LanguageCode::mandarin, true, false),
              s("English: Good morning, ") + nativeName(LanguageCode::mandarin) + s(": 早上好"));
}

} // namespace
