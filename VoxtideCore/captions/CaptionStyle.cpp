#include "captions/CaptionStyle.h"

#include "foundation/MomentText.h"
#include "settings/AppPreferences.h"

#include <QStringList>

CaptionStyle CaptionStyle::fromPreferences(const AppPreferences &preferences)
{
    // The store's reads already give the defaults the style wants: no text size or an
    // unknown one reads as "m" (scale 1), an unknown display mode as source and
    // translation, a time stamp value that is not a Boolean as shown.
    return CaptionStyle{
        .scale = ::scale(preferences.textSize()),
        .showsSource = preferences.displayMode() == CaptionDisplayMode::sourceAndTranslation,
        .showsTimestamps = preferences.showsTimestamps(),
    };
}

bool CaptionStyle::dependsOn(QStringView preferenceKey)
{
    return preferenceKey == PreferenceKey::textSize || preferenceKey == PreferenceKey::displayMode
           || preferenceKey == PreferenceKey::showsTimestamps;
}

QString captionTimestampText(qint64 startMs)
{
    return momentText(startMs);
}

QString captionAccessibilityLabel(const CaptionTimelinePair &pair, LanguageCode sourceLanguage,
                                  LanguageCode targetLanguage, bool showsSource, bool showsTimestamps)
{
    QStringList parts;
    if (showsTimestamps)
        parts.append(captionTimestampText(pair.startMs));
    if (showsSource && pair.source && !pair.source->text.isEmpty())
        parts.append(nativeName(sourceLanguage) + QStringLiteral(": ") + pair.source->text);
    if (pair.translation && !pair.translation->text.isEmpty())
        parts.append(nativeName(targetLanguage) + QStringLiteral(": ") + pair.translation->text);
    return parts.join(QStringLiteral(", "));
}
