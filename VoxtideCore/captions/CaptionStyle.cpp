#include "captions/CaptionStyle.h"

#include "settings/AppPreferences.h"

CaptionStyle CaptionStyle::fromPreferences(const AppPreferences &preferences)
{
    (void)preferences;
    return {};
}

QString captionTimestampText(qint64 startMs)
{
    (void)startMs;
    return {};
}

QString captionAccessibilityLabel(const CaptionTimelinePair &pair, LanguageCode sourceLanguage,
                                  LanguageCode targetLanguage, bool showsSource, bool showsTimestamps)
{
    (void)pair;
    (void)sourceLanguage;
    (void)targetLanguage;
    (void)showsSource;
    (void)showsTimestamps;
    return {};
}
