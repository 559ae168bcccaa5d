#include "settings/JsonSettingsFormat.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace JsonSettingsFormat {

namespace {

const QString intTag = QStringLiteral("@int");
const QString doubleTag = QStringLiteral("@double");
const QString bytesTag = QStringLiteral("@bytes");
const QString variantTag = QStringLiteral("@variant");

// Fixed, so a file stays readable whichever Qt writes or reads it later.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_0;

QJsonValue tagged(const QString &tag, const QJsonValue &value)
{
    return QJsonObject{{tag, value}};
}

QJsonValue encodeDouble(double value)
{
    // JSON's -0 reads back as the whole number 0, losing the sign.
    if (value == 0 && std::signbit(value))
        return tagged(doubleTag, QStringLiteral("-0"));
    if (std::isfinite(value))
        return value;
    if (std::isnan(value))
        return tagged(doubleTag, QStringLiteral("nan"));
    return tagged(doubleTag, value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
}

QJsonValue encodeStreamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(streamVersion);
    stream << value;
    // A type QDataStream cannot write is stored as present but unreadable.
    if (stream.status() != QDataStream::Ok)
        return QJsonValue::Null;
    return tagged(variantTag, QString::fromLatin1(bytes.toBase64()));
}

QJsonValue encodeValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QJsonValue::Null;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
        return encodeDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return tagged(intTag, value.toLongLong());
    case QMetaType::QByteArray:
        return tagged(bytesTag, QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &element : value.toList())
            array.append(encodeValue(element));
        return array;
    }
    default:
        return encodeStreamed(value);
    }
}

std::optional<QVariant> decodeInt(const QJsonValue &json)
{
    // Qt keeps a JSON number without fraction or exponent that fits qint64 as an
    // integer, exactly; anything else is no whole number of ours.
    const QVariant number = json.toVariant();
    if (number.typeId() != QMetaType::LongLong)
        return std::nullopt;
    const qint64 n = number.toLongLong();
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
        return QVariant(int(n));
    return QVariant(n);
}

std::optional<QVariant> decodeDouble(const QJsonValue &json)
{
    const QString text = json.toString();
    if (text == QLatin1StringView("nan"))
        return QVariant(std::numeric_limits<double>::quiet_NaN());
    if (text == QLatin1StringView("inf"))
        return QVariant(std::numeric_limits<double>::infinity());
    if (text == QLatin1StringView("-inf"))
        return QVariant(-std::numeric_limits<double>::infinity());
    if (text == QLatin1StringView("-0"))
        return QVariant(-0.0);
    return std::nullopt;
}

std::optional<QByteArray> decodeBase64(const QJsonValue &json)
{
    if (!json.isString())
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(json.toString().toLatin1(),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(*result);
}

std::optional<QVariant> decodeStreamed(const QJsonValue &json)
{
    const auto bytes = decodeBase64(json);
    if (!bytes)
        return std::nullopt;
    QDataStream stream(*bytes);
    stream.setVersion(streamVersion);
    QVariant value;
    stream >> value;
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return std::nullopt;
    return value;
}

std::optional<QVariant> decodeValue(const QJsonValue &json);

std::optional<QVariant> decodeTagged(const QJsonObject &object)
{
    if (object.size() != 1)
        return std::nullopt;
    const QString tag = object.constBegin().key();
    const QJsonValue value = object.constBegin().value();
    if (tag == intTag)
        return decodeInt(value);
    if (tag == doubleTag)
        return decodeDouble(value);
    if (tag == bytesTag) {
        if (auto bytes = decodeBase64(value))
            return QVariant(std::move(*bytes));
        return std::nullopt;
    }
    if (tag == variantTag)
        return decodeStreamed(value);
    return std::nullopt;
}

std::optional<QVariant> decodeValue(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Null:
        return QVariant();
    case QJsonValue::Bool:
        return QVariant(json.toBool());
    case QJsonValue::String:
        return QVariant(json.toString());
    case QJsonValue::Double:
        return QVariant(json.toDouble());
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &element : json.toArray()) {
            auto decoded = decodeValue(element);
            if (!decoded)
                return std::nullopt;
            list.append(std::move(*decoded));
        }
        return QVariant(std::move(list));
    }
    case QJsonValue::Object:
        return decodeTagged(json.toObject());
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

bool readFile(QIODevice &device, QSettings::SettingsMap &map)
{
    auto decoded = decode(device.readAll());
    if (!decoded)
        return false;
    map = std::move(*decoded);
    return true;
}

bool writeFile(QIODevice &device, const QSettings::SettingsMap &map)
{
    const QByteArray bytes = encode(map);
    return device.write(bytes) == bytes.size();
}

} // namespace

QSettings::Format format()
{
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("json"), readFile, writeFile, Qt::CaseSensitive);
    return registered;
}

QByteArray encode(const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), encodeValue(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<QSettings::SettingsMap> decode(const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        return QSettings::SettingsMap{};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    QSettings::SettingsMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (auto value = decodeValue(it.value()))
            map.insert(it.key(), std::move(*value));
    }
    return map;
}

} // namespace JsonSettingsFormat
