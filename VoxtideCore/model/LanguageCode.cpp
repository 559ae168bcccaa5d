/*
 * Holds the fixed table of the languages' own names, which does not depend on the interface
 * language.
 */
#include "model/LanguageCode.h"

QString nativeName(LanguageCode language)
{
    switch (language) {
    case LanguageCode::english:
        return QStringLiteral("English");
    case LanguageCode::mandarin:
        return QStringLiteral("普通话");
    case LanguageCode::cantonese:
        return QStringLiteral("粤语");
    case LanguageCode::japanese:
        return QStringLiteral("日本語");
    case LanguageCode::korean:
        return QStringLiteral("한국어");
    case LanguageCode::spanish:
        return QStringLiteral("Español");
    case LanguageCode::french:
        return QStringLiteral("Français");
    case LanguageCode::german:
        return QStringLiteral("Deutsch");
    case LanguageCode::portuguese:
        return QStringLiteral("Português");
    case LanguageCode::arabic:
        return QStringLiteral("العربية");
    }
    // Reached only by a value outside the enumeration. Having no default lets compilers warn when
    // a new language is added without a name.
    return {};
}
