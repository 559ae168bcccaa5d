#pragma once

#include <QString>

class QWidget;

// Gives `widget` the accessible name `text`, and only when it differs from the one it
// has. This Qt announces NameChanged on every call, changed or not, and the views set
// their names again on each refresh (the toolbar with every second of a recording, the
// captions with every update): a screen reader would read the focused control out again
// each time. Main thread only.
void setAccessibleNameIfChanged(QWidget &widget, const QString &text);

// The same for the accessible description, which this Qt announces on every call too.
void setAccessibleDescriptionIfChanged(QWidget &widget, const QString &text);
