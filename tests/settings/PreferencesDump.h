/*
 * Turns the settings into plain text for comparison. Values come through the getters of
 * AppPreferences, so the text shows defaults and clamped values as a caller would get them, not
 * the raw stored data. Each kind of value has one fixed spelling, and the frames and shortcuts are
 * encoded again from their decoded form.
 */
#pragma once

#include "settings/AppPreferences.h"

#include <QLocale>
#include <QStringList>

// Every setting as the store reads it, one "key=value" line each in the store's key
// order, so two processes' readings compare as text.
inline QString preferencesDump(const AppPreferences &p)
{
    const auto yes = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // Gives the fewest digits that read back as the same double, so unequal values differ in the
    // text while 270.0 is simply "270".
    const auto real = [](double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); };
    // Encoding the frames can yield no value; the marker then shows up in the line, where it
    // cannot be mistaken for an empty table.
    const QByteArray frames = CaptionPanelFramesCoding::encode(p.captionsPanelFrames()).value_or("unencodable");
    const QStringList lines = {
        QStringLiteral("launchAtLogin=") + yes(p.launchAtLogin()),
        QStringLiteral("showsMenuBarIcon=") + yes(p.showsMenuBarIcon()),
        QStringLiteral("appearance=") + rawValue(p.appearance()),
        QStringLiteral("confirmsBeforeStopping=") + yes(p.confirmsBeforeStopping()),
        QStringLiteral("selectedMicrophoneID=") + p.selectedMicrophoneID().value_or(QStringLiteral("(none)")),
        QStringLiteral("defaultInputKind=") + rawValue(p.defaultInputKind()),
        QStringLiteral("textSize=") + rawValue(p.textSize()),
        QStringLiteral("displayMode=") + rawValue(p.displayMode()),
        QStringLiteral("showsTimestamps=") + yes(p.showsTimestamps()),
        QStringLiteral("enhancedTranslation=") + yes(p.enhancedTranslation()),
        QStringLiteral("captionsPanelOpacity=") + real(p.captionsPanelOpacity()),
        QStringLiteral("captionsPanelOnAllSpaces=") + yes(p.captionsPanelOnAllSpaces()),
        QStringLiteral("captionsPanelRemembersPosition=") + yes(p.captionsPanelRemembersPosition()),
        QStringLiteral("captionsPanelFrames=") + QString::fromUtf8(frames),
        QStringLiteral("shortcuts=") + QString::fromUtf8(ShortcutTableCoding::encode(p.shortcuts())),
        QStringLiteral("sidebarCollapsed=") + yes(p.sidebarCollapsed()),
        QStringLiteral("sidebarWidth=") + real(p.sidebarWidth()),
        QStringLiteral("allRecordingsExpanded=") + yes(p.allRecordingsExpanded()),
        QStringLiteral("allNotesExpanded=") + yes(p.allNotesExpanded()),
        QStringLiteral("quickNoteCollapsed=") + yes(p.quickNoteCollapsed()),
        QStringLiteral("quickNoteHeight=") + real(p.quickNoteHeight()),
    };
    // The last line ends in a newline too, so more lines can be appended directly and a search for
    // "key=value\n" also finds the final setting.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
