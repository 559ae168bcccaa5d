#pragma once

#include <QString>

// The audio source menu as a screen reader reads it. Its menu opens as a popup window,
// which Qt leaves out of the application's tree; so the open menu is read as a child of
// the menu button's own widget, beside the button, as a menu bar's menus are read under
// their titles. Each row is an item that takes the keyboard focus, with its text, whether
// it is the current choice (checked), and a press that chooses it.
//
// Main thread only.
void installAudioSourceMenuAccessible();

// The object name that marks the audio source menu's popup.
inline const QString audioSourceMenuPopupName = QStringLiteral("audio-source-menu");
