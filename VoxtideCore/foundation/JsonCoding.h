#pragma once

#include "foundation/RawEnum.h"
#include "foundation/WireDate.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

// A record that does not decode. The message names the key and is meant for logs
// and tests; callers map it onto their own error (the API client's invalidResponse).
class DecodingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reading and writing JSON records.
//
// The strict accessors follow the wire rules of our records: an optional key
// accepts a missing key or null, but a value of the wrong type fails the record.
// The lenient ones take a wrong type as absent; a record uses them only where
// it tolerates bad members.
namespace Json {

// Parses bytes as one JSON value (object, array or scalar). Throws DecodingError.
[[nodiscard]] QJsonValue parse(const QByteArray &bytes);

// Parses bytes as a JSON object; anything else gives nullopt. Never throws.
[[nodiscard]] std::optional<QJsonObject> parseObject(const QByteArray &bytes);

[[nodiscard]] QJsonObject requireObject(const QJsonValue &value, const char *what);
[[nodiscard]] QJsonArray requireArray(const QJsonValue &value, const char *what);

[[nodiscard]] QByteArray serialize(const QJsonObject &object);
[[nodiscard]] QByteArray serialize(const QJsonArray &array);

// --- strict ---------------------------------------------------------------

[[nodiscard]] bool isAbsent(const QJsonObject &object, QLatin1StringView key);

[[nodiscard]] QString string(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<QString> optionalString(const QJsonObject &object, QLatin1StringView key);

[[nodiscard]] bool boolean(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<bool> optionalBoolean(const QJsonObject &object, QLatin1StringView key);

// Whole numbers only: 5 and 5.0 read, 5.5 fails.
[[nodiscard]] qint64 integer(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<qint64> optionalInteger(const QJsonObject &object, QLatin1StringView key);

[[nodiscard]] double number(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<double> optionalNumber(const QJsonObject &object, QLatin1StringView key);

[[nodiscard]] QDateTime date(const QJsonObject &object, QLatin1StringView key, DateCoding coding);
[[nodiscard]] std::optional<QDateTime> optionalDate(const QJsonObject &object, QLatin1StringView key,
                                                    DateCoding coding);

[[nodiscard]] QJsonObject object(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] QJsonArray array(const QJsonObject &object, QLatin1StringView key);

// A JSON value that must be a whole number, a string, a date (scalar forms of the above).
[[nodiscard]] qint64 toInteger(const QJsonValue &value, const char *what);
[[nodiscard]] QString toString(const QJsonValue &value, const char *what);
[[nodiscard]] QDateTime toDate(const QJsonValue &value, DateCoding coding, const char *what);

template <typename E>
[[nodiscard]] E toEnum(const QJsonValue &value, const char *what)
{
    if (const auto e = fromRawValue<E>(toString(value, what)))
        return *e;
    throw DecodingError(std::string("unknown value for ") + what);
}

// The same readers for a member read in place while walking an object
// (QJsonObject::const_iterator::value()), which spares making a QJsonValue of it:
// records decoded in bulk or many times a second walk their members once instead
// of looking each key up.
[[nodiscard]] QString toString(QJsonValueConstRef value, const char *what);
[[nodiscard]] qint64 toInteger(QJsonValueConstRef value, const char *what);
[[nodiscard]] bool toBoolean(QJsonValueConstRef value, const char *what);

template <typename E>
[[nodiscard]] E toEnum(QJsonValueConstRef value, const char *what)
{
    if (const auto e = fromRawValue<E>(toString(value, what)))
        return *e;
    throw DecodingError(std::string("unknown value for ") + what);
}

template <typename E>
[[nodiscard]] E enumeration(const QJsonObject &object, QLatin1StringView key)
{
    return toEnum<E>(object.value(key), key.data());
}

template <typename E>
[[nodiscard]] std::optional<E> optionalEnumeration(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return toEnum<E>(value, key.data());
}

// Decodes every element with `decode`; one bad element fails the whole array.
template <typename Decode>
[[nodiscard]] auto elements(const QJsonArray &array, Decode decode)
{
    std::vector<decltype(decode(QJsonValue()))> out;
    out.reserve(std::size_t(array.size()));
    for (const QJsonValue &element : array)
        out.push_back(decode(element));
    return out;
}

// The array under `key`, every element read by T::fromJson; one bad element fails it.
template <typename T>
[[nodiscard]] QList<T> records(const QJsonObject &object, QLatin1StringView key)
{
    QList<T> out;
    for (T &element : elements(array(object, key), [](const QJsonValue &v) { return T::fromJson(v); }))
        out.append(std::move(element));
    return out;
}

// --- lenient --------------------------------------------------------------

// A present value of the right type, else nullopt (absent, null or mistyped).
[[nodiscard]] std::optional<QString> lenientString(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<bool> lenientBoolean(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<qint64> lenientInteger(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<double> lenientNumber(const QJsonObject &object, QLatin1StringView key);
[[nodiscard]] std::optional<QDateTime> lenientDate(const QJsonObject &object, QLatin1StringView key,
                                                   DateCoding coding);

template <typename E>
[[nodiscard]] std::optional<E> lenientEnumeration(const QJsonObject &object, QLatin1StringView key)
{
    if (const auto text = lenientString(object, key))
        return fromRawValue<E>(*text);
    return std::nullopt;
}

// Decodes the elements that decode and skips the rest.
template <typename Decode>
[[nodiscard]] auto decodableElements(const QJsonArray &array, Decode decode)
{
    std::vector<decltype(decode(QJsonValue()))> out;
    out.reserve(std::size_t(array.size()));
    for (const QJsonValue &element : array) {
        try {
            out.push_back(decode(element));
        } catch (const DecodingError &) {
        }
    }
    return out;
}

// --- writing --------------------------------------------------------------

[[nodiscard]] QJsonValue fromDate(const QDateTime &date, DateCoding coding);

// Every record written with its own toJson().
template <typename T>
[[nodiscard]] QJsonArray fromRecords(const QList<T> &list)
{
    QJsonArray out;
    for (const T &element : list)
        out.append(element.toJson());
    return out;
}

// Leaves an absent optional out rather than writing null.
template <typename T>
void insertIfPresent(QJsonObject &object, QLatin1StringView key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

} // namespace Json
