#include "kit/AccessibilityAnnouncement.h"

#include <QAccessible>
#include <QLabel>
#include <QWidget>

namespace {

const QString regionName = QStringLiteral("accessibilityAnnouncement");

} // namespace

QWidget *accessibilityAnnouncementRegion(const QWidget *window)
{
    return window ? window->findChild<QLabel *>(regionName, Qt::FindDirectChildrenOnly) : nullptr;
}

void announceForAccessibility(QWidget *source, const QString &text)
{
    if (!source)
        return;
    QWidget *window = source->window();
    auto *region = static_cast<QLabel *>(accessibilityAnnouncementRegion(window));
    if (!region) {
        // Shown but without size: hidden widgets are not exposed to the screen reader.
        region = new QLabel(window);
        region->setObjectName(regionName);
        region->setGeometry(0, 0, 0, 0);
        region->setAttribute(Qt::WA_TransparentForMouseEvents);
        region->show();
    }
    // Cleared first, so that the same confirmation again is a change the reader hears.
    region->setAccessibleName(QString());
    region->setAccessibleName(text);
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(region, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}
