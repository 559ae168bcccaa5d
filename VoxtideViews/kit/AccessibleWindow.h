#pragma once

#include <QMetaObject>

// Makes every window of the class `windowClass` (a QWidget subclass shown as a window of its
// own) read as a window to assistive technologies, named by its title. Qt gives a plain
// widget the accessibility of a client area even when it is a window: a screen reader sees
// a nameless "filler" and no window to switch to. Call before the first window of the class
// is made or shown; calling again changes nothing. Main thread only.
void readAsAccessibleWindow(const QMetaObject &windowClass);
