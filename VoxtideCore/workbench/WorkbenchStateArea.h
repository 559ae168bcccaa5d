#pragma once

#include <QObject>

#include <functional>
#include <utility>

// One area of the workbench model's state (capture, live session, captions, notes,
// library, recordings, insights, account, banner). A view subscribes to the areas it
// shows, so that a caption event repaints the captions and nothing else: every write
// of a published value of the area sends `changed` once, after the value is stored,
// also when the written value equals the old one.
//
// Main thread only.
class WorkbenchStateArea : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchStateArea)

public:
    using QObject::QObject;
    ~WorkbenchStateArea() override = default;

Q_SIGNALS:
    void changed();
};

// A published value of an area. set() stores the value, announces the area's change,
// then runs the value's observer, if the model installed one, with the previous value;
// an observer may write other values in turn. Writes from outside the model go through
// set() so that the observers run.
template <typename T>
class Published final
{
public:
    using Observer = std::function<void(const T &old)>;

    explicit Published(WorkbenchStateArea &area, T initial = T{})
        : m_area(area)
        , m_value(std::move(initial))
    {
    }
    Q_DISABLE_COPY_MOVE(Published)

    [[nodiscard]] const T &get() const { return m_value; }

    void set(T value)
    {
        T old = std::exchange(m_value, std::move(value));
        Q_EMIT m_area.changed();
        if (m_observer)
            m_observer(old);
    }

    // An in-place change (an element appended, one entry replaced) is a write of the
    // whole value.
    template <typename Change>
    void modify(Change &&change)
    {
        if (!m_observer) {
            change(m_value);
            Q_EMIT m_area.changed();
            return;
        }
        T old = m_value;
        change(m_value);
        Q_EMIT m_area.changed();
        m_observer(old);
    }

    // Stores and announces without running the observer: only for the model's own
    // writes that must not count as a change of the setting (the stored microphone
    // choice copied in at construction).
    void store(T value)
    {
        m_value = std::move(value);
        Q_EMIT m_area.changed();
    }

    // Installed once, by the model or the area that owns the rule.
    void observe(Observer observer) { m_observer = std::move(observer); }

private:
    WorkbenchStateArea &m_area;
    T m_value;
    Observer m_observer;
};
