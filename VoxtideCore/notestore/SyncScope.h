#pragma once

#include <QLatin1StringView>

// A sync scope names whose notes a sync moves: "user:" and the account id, or "guest".
namespace SyncScope {

inline constexpr QLatin1StringView userPrefix{"user:"};

} // namespace SyncScope
