#pragma once

#include <QLinearGradient>
#include <QRectF>

// The AI gradient laid over `bounds`, from its top-leading to its bottom-trailing corner:
// the fill of the record button and of the assistant's mark.
[[nodiscard]] QLinearGradient aiGradient(const QRectF &bounds);
