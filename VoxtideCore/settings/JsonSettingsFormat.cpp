/*
 * Stores a QSettings map as one indented JSON object and restores the values with their types.
 * What JSON expresses directly is written plainly; other values are wrapped in an object whose
 * single member names the kind. QSettings enters through readFile() and writeFile(), which rest on
 * read() and encode(). An entry that cannot be decoded travels through the map as an
 * UnreadableEntry and is written back as it was, so saving other settings does not lose it. Text
 * that does not parse as a whole is salvaged member by member.
 */
#include "settings/JsonSettingsFormat.h"

#include "model/LocalIdentity.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace JsonSettingsFormat {

namespace {

// The tags are part of the file format: with one changed, values already stored under it would
// read as unreadable entries.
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
    // A plain JSON number always stands for a double, because whole numbers get a tag: 270.0 is
    // written as 270, the int 270 as {"@int": 270}.
    if (std::isfinite(value))
        return value;
    if (std::isnan(value))
        return tagged(doubleTag, QStringLiteral("nan"));
    return tagged(doubleTag, value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
}

QJsonValue encodeStreamed(const QVariant &value)
{
    // Takes the types encodeValue() has no case for, such as QStringList, as Base64 text of their
    // QDataStream form.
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
    // Tested before the switch, whose default would stream the wrapper instead of giving back the
    // JSON it carries.
    if (isUnreadableEntry(value))
        return value.value<UnreadableEntry>().json;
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
        // Both widths share one tag, and which one it was is not recorded; decodeInt() chooses by
        // the size of the number.
        return tagged(intTag, value.toLongLong());
    case QMetaType::QByteArray:
        return tagged(bytesTag, QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QVariantList: {
        QJsonArray array;
        // Elements are encoded like entries, so a list may mix types and hold further lists.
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
    // The smallest fitting type wins: 5 comes back as an int even if it was stored as a qint64,
    // while 3000000000 exceeds the int range and stays a qint64.
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
        return QVariant(int(n));
    return QVariant(n);
}

std::optional<QVariant> decodeDouble(const QJsonValue &json)
{
    // Only the four texts encodeDouble() writes are accepted. A number under this tag gives an
    // empty text here and is refused.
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
    // Without this test a value that is no string would turn into empty text and decode, seemingly
    // well, to an empty byte array.
    if (!json.isString())
        return std::nullopt;
    // By default Qt skips invalid characters, which would turn damaged text into different bytes;
    // with this option it gives no result.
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
    // Bytes left over after the variant mean the data are not what encodeStreamed() wrote, so they
    // are refused even though the read succeeded.
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return std::nullopt;
    return value;
}

std::optional<QVariant> decodeValue(const QJsonValue &json);

std::optional<QVariant> decodeTagged(const QJsonObject &object)
{
    // encodeValue() itself writes objects only as tagged values, as maps go through the stream. An
    // object with no member or several is therefore not one of ours.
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
        // A null is a successful result holding an invalid QVariant, distinct from the empty
        // optional that means undecodable.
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
            // One undecodable element fails the whole list, so that decodeEntry() keeps the
            // complete original JSON rather than a list with an element missing.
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

// Never fails: what decodeValue() refuses is wrapped whole, ready for encodeValue() to write back.
QVariant decodeEntry(const QJsonValue &json)
{
    if (auto value = decodeValue(json))
        return std::move(*value);
    return QVariant::fromValue(UnreadableEntry{json});
}

// --- what a damaged file still holds ------------------------------------------
//
// The members of the top-level object are taken one by one, each parsed on its own, up
// to the first point where the text stops being a member list (for a file cut short,
// where it was cut).

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(const QByteArray &bytes, qsizetype at)
{
    while (at < bytes.size() && isSpace(bytes[at]))
        ++at;
    return at;
}

// `at` is on the opening quote; the position after the closing one.
std::optional<qsizetype> endOfString(const QByteArray &bytes, qsizetype at)
{
    for (++at; at < bytes.size(); ++at) {
        // The character after a backslash is skipped, so an escaped quote does not end the string.
        // A backslash as the last byte moves past the end and gives none.
        if (bytes[at] == '\\')
            ++at;
        else if (bytes[at] == '"')
            return at + 1;
    }
    return std::nullopt;
}

// The position after the value starting at `at`, or none when the bytes end inside it.
std::optional<qsizetype> endOfValue(const QByteArray &bytes, qsizetype at)
{
    // The caller makes sure that `at` is inside the bytes.
    const char first = bytes[at];
    if (first == '"')
        return endOfString(bytes, at);
    if (first == '{' || first == '[') {
        // Both kinds of bracket share one count: in [{"a":1}] it goes 1, 2, 1, 0 and the value
        // ends there. A mismatched pair such as [1} also ends the value, and is rejected when the
        // member is parsed.
        int depth = 0;
        while (at < bytes.size()) {
            const char c = bytes[at];
            // Strings are jumped over whole, so that brackets inside them are not counted.
            if (c == '"') {
                const auto end = endOfString(bytes, at);
                if (!end)
                    return std::nullopt;
                at = *end;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return at + 1;
            ++at;
        }
        return std::nullopt;
    }
    while (at < bytes.size()) {
        const char c = bytes[at];
        // The delimiter is not part of the value; it is left for salvage() to read next.
        if (c == ',' || c == '}' || c == ']' || isSpace(c))
            return at;
        ++at;
    }
    // A number or a literal running into the end may be cut short ("tru").
    return std::nullopt;
}

// For {"a": 1, "b": tru the result holds only "a": its value ends at the comma, whereas the value
// of "b" runs into the end of the text and stops the loop.
QSettings::SettingsMap salvage(const QByteArray &bytes)
{
    QSettings::SettingsMap map;
    qsizetype at = skipSpace(bytes, 0);
    if (at >= bytes.size() || bytes[at] != '{')
        return map;
    ++at;
    for (;;) {
        at = skipSpace(bytes, at);
        if (at >= bytes.size() || bytes[at] == '}')
            break;
        // Commas are merely skipped, so doubled or missing ones between members do no harm.
        if (bytes[at] == ',') {
            ++at;
            continue;
        }
        if (bytes[at] != '"')
            break;
        const auto keyEnd = endOfString(bytes, at);
        if (!keyEnd)
            break;
        qsizetype valueStart = skipSpace(bytes, *keyEnd);
        if (valueStart >= bytes.size() || bytes[valueStart] != ':')
            break;
        valueStart = skipSpace(bytes, valueStart + 1);
        if (valueStart >= bytes.size())
            break;
        const auto valueEnd = endOfValue(bytes, valueStart);
        if (!valueEnd)
            break;
        // Braces around the member's own text make it a document that can be parsed alone. If that
        // fails, only this member is lost and the loop goes on behind it.
        const QByteArray member = '{' + bytes.mid(at, *valueEnd - at) + '}';
        const QJsonDocument document = QJsonDocument::fromJson(member);
        if (document.isObject() && document.object().size() == 1) {
            const QJsonObject object = document.object();
            map.insert(object.constBegin().key(), decodeEntry(object.constBegin().value()));
        }
        at = *valueEnd;
    }

    // The guest identity owns the signed-out user's notes and recordings: it is looked for
    // in the text even past the point where the members stop reading.
    if (!map.contains(LocalIdentity::anonymousOwnerIDKey)) {
        // Key and prefix are escaped to match literally, and the captured text includes the
        // prefix. The closing quote is required, so an identity cut off in the middle is not taken
        // for a whole one.
        static const QRegularExpression guest(
            QStringLiteral(R"re("%1"\s*:\s*"(%2[0-9A-Za-z-]+)")re")
                .arg(QRegularExpression::escape(QString(LocalIdentity::anonymousOwnerIDKey)),
                     QRegularExpression::escape(QString(LocalIdentity::anonymousOwnerIDPrefix))));
        const QRegularExpressionMatch match = guest.match(QString::fromUtf8(bytes));
        if (match.hasMatch())
            map.insert(LocalIdentity::anonymousOwnerIDKey, match.captured(1));
    }
    return map;
}

bool readFile(QIODevice &device, QSettings::SettingsMap &map)
{
    // A damaged file gives what still reads; the defaults that open it keep a copy of
    // the whole (UserDefaults) before anything is written over it.
    map = read(device.readAll()).map;
    // True even for a damaged file, as false would make QSettings report a format error.
    return true;
}

bool writeFile(QIODevice &device, const QSettings::SettingsMap &map)
{
    const QByteArray bytes = encode(map);
    // A partial write counts as a failure too, not just the -1 of an error.
    return device.write(bytes) == bytes.size();
}

} // namespace

bool isUnreadableEntry(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<UnreadableEntry>();
}

FileContents read(const QByteArray &bytes)
{
    // An empty or blank file is one without settings, not a damaged one, though the JSON parser
    // would report an error for it.
    if (bytes.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON with something other than an object at the top, such as an array, counts as
    // damaged as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {salvage(bytes), true};
    const QJsonObject object = document.object();
    FileContents contents;
    // An unreadable entry does not make the file damaged; it only stays marked in the map.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        contents.map.insert(it.key(), decodeEntry(it.value()));
    return contents;
}

QSettings::Format format()
{
    // Registered once, on the first call: each registration yields another format, and Qt has room
    // for only a limited number.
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
    FileContents contents = read(bytes);
    if (contents.damaged)
        return std::nullopt;
    // Unlike read(), this gives callers only values that decoded. erase() already returns the
    // following position, so the loop head does not advance.
    for (auto it = contents.map.begin(); it != contents.map.end();)
        it = isUnreadableEntry(it.value()) ? contents.map.erase(it) : std::next(it);
    return std::move(contents.map);
}

} // namespace JsonSettingsFormat
