/*
 * Routes Qt's accessibility events into the live log and answers questions about them afterwards.
 * The two QAccessible functions defined here reach the log through one file-level pointer, which
 * the log's constructor sets and its destructor clears. Each event is copied into an entry as it
 * arrives, and the queries filter those entries in order of arrival.
 */
#include "support/AccessibilityEventLog.h"

#include <QWidget>

namespace {

// Not owning. The destructor resets it to null and restores no earlier log, so logs must not
// overlap.
AccessibilityEventLog *liveAccessibilityEventLog = nullptr;

} // namespace

void QAccessible::updateAccessibility(QAccessibleEvent *event)
{
    if (liveAccessibilityEventLog)
        liveAccessibilityEventLog->record(event);
}

bool QAccessible::isActive()
{
    return liveAccessibilityEventLog && liveAccessibilityEventLog->m_reader == AccessibilityEventLog::Reader::listening;
}

AccessibilityEventLog::AccessibilityEventLog(Reader reader)
    : m_reader(reader)
{
    liveAccessibilityEventLog = this;
}

AccessibilityEventLog::~AccessibilityEventLog()
{
    liveAccessibilityEventLog = nullptr;
}

void AccessibilityEventLog::record(QAccessibleEvent *event)
{
    Entry entry;
    entry.type = event->type();
    entry.object = event->object();
    entry.child = event->child();
    // The cast is valid only for this event type, hence the check first.
    if (event->type() == QAccessible::StateChanged)
        entry.changedStates = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    // Without an interface the name and description stay empty and the role stays NoRole.
    if (QAccessibleInterface *about = event->accessibleInterface()) {
        entry.name = about->text(QAccessible::Name);
        entry.description = about->text(QAccessible::Description);
        entry.role = about->role();
        if (!entry.object) {
            // An item without an object of its own: the widget that holds it, and its place.
            if (QAccessibleInterface *holder = about->parent()) {
                entry.object = holder->object();
                entry.child = holder->indexOfChild(about);
            }
        }
    }
    m_entries.append(entry);
}

QList<AccessibilityEventLog::Entry> AccessibilityEventLog::of(QAccessible::Event type, const QObject *object) const
{
    QList<Entry> found;
    for (const Entry &entry : m_entries) {
        // The entry's pointer turns null when its object is destroyed, so events of a deleted
        // widget are found only when no object is given.
        if (entry.type == type && (!object || entry.object == object))
            found.append(entry);
    }
    return found;
}

QStringList AccessibilityEventLog::namesOf(const QObject *object) const
{
    QStringList names;
    for (const Entry &entry : m_entries) {
        if (entry.type == QAccessible::NameChanged && entry.object == object && !entry.name.isEmpty())
            names.append(entry.name);
    }
    return names;
}

QStringList AccessibilityEventLog::announced(const QWidget *window) const
{
    QStringList texts;
    for (const Entry &entry : m_entries) {
        if (entry.type != QAccessible::ObjectShow || entry.role != QAccessible::Notification)
            continue;
        const auto *notice = qobject_cast<const QWidget *>(entry.object.data());
        // A notice whose widget is gone still counts when no window is given, but matches no
        // particular window.
        if (!window || (notice && notice->window() == window))
            texts.append(entry.name);
    }
    return texts;
}
