#pragma once

#include <QLocale>
#include <QString>

// The texts of a playback speed, as the speed menu and screen readers give it.

// A whole rate as a plain number ("1", "2"); any other with at most two fraction digits in
// `locale` ("0.75", "1.5"; "0,75" where the decimal separator is a comma). A rate that is
// not a finite number reads as the locale writes it, never as a whole number.
[[nodiscard]] QString formatPlaybackRate(float rate, const QLocale &locale = QLocale());

// The speed menu's label and items: the rate text and "×" (U+00D7), "1.25×".
[[nodiscard]] QString playbackRateLabel(float rate, const QLocale &locale = QLocale());

// What a screen reader says of the speed: "Normal speed" at exactly 1, else the rate text
// and " times speed".
[[nodiscard]] QString playbackRateAccessibleValue(float rate, const QLocale &locale = QLocale());
