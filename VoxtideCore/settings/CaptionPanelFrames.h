#pragma once

#include <QByteArray>
#include <QMap>
#include <QRectF>
#include <QString>
#include <optional>

// The remembered frames of the floating captions window, one per screen layout, in
// screen points (y up).
using CaptionPanelFrames = QMap<QString, QRectF>;

namespace CaptionPanelFramesCoding {

// One compact JSON object whose members are [[x, y], [width, height]]. None when a
// coordinate is not finite: JSON has no number for it, so such a table cannot be stored.
[[nodiscard]] std::optional<QByteArray> encode(const CaptionPanelFrames &frames);

// The whole table or nothing: anything but an object of such rectangles throws
// DecodingError.
[[nodiscard]] CaptionPanelFrames decode(const QByteArray &json);

} // namespace CaptionPanelFramesCoding
