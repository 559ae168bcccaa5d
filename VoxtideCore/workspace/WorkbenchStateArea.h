#pragma once

#include <QObject>

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

// One area of the workbench model's state (capture, live session, clock, captions, notes,
// library, recordings, insights, account, banner). A view subscribes to the areas it
// shows, so that a caption event repaints the captions and nothing else: `changed` is
// sent once for every write of a published value of the area that changed it, after the
// value is stored; a write of an equal value is silent.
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

// A published value of an area. set() stores the value and, when it differs from the old
// one, announces the area's change, then runs the value's observer, if the model installed
// one, with the previous value; an observer may write other values in turn. A write of an
// equal value neither announces nor runs the observer, so an observer sees changes only;
// a rule that must also follow writes of an equal value belongs to the operation that
// writes, which learns from the result of set() whether anything changed. Writes from
// outside the model go through set() so that the observers run.
template <typename T>
    requires std::equality_comparable<T>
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

    // Returns whether the value changed.
    bool set(T value)
    {
        if (value == m_value)
            return false;
        T old = std::exchange(m_value, std::move(value));
        Q_EMIT m_area.changed();
        if (m_observer)
            m_observer(old);
        return true;
    }

    // set() that hands the value it replaced back, for a caller that frees a large one
    // elsewhere; an equal value is neither stored nor announced, and comes back instead.
    T exchange(T value)
    {
        if (value == m_value)
            return value;
        T old = std::exchange(m_value, std::move(value));
        Q_EMIT m_area.changed();
        if (m_observer)
            m_observer(old);
        return old;
    }

    // An in-place change (an element appended, one entry replaced) is a write of the whole
    // value. A change that returns bool says itself whether it changed anything, which
    // spares a copy and a comparison of a large value on every write (a long transcript);
    // it must not claim "unchanged" after changing the value. Any other change is compared
    // with a copy of the old value. Returns whether the value changed.
    template <typename Change>
        requires std::invocable<Change &, T &>
    bool modify(Change &&change)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<Change &, T &>, bool>) {
            if (!m_observer) {
                if (!change(m_value))
                    return false;
                Q_EMIT m_area.changed();
                return true;
            }
            T old = m_value;
            if (!change(m_value))
                return false;
            Q_EMIT m_area.changed();
            m_observer(old);
            return true;
        } else {
            T old = m_value;
            change(m_value);
            if (m_value == old)
                return false;
            Q_EMIT m_area.changed();
            if (m_observer)
                m_observer(old);
            return true;
        }
    }

    // Stores and announces a change without running the observer: only for the model's
    // own writes that must not count as a change of the setting (the stored microphone
    // choice copied in at construction). An equal value is silent. Returns whether the
    // value changed.
    bool store(T value)
    {
        if (value == m_value)
            return false;
        m_value = std::move(value);
        Q_EMIT m_area.changed();
        return true;
    }

    // Changes the value in place and announces the change when `change` returns true,
    // without copying the old value and without running the observer: only for changes
    // the observer has no part in (an element of a large list edited where it stands,
    // when the observer watches which elements leave), or whose part the caller plays
    // itself right after (announcing the elements it took out). Returns what `change`
    // returned.
    template <typename Change>
        requires std::is_same_v<std::invoke_result_t<Change &, T &>, bool>
    bool modifyInPlace(Change &&change)
    {
        if (!change(m_value))
            return false;
        Q_EMIT m_area.changed();
        return true;
    }

    // Installed once, by the model or the area that owns the rule.
    void observe(Observer observer) { m_observer = std::move(observer); }

private:
    WorkbenchStateArea &m_area;
    T m_value;
    Observer m_observer;
};
