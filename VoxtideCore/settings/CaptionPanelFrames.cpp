/*
 * Turns the table of window frames into JSON bytes and back. Neither direction yields part of a
 * table: encoding gives no result and decoding throws as soon as one frame is unfit.
 */
#include "settings/CaptionPanelFrames.h"

#include "foundation/JsonCoding.h"

#include <cmath>

namespace CaptionPanelFramesCoding {

namespace {

// A two-element array of numbers.
std::pair<double, double> pair(const QJsonValue &json)
{
    const QJsonArray array = Json::requireArray(json, "frame pair");
    if (array.size() != 2 || !array.at(0).isDouble() || !array.at(1).isDouble())
        throw DecodingError("frame pair is not two numbers");
    return {array.at(0).toDouble(), array.at(1).toDouble()};
}

} // namespace

std::optional<QByteArray> encode(const CaptionPanelFrames &frames)
{
    // The layout keys are made from screen names, so the members go through
    // QJsonObject, which escapes them.
    QJsonObject object;
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        const QRectF &frame = it.value();
        for (const double value : {frame.x(), frame.y(), frame.width(), frame.height()}) {
            if (!std::isfinite(value))
                return std::nullopt;
        }
        // A frame at (10, 20), 300 wide and 80 high, becomes [[10,20],[300,80]], the shape
        // decode() takes apart.
        object.insert(it.key(), QJsonArray{QJsonArray{frame.x(), frame.y()}, QJsonArray{frame.width(), frame.height()}});
    }
    return Json::serialize(object);
}

CaptionPanelFrames decode(const QByteArray &json)
{
    const QJsonObject object = Json::requireObject(Json::parse(json), "caption panel frames");
    CaptionPanelFrames frames;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonArray rect = Json::requireArray(it.value(), "frame");
        // The length is checked first, since at() past the end gives an undefined value instead of
        // failing.
        if (rect.size() != 2)
            throw DecodingError("frame is not an origin and a size");
        const auto [x, y] = pair(rect.at(0));
        const auto [width, height] = pair(rect.at(1));
        frames.insert(it.key(), QRectF(x, y, width, height));
    }
    return frames;
}

} // namespace CaptionPanelFramesCoding
