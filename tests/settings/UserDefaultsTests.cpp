#include "SettingsTestSupport.h"

#include "settings/JsonSettingsFormat.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The owner, group and others bits (the "user" bits repeat the owner's for us).
QFile::Permissions modes(const QString &path)
{
    return QFileInfo(path).permissions() & 0x7077;
}

const QFile::Permissions privateFile = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Same type and same value; NaN counts as equal to NaN.
void expectSameValue(const QVariant &actual, const QVariant &expected)
{
    ASSERT_EQ(actual.typeId(), expected.typeId()) << actual.typeName() << " instead of " << expected.typeName();
    if (expected.typeId() != QMetaType::Double) {
        EXPECT_EQ(actual, expected);
        return;
    }
    const double a = actual.toDouble();
    const double e = expected.toDouble();
    EXPECT_TRUE(std::isnan(e) ? std::isnan(a) : a == e) << a << " instead of " << e;
    EXPECT_EQ(std::signbit(a), std::signbit(e));
}

const std::pair<const char *, QVariant> typedValues[] = {
    {"boolean", true},
    {"text that reads like a Boolean", QStringLiteral("true")},
    {"text that reads like a number", QStringLiteral("0.92")},
    {"empty text", QString()},
    {"whole number", 42},
    {"negative whole number", -7},
    {"large whole number", QVariant(qlonglong(9007199254740993LL))},
    {"real number", 0.92},
    {"real number without fraction", 270.0},
    {"negative zero", -0.0},
    {"NaN", std::numeric_limits<double>::quiet_NaN()},
    {"infinity", std::numeric_limits<double>::infinity()},
    {"negative infinity", -std::numeric_limits<double>::infinity()},
    {"byte data", QByteArray(R"({"togglePause":{"keyCode":96,"modifiers":1048576}})")},
    {"byte data that is no UTF-8", QByteArray("\xff\x00\xfe", 3)},
    {"list", QVariantList{true, QStringLiteral("a"), 1, 1.5, QByteArray("b")}},
    {"text list", QStringList{QStringLiteral("a"), QStringLiteral("b")}},
    {"date", QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC)},
    {"unsigned whole number", QVariant(quint64(18446744073709551615ULL))},
    {"invalid", QVariant()},
};

TEST(JsonSettingsFormat, EveryValueReadsBackWithItsType)
{
    QSettings::SettingsMap map;
    for (const auto &[name, value] : typedValues)
        map.insert(QString::fromUtf8(name), value);
    const auto decoded = JsonSettingsFormat::decode(JsonSettingsFormat::encode(map));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), map.size());
    for (const auto &[name, value] : typedValues) {
        SCOPED_TRACE(name);
        expectSameValue(decoded->value(QString::fromUtf8(name)), value);
    }
}

TEST(JsonSettingsFormat, AnEntryInNoKnownFormReadsAsAbsent)
{
    const auto decoded = JsonSettingsFormat::decode(R"({
        "kept": true,
        "fraction as a whole number": {"@int": 1.5},
        "text as a whole number": {"@int": "3"},
        "unknown tag": {"@uuid": "x"},
        "two tags": {"@int": 1, "@bytes": ""},
        "bad base64": {"@bytes": "!!"},
        "bad stream": {"@variant": "AAAA"},
        "unknown real": {"@double": "NaN"},
        "list with a bad element": [1, {"@int": "x"}]
    })");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->keys(), QStringList{QStringLiteral("kept")});
}

TEST(JsonSettingsFormat, OnlyAJsonObjectIsAFile)
{
    EXPECT_EQ(JsonSettingsFormat::decode(""), QSettings::SettingsMap());
    EXPECT_EQ(JsonSettingsFormat::decode(" \n"), QSettings::SettingsMap());
    EXPECT_EQ(JsonSettingsFormat::decode("{}"), QSettings::SettingsMap());
    for (const char *bytes : {"[]", "true", "{\"a\": true", "garbage"})
        EXPECT_FALSE(JsonSettingsFormat::decode(bytes).has_value()) << bytes;
}

using UserDefaultsTest = SettingsTest;

// One shared copy per process: a write through one object is seen through another on
// the same file at once, before anything reaches the disk.
TEST_F(UserDefaultsTest, TwoObjectsOnOneFileAgreeAtOnce)
{
    const auto first = openDefaults();
    const auto second = openDefaults();
    first->set(u"preferences.captions.panelOpacity", 0.7);
    expectSameValue(second->object(u"preferences.captions.panelOpacity"), 0.7);
    second->set(u"selectedMicrophoneID", QStringLiteral("mic-1"));
    expectSameValue(first->object(u"selectedMicrophoneID"), QStringLiteral("mic-1"));
    first->remove(u"selectedMicrophoneID");
    EXPECT_FALSE(second->contains(u"selectedMicrophoneID"));
    EXPECT_FALSE(second->object(u"selectedMicrophoneID").isValid());
    EXPECT_EQ(readFile(defaultsPath()), QByteArray()); // nothing synced yet
}

TEST_F(UserDefaultsTest, TheFileHoldsTypedValues)
{
    {
        const auto defaults = openDefaults();
        for (const auto &[name, value] : typedValues)
            defaults->set(QString::fromUtf8(name), value);
        defaults->sync();
    }
    const auto decoded = JsonSettingsFormat::decode(readFile(defaultsPath()));
    ASSERT_TRUE(decoded.has_value());
    for (const auto &[name, value] : typedValues) {
        SCOPED_TRACE(name);
        expectSameValue(decoded->value(QString::fromUtf8(name)), value);
    }
}

TEST_F(UserDefaultsTest, FileIsPrivateFromItsFirstByte)
{
    const auto defaults = openDefaults();
    // Created before anything is written, so no write ever lands in a readable file.
    EXPECT_EQ(modes(defaultsPath()), privateFile);
    defaults->set(u"k", true);
    defaults->sync();
    EXPECT_EQ(modes(defaultsPath()), privateFile);
    EXPECT_EQ(modes(QFileInfo(defaultsPath()).absolutePath()), privateFolder);
}

TEST_F(UserDefaultsTest, ExistingLooseModesAreNarrowed)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Voxtide")));
    writeFile(defaultsPath(), "{}");
    const auto loose = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(defaultsPath(), loose));
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(defaultsPath()).absolutePath(), loose | QFile::ExeOwner | QFile::ExeOther));

    const auto defaults = openDefaults();
    EXPECT_EQ(modes(defaultsPath()), privateFile);
    EXPECT_EQ(modes(QFileInfo(defaultsPath()).absolutePath()), privateFolder);
}

// A file that is not JSON reads as empty; what it held is kept beside it before the
// next write replaces it.
TEST_F(UserDefaultsTest, UnreadableFileIsKeptBeforeItIsReplaced)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Voxtide")));
    const QByteArray damaged = R"({"preferences.general.launchAtLogin": tru)";
    writeFile(defaultsPath(), damaged);
    {
        const auto defaults = openDefaults();
        EXPECT_FALSE(defaults->contains(u"preferences.general.launchAtLogin"));
        defaults->set(u"preferences.general.launchAtLogin", true);
        defaults->sync();
    }
    const QString kept = defaultsPath() + QStringLiteral(".unreadable");
    EXPECT_EQ(readFile(kept), damaged);
    EXPECT_EQ(modes(kept), privateFile);

    // Opened again, the file now reads and the copy stays as it was.
    const auto reopened = openDefaults();
    expectSameValue(reopened->object(u"preferences.general.launchAtLogin"), true);
    EXPECT_EQ(readFile(kept), damaged);
}

TEST(UserDefaultsPath, StandardFileIsTheOrganisationsJsonFileInTheUserConfigFolder)
{
    EXPECT_EQ(UserDefaults::standardFilePath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/Voxtide/Voxtide.json"));
}

} // namespace
