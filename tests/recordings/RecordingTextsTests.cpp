/*
 * Checks the texts shown for playback rates and for recording titles, mostly through tables of
 * inputs and expected strings. Every call is handed its locale, and the display title also its
 * current time, so the expectations depend neither on the language of the machine nor on its
 * clock.
 */
#include "recordings/PlaybackRateText.h"
#include "recordings/RecordingTitles.h"
#include "support/TestStrings.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

TEST(PlaybackRateText, WholeRatesArePlainAndOthersUseTheLocalesSeparator)
{
    struct RateCase
    {
        float rate;
        QLocale::Language language;
        QLocale::Territory territory;
        const char *text;
        const char *accessibleValue;
    };
    const RateCase cases[] = {
        {1.0f, QLocale::English, QLocale::UnitedStates, "1", "Normal speed"},
        {2.0f, QLocale::English, QLocale::UnitedStates, "2", "2 times speed"},
        {0.75f, QLocale::English, QLocale::UnitedStates, "0.75", "0.75 times speed"},
        {1.25f, QLocale::English, QLocale::UnitedStates, "1.25", "1.25 times speed"},
        {1.5f, QLocale::English, QLocale::UnitedStates, "1.5", "1.5 times speed"},
        // Never more than two fraction digits, and no trailing zero among them.
        {1.1f, QLocale::English, QLocale::UnitedStates, "1.1", "1.1 times speed"},
        {1.333f, QLocale::English, QLocale::UnitedStates, "1.33", "1.33 times speed"},
        // A comma where the locale writes one; a whole rate stays plain there too.
        {0.75f, QLocale::German, QLocale::Germany, "0,75", "0,75 times speed"},
        {1.5f, QLocale::French, QLocale::France, "1,5", "1,5 times speed"},
        {2.0f, QLocale::German, QLocale::Germany, "2", "2 times speed"},
        // Almost 1 is not normal speed, even where it reads as 1.
        {0.999f, QLocale::English, QLocale::UnitedStates, "1", "1 times speed"},
    };
    for (const RateCase &c : cases) {
        const QLocale locale(c.language, c.territory);
        EXPECT_EQ(formatPlaybackRate(c.rate, locale), s(c.text)) << c.rate << " in " << locale.name().toStdString();
        // The label is the plain rate text followed by the multiplication sign U+00D7, so 0.75 in
        // German gives "0,75" and then the sign.
        EXPECT_EQ(playbackRateLabel(c.rate, locale), s(c.text) + QChar(0x00D7));
        EXPECT_EQ(playbackRateAccessibleValue(c.rate, locale), s(c.accessibleValue));
    }
}

// NaN compares unequal to every number, itself included, and infinity has no fraction digits to
// trim, so neither fits the rules for ordinary rates.
TEST(PlaybackRateText, ARateThatIsNoFiniteNumberIsShownAsTheLocaleWritesIt)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    for (const float rate : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()}) {
        const QString text = formatPlaybackRate(rate, locale);
        // The expected text is taken from the locale, so the test does not fix how infinity or NaN
        // is spelled.
        EXPECT_EQ(text, locale.toString(double(rate))) << rate;
        EXPECT_NE(playbackRateAccessibleValue(rate, locale), s("Normal speed"));
    }
}

namespace {

// A missing title (nullopt) and a blank one stay distinct here, so the tests can show that both
// fall back to the date.
Recording titledRecording(std::optional<QString> title, QDateTime createdAt)
{
    Recording recording;
    recording.id = s("r1");
    recording.title = std::move(title);
    recording.createdAt = std::move(createdAt);
    return recording;
}

} // namespace

TEST(RecordingTitles, ATitleOfWhiteSpaceCountsAsNoneAndTheDateStandsIn)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // Both this moment and the creation dates below are local times, so their calendar days
    // compare directly.
    const QDateTime now(QDate(2026, 12, 17), QTime(18, 30));
    struct TitleCase
    {
        std::optional<QString> title;
        QDateTime createdAt;
        const char *display;
    };
    // The date's form follows the calendar, not the time elapsed: 23:59 on the 16th is only 18 and
    // a half hours before now, yet reads as yesterday. March of the same year shows day and time
    // without the year, while December 31, 2025, 351 days back, shows the year and no time. The
    // first case is 400 days old, but its trimmed title wins over any date.
    const TitleCase cases[] = {
        {s("  Linear algebra \n"), now.addDays(-400), "Linear algebra"},
        {s(" \n\u2028 "), QDateTime(QDate(2026, 12, 17), QTime(14, 7)), "Today 2:07\u202FPM"},
        {std::nullopt, QDateTime(QDate(2026, 12, 16), QTime(23, 59)), "Yesterday 11:59\u202FPM"},
        {std::nullopt, QDateTime(QDate(2026, 3, 5), QTime(14, 7)), "Mar 5, 2:07\u202FPM"},
        {std::nullopt, QDateTime(QDate(2025, 12, 31), QTime(9, 0)), "Dec 31, 2025"},
    };
    for (const TitleCase &c : cases) {
        const Recording recording = titledRecording(c.title, c.createdAt);
        QString display = recordingDisplayTitle(recording, now, locale);
        // Locales put a narrow or a plain space before the day period; either reads the same.
        display.replace(QChar(0x202F), QChar(u' '));
        EXPECT_EQ(display, s(c.display).replace(QChar(0x202F), QChar(u' '))) << c.createdAt.toString().toStdString();
        // Only the first case has a title left after trimming. The null check comes first because
        // the optional may be empty when it is dereferenced.
        EXPECT_EQ(recordingTitle(recording).has_value(), c.title && !c.title->trimmed().isEmpty());
    }
}

// No current time is passed in here, so the date cannot turn into "Today" or "Yesterday"; it is
// written in full, with both year and time.
TEST(RecordingTitles, TheNameARenameStartsFromIsTheTitleElseTheDateAndTime)
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QDateTime created(QDate(2025, 3, 5), QTime(14, 7));
    EXPECT_EQ(recordingTitleOrDate(titledRecording(s(" Optics "), created), locale), s("Optics"));
    QString dated = recordingTitleOrDate(titledRecording(std::nullopt, created), locale);
    dated.replace(QChar(0x202F), QChar(u' '));
    EXPECT_EQ(dated, s("Mar 5, 2025, 2:07 PM"));
    // A recording without a valid date still gets a text, never a crash.
    EXPECT_EQ(recordingTitleOrDate(titledRecording(std::nullopt, QDateTime()), locale), QString());
    // The creation time from above serves as the current time here. An invalid date yields an
    // empty text, and QString() equals any empty string, null or not.
    EXPECT_EQ(recordingDisplayTitle(titledRecording(std::nullopt, QDateTime()), created, locale), QString());
}
