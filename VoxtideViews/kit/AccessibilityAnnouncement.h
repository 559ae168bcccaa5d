#pragma once

#include <QString>

class QWidget;

// Speaks a short confirmation ("Copied") through the screen reader without moving the
// focus. This Qt has no announcement event, so the text goes to a live-region label of
// `source`'s window, whose name change (and alert) the accessibility bridge passes on;
// the same text twice in a row is announced twice. Main thread only.
void announceForAccessibility(QWidget *source, const QString &text);

// The label that carries the announcements of `window`, or null before the first one.
[[nodiscard]] QWidget *accessibilityAnnouncementRegion(const QWidget *window);
