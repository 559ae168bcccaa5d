#pragma once

#include "captions/CaptionTimelinePair.h"
#include "model/LanguageCode.h"

#include <QString>
#include <QStringView>

class AppPreferences;

// How every caption view draws its rows, from the user's three caption settings: the text
// size, whether the source line shows above the translation, and whether rows show their
// start time. Views build it afresh from the preferences on each update.
struct CaptionStyle
{
    double scale = 1.0; // applied to the caption font sizes
    bool showsSource = true;
    bool showsTimestamps = true;

    friend bool operator==(const CaptionStyle &, const CaptionStyle &) = default;

    [[nodiscard]] static CaptionStyle fromPreferences(const AppPreferences &preferences);
    // Whether a change of the preference under `preferenceKey` (AppPreferences::changed)
    // can change the style: a view that draws by the style rebuilds it on these.
    [[nodiscard]] static bool dependsOn(QStringView preferenceKey);
};

// "01:05" for 65,432 ms; minutes are not wrapped into hours ("100:00"); a negative start
// reads 00:00.
[[nodiscard]] QString captionTimestampText(qint64 startMs);

// What a screen reader says for a row: its time stamp, then the source and the translation
// each after its language's native name ("01:05, English: Hello, Español: Hola").
[[nodiscard]] QString captionAccessibilityLabel(const CaptionTimelinePair &pair, LanguageCode sourceLanguage,
                                                LanguageCode targetLanguage, bool showsSource,
                                                bool showsTimestamps);
