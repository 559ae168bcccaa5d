#pragma once

#include <QDateTime>

// Where the realtime socket of a live session stands. `lost` carries the moment the
// connection was last known good; two lost states are equal when their moments are.
class RealtimeConnectionState final
{
public:
    enum class Case {
        lost,
        idle,
        connecting,
        connected,
        ended,
    };

    RealtimeConnectionState() = default;

    [[nodiscard]] static RealtimeConnectionState lost(const QDateTime &since) { return {Case::lost, since}; }
    [[nodiscard]] static RealtimeConnectionState idle() { return {Case::idle, {}}; }
    [[nodiscard]] static RealtimeConnectionState connecting() { return {Case::connecting, {}}; }
    [[nodiscard]] static RealtimeConnectionState connected() { return {Case::connected, {}}; }
    [[nodiscard]] static RealtimeConnectionState ended() { return {Case::ended, {}}; }

    [[nodiscard]] Case state() const { return m_case; }
    [[nodiscard]] bool is(Case c) const { return m_case == c; }
    // Null unless lost.
    [[nodiscard]] const QDateTime &since() const { return m_since; }

    friend bool operator==(const RealtimeConnectionState &a, const RealtimeConnectionState &b)
    {
        return a.m_case == b.m_case && (a.m_case != Case::lost || a.m_since == b.m_since);
    }

private:
    RealtimeConnectionState(Case c, QDateTime since)
        : m_case(c)
        , m_since(std::move(since))
    {
    }

    Case m_case = Case::idle;
    QDateTime m_since;
};
