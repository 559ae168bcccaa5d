/*
 * Shared helpers for the model tests: JSON parsing from a literal, a minimal note anchor and a
 * round-trip check for enums.
 */
#pragma once

#include "foundation/JsonCoding.h"
#include "foundation/RawEnum.h"
#include "model/NoteAnchor.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <gtest/gtest.h>

namespace RecordsTest {

inline QJsonValue parse(const char *json)
{
    return Json::parse(QByteArray(json));
}

// Sets only the two required members; the others keep their defaults, so the result equals an
// anchor decoded from those two keys.
inline NoteAnchor anchorAt(const QString &recordingId, qint64 offsetMs)
{
    NoteAnchor anchor;
    anchor.recordingId = recordingId;
    anchor.recordingOffsetMs = offsetMs;
    return anchor;
}

// Every case of `E` reads back from its raw text.
template <typename E>
void expectRawValuesRoundTrip()
{
    for (const E value : allCases<E>())
        EXPECT_EQ(Json::toEnum<E>(QJsonValue(rawValue(value)), "value"), value) << rawValue(value).toStdString();
}

} // namespace RecordsTest
