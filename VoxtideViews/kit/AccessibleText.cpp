#include "kit/AccessibleText.h"

#include <QWidget>

void setAccessibleNameIfChanged(QWidget &widget, const QString &text)
{
    // A null and an empty name read the same; neither is a change to the other.
    if (widget.accessibleName() == text)
        return;
    widget.setAccessibleName(text);
}

void setAccessibleDescriptionIfChanged(QWidget &widget, const QString &text)
{
    if (widget.accessibleDescription() == text)
        return;
    widget.setAccessibleDescription(text);
}
