#pragma once

#include <QString>

class QWidget;

// Speaks a short text ("Copied", a banner's error, a new caption) through the screen reader
// without moving the focus.
//
// This Qt has no announcement event, its bridge passes no alert on, and Orca ignores name
// changes of labels and the appearance of plain panes. What it does speak at once is an
// object of the notification role that becomes showing: so each call shows a notice of its
// own, a child of `source`'s window with the text as its name, zero-sized (the bridge reports
// it showing all the same) and never focusable, hides it a moment later and deletes it after
// a while. One notice per call keeps each text its own: a reader that reads the name only
// when it gets to the event still finds the text that was announced, and the same text twice
// is said twice. An empty text is said by nobody and is not shown. Main thread only.
void announceForAccessibility(QWidget *source, const QString &text);

// The notice `window` showed last, while it is kept; null before the first announcement.
[[nodiscard]] QWidget *accessibilityAnnouncementRegion(const QWidget *window);
