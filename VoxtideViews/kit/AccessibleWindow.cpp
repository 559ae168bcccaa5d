/*
 * Collects class names and, through one factory installed on first use, gives windows of those
 * classes the Window role.
 */
#include "kit/AccessibleWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSet>
#include <QString>
#include <QWidget>

namespace {

QSet<QString> &windowClassNames()
{
    static QSet<QString> names;
    return names;
}

QAccessibleInterface *accessibleWindowFactory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Qt also asks with base class names, so windows of a subclass match too; a widget of the
    // class embedded in another is left to Qt.
    if (widget == nullptr || !widget->isWindow() || !windowClassNames().contains(className))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void readAsAccessibleWindow(const QMetaObject &windowClass)
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleWindowFactory);
        return true;
    }();
    (void)installed;
    windowClassNames().insert(QString::fromLatin1(windowClass.className()));
}
