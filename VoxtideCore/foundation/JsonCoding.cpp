/*
 * Reads typed values out of Qt's JSON classes and writes dates and documents back. Strict readers
 * throw DecodingError for a missing or mistyped member, optional ones accept absence but still
 * throw for a wrong type, and lenient ones turn every mismatch into none. Whole numbers and dates
 * go through two shared helpers that answer none instead of throwing, so each reader decides for
 * itself what a failure means. Nothing here keeps state between calls.
 */
#include "foundation/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace Json {

namespace {

// Never returns, which lets the readers below end on it without a return value. The key is copied
// by its length, since a string view need not end in a zero byte.
[[noreturn]] void fail(const char *problem, QLatin1StringView key)
{
    throw DecodingError(std::string(problem) + " \"" + std::string(key.data(), std::size_t(key.size())) + '"');
}

template <typename Value> // QJsonValue or QJsonValueConstRef
std::optional<qint64> wholeNumber(const Value &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Read as an integer, never through toDouble(): the parser keeps a whole number that
    // fits 64 bits as an integer, and a double would change times and revisions past 2^53.
    // toInteger() hands back the default for a fraction, a non-finite number and anything
    // beyond 64 bits, so the default itself counts only where the number is exactly it.
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    const qint64 n = value.toInteger(notWhole);
    if (n == notWhole && value.toDouble() != -9223372036854775808.0)
        return std::nullopt;
    return n;
}

// Null and a missing key both mean "absent" for an optional member.
bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Gives none for a missing, mistyped or malformed value alike; callers that treat absence
// differently must test for it first.
std::optional<QDateTime> dateFrom(const QJsonValue &value, DateCoding coding)
{
    switch (coding) {
    case DateCoding::iso8601:
        if (value.isString())
            return WireDate::parseISO8601(value.toString());
        return std::nullopt;
    case DateCoding::referenceSeconds:
        if (value.isDouble() && std::isfinite(value.toDouble()))
            return WireDate::fromReferenceSeconds(value.toDouble());
        return std::nullopt;
    }
    // Reached only when the coding holds a value outside the cases above.
    return std::nullopt;
}

} // namespace

QJsonValue parse(const QByteArray &bytes)
{
    // QJsonDocument only takes objects and arrays at the top; wrapping the bytes in
    // an array also admits a bare scalar, as the server's plain JSON readers do.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    // The size check keeps the wrapping honest: "5" becomes "[5]" and gives 5, while empty input
    // becomes "[]" and "1,2" becomes "[1,2]", and both are refused for not holding exactly one
    // element.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw DecodingError("not JSON");
    return document.array().first();
}

// Reports failure as none where parse() throws, and a valid document with an array at the top
// counts as failure too.
std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QJsonObject requireObject(const QJsonValue &value, const char *what)
{
    // Without this check toObject() would quietly give an empty object for any other type, and the
    // error would surface later as a missing member.
    if (!value.isObject())
        throw DecodingError(std::string(what) + " is not an object");
    return value.toObject();
}

QJsonArray requireArray(const QJsonValue &value, const char *what)
{
    if (!value.isArray())
        throw DecodingError(std::string(what) + " is not an array");
    return value.toArray();
}

QByteArray serialize(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray serialize(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// True for a missing key and for null; false for an empty string, 0 or false, which are values.
bool isAbsent(const QJsonObject &object, QLatin1StringView key)
{
    return absent(object.value(key));
}

QString toString(const QJsonValue &value, const char *what)
{
    if (!value.isString())
        throw DecodingError(std::string(what) + " is not a string");
    return value.toString();
}

qint64 toInteger(const QJsonValue &value, const char *what)
{
    if (const auto n = wholeNumber(value))
        return *n;
    throw DecodingError(std::string(what) + " is not a whole number");
}

// The overloads for QJsonValueConstRef take an element straight from iterating a const array or
// object, without first making a QJsonValue of it.
QString toString(QJsonValueConstRef value, const char *what)
{
    if (!value.isString())
        throw DecodingError(std::string(what) + " is not a string");
    return value.toString();
}

qint64 toInteger(QJsonValueConstRef value, const char *what)
{
    if (const auto n = wholeNumber(value))
        return *n;
    throw DecodingError(std::string(what) + " is not a whole number");
}

bool toBoolean(QJsonValueConstRef value, const char *what)
{
    if (!value.isBool())
        throw DecodingError(std::string(what) + " is not a Boolean");
    return value.toBool();
}

QDateTime toDate(const QJsonValue &value, DateCoding coding, const char *what)
{
    if (const auto d = dateFrom(value, coding))
        return *d;
    throw DecodingError(std::string(what) + " is not a date in the expected form");
}

QString string(const QJsonObject &object, QLatin1StringView key)
{
    // value() gives an undefined value for a missing key, so the one type test below catches
    // absence, null and a wrong type together.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        fail("missing or mistyped string", key);
    return value.toString();
}

// The optional readers look the key up once: records with many optional members
// (a realtime event has 23) are decoded many times a second.
std::optional<QString> optionalString(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return std::nullopt;
    // Absence has been dealt with, so a number or object here is an error and is not passed off as
    // none.
    if (!value.isString())
        fail("mistyped string", key);
    return value.toString();
}

bool boolean(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        fail("missing or mistyped Boolean", key);
    return value.toBool();
}

std::optional<bool> optionalBoolean(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isBool())
        fail("mistyped Boolean", key);
    return value.toBool();
}

// A fraction such as 2.5 fails here just as a missing key does; nothing is rounded.
qint64 integer(const QJsonObject &object, QLatin1StringView key)
{
    if (const auto n = wholeNumber(object.value(key)))
        return *n;
    fail("missing or mistyped whole number", key);
}

std::optional<qint64> optionalInteger(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return std::nullopt;
    // Tested after absence, because wholeNumber() answers none both for null and for a mistyped
    // value.
    if (const auto n = wholeNumber(value))
        return *n;
    fail("mistyped whole number", key);
}

// Takes fractions and whole numbers alike, but as a double: a whole number beyond 2^53 may lose
// its last digits, so exact ones belong in integer().
double number(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        fail("missing or mistyped number", key);
    return value.toDouble();
}

std::optional<double> optionalNumber(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isDouble())
        fail("mistyped number", key);
    return value.toDouble();
}

QDateTime date(const QJsonObject &object, QLatin1StringView key, DateCoding coding)
{
    if (const auto d = dateFrom(object.value(key), coding))
        return *d;
    fail("missing or malformed date", key);
}

std::optional<QDateTime> optionalDate(const QJsonObject &object, QLatin1StringView key, DateCoding coding)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return std::nullopt;
    // Text that does not parse as a date throws, even though the member is optional; only null or
    // a missing key gives none.
    if (const auto d = dateFrom(value, coding))
        return *d;
    fail("malformed date", key);
}

QJsonObject object(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        fail("missing or mistyped object", key);
    return value.toObject();
}

QJsonArray array(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        fail("missing or mistyped array", key);
    return value.toArray();
}

// Missing, null and mistyped all give none, so a caller that must tell them apart needs
// optionalString() or isAbsent().
std::optional<QString> lenientString(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

std::optional<bool> lenientBoolean(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isBool())
        return value.toBool();
    return std::nullopt;
}

// Lenient about failure, not about value: 2.5 gives none, never 2.
std::optional<qint64> lenientInteger(const QJsonObject &object, QLatin1StringView key)
{
    return wholeNumber(object.value(key));
}

std::optional<double> lenientNumber(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isDouble())
        return value.toDouble();
    return std::nullopt;
}

// A malformed date is dropped silently here, where optionalDate() would throw.
std::optional<QDateTime> lenientDate(const QJsonObject &object, QLatin1StringView key, DateCoding coding)
{
    return dateFrom(object.value(key), coding);
}

// The counterpart of dateFrom(): a date must be read back with the coding it was written with, as
// one form is a string and the other a number.
QJsonValue fromDate(const QDateTime &date, DateCoding coding)
{
    switch (coding) {
    case DateCoding::iso8601:
        return WireDate::formatISO8601(date);
    case DateCoding::referenceSeconds:
        return WireDate::toReferenceSeconds(date);
    }
    // A null value, which the optional readers take as absent.
    return {};
}

} // namespace Json
