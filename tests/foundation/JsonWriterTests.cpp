/*
 * Checks the JSON text a writer builds up call by call and hands over with take(). The exact bytes
 * are compared where the form matters, and Qt's own parser reads the text back where the value
 * matters. A new writer is made for each text, so nothing written earlier can run into the next.
 */
#include "foundation/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace {

QByteArray written(QStringView text)
{
    JsonWriter writer;
    writer.string(text);
    return writer.take();
}

// What a standard reader makes of the written text.
QString readBack(const QByteArray &json)
{
    // The parser takes an array or object at the top level, so a bare string is wrapped in
    // brackets and read as the first element.
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]");
    EXPECT_TRUE(document.isArray()) << json.constData();
    return document.array().first().toString();
}

TEST(JsonWriter, EscapesWhatJsonRequires)
{
    const std::pair<QString, QByteArray> cases[] = {
        {QString(), R"("")"},
        {QStringLiteral("plain text"), R"("plain text")"},
        {QStringLiteral("say \"hi\""), R"("say \"hi\"")"},
        {QStringLiteral("C:\\path"), R"("C:\\path")"},
        {QStringLiteral("a\nb\tc\rd\be\ff"), R"("a\nb\tc\rd\be\ff")"},
        {QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f), "\"\\u0001\\u001f\x7f\""},
        {QStringLiteral("/é中😀\u2028"), "\"/\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xe2\x80\xa8\""},
    };
    for (const auto &[text, json] : cases) {
        EXPECT_EQ(written(text), json) << json.constData();
        EXPECT_EQ(readBack(json), text) << json.constData();
    }
}

TEST(JsonWriter, LoneSurrogatesBecomeReplacementCharacters)
{
    const QChar high(0xd83d), low(0xde00);
    // No high half is followed directly by a low one here, which would make a valid pair. The last
    // high half also ends the text, where there is no next unit to look at.
    const QString text = QStringLiteral("a") + high + QStringLiteral("b") + low + high;
    EXPECT_EQ(readBack(written(text)), QStringLiteral("a\uFFFDb\uFFFD\uFFFD"));
}

TEST(JsonWriter, WritesNestedValuesInOrder)
{
    JsonWriter writer;
    writer.beginObject();
    writer.key(QLatin1StringView("z"));
    writer.integer(std::numeric_limits<qint64>::min());
    writer.key(QLatin1StringView("a"));
    writer.beginArray();
    writer.integer(0);
    writer.integer(-42);
    // Past 2^53 a double can't hold every integer: by way of one, this would end in 808 instead of
    // 807.
    writer.integer(std::numeric_limits<qint64>::max());
    writer.beginObject();
    writer.endObject();
    writer.beginArray();
    writer.endArray();
    writer.boolean(true);
    writer.boolean(false);
    writer.null();
    writer.raw(R"({"x":1})");
    writer.endArray();
    writer.key(QLatin1StringView("m"));
    writer.string(u"v");
    writer.endObject();
    const QByteArray json = writer.take();
    // Compared as bytes because a parsed object would not show the order of the keys: z must stay
    // ahead of a, as written.
    EXPECT_EQ(json, R"({"z":-9223372036854775808,"a":[0,-42,9223372036854775807,{},[],true,false,null,{"x":1}],)"
                    R"("m":"v"})");
    EXPECT_FALSE(QJsonDocument::fromJson(json).isNull());
}

} // namespace

namespace {

TEST(JsonWriter, NumbersReadBackExactly)
{
    // Equality is exact, so the text must carry enough digits to give back the same double.
    // 9007199254740993 is 2^53 + 1, which the literal itself already rounds to 9007199254740992.
    for (const double value : {0.0, 0.1, -2.5, 1e-300, 762512400.123, 9007199254740993.0, -1.7976931348623157e308}) {
        JsonWriter writer;
        writer.number(value);
        const QByteArray json = writer.take();
        const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]");
        EXPECT_EQ(document.array().first().toDouble(), value) << json.constData();
    }
    // JSON has no form for infinity or NaN, so null stands in. The text is compared, since NaN
    // equals nothing, not even itself.
    for (const double value : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        JsonWriter writer;
        writer.number(value);
        EXPECT_EQ(writer.take(), QByteArray("null"));
    }
}

} // namespace
