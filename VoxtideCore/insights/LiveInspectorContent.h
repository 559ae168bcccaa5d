#pragma once

#include "model/LiveOutline.h"
#include "model/LiveTranslationSummary.h"

#include <variant>

// What the live part of the inspector shows: the outline, else the rolling summary,
// else nothing.
class LiveInspectorContent final
{
public:
    LiveInspectorContent() = default; // empty
    static LiveInspectorContent outline(LiveOutline outline) { return LiveInspectorContent(std::move(outline)); }
    static LiveInspectorContent summary(LiveTranslationSummary summary)
    {
        return LiveInspectorContent(std::move(summary));
    }

    [[nodiscard]] bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    [[nodiscard]] const LiveOutline *outlineIfAny() const { return std::get_if<LiveOutline>(&m_value); }
    [[nodiscard]] const LiveTranslationSummary *summaryIfAny() const
    {
        return std::get_if<LiveTranslationSummary>(&m_value);
    }

    // Same case, and for an outline or a summary an equal payload.
    friend bool operator==(const LiveInspectorContent &, const LiveInspectorContent &) = default;

private:
    template <typename T>
    explicit LiveInspectorContent(T value)
        : m_value(std::move(value))
    {
    }

    std::variant<std::monostate, LiveOutline, LiveTranslationSummary> m_value;
};
