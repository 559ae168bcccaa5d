#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The accessibility events a test program's widgets send, as a screen reader's bridge would
// receive them, recorded while a log lives (one at a time).
//
// This Qt passes events on only while an assistive technology listens, and none ever does on
// the offscreen platform: a program that uses the log links AccessibilityEventLog.cpp, which
// stands in for the function every event goes through (the program exports its symbols for
// that). With no log alive it does what Qt's own does with nobody listening: nothing.
//
// Some events Qt only makes while it knows that a reader listens (a menu's row that takes
// the keyboard is one): a log made with Reader::listening stands in for that knowledge too,
// so that Qt's widgets send what they send to a screen reader.
class AccessibilityEventLog final
{
    Q_DISABLE_COPY_MOVE(AccessibilityEventLog)

public:
    enum class Reader
    {
        absent,
        listening,
    };

    struct Entry
    {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QPointer<QObject> object; // the widget the event is about, or the one holding the item
        int child = -1;           // the item of `object` it is about, when it is one
        QString name;             // the name of what the event is about, as the event came
        QString description;      // and its description then, as a bridge reads it on the event
        QAccessible::Role role = QAccessible::NoRole;
        QAccessible::State changedStates; // which states changed, for a state change
    };

    explicit AccessibilityEventLog(Reader reader = Reader::absent);
    ~AccessibilityEventLog();

    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    // The events of `type` about `object` (any object when null).
    [[nodiscard]] QList<Entry> of(QAccessible::Event type, const QObject *object = nullptr) const;
    // The names `object` was given, in order, empty ones left out.
    [[nodiscard]] QStringList namesOf(const QObject *object) const;
    // What a screen reader was told through the announcement helper in `window` (in any
    // window when null), in order: the name of each notice as it became showing.
    [[nodiscard]] QStringList announced(const QWidget *window = nullptr) const;
    void clear() { m_entries.clear(); }

    // Called by the stand-in for each event.
    void record(QAccessibleEvent *event);

private:
    QList<Entry> m_entries;
    Reader m_reader;

    friend bool QAccessible::isActive();
};
