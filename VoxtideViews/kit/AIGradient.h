#pragma once

#include <QLinearGradient>
#include <QRectF>

// The gradient of the AI features (the record button's glow, the sparkles of the live
// summary and outline), from the top-leading to the bottom-trailing corner of `bounds`.
[[nodiscard]] QLinearGradient aiGradient(const QRectF &bounds);
