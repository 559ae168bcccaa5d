/*
 * Checks how settings become typed JSON and return from it, at two levels. The first tests hand
 * bytes or maps straight to JsonSettingsFormat: encode and decode for whole files, read for
 * salvaging a broken one. The fixture tests go through UserDefaults objects opened on one path,
 * then look at the disk directly, because objects on the same file share their values in memory.
 * Inner scopes matter there: closing one destroys the UserDefaults object, so what follows sees a
 * finished save or a fresh load. One table of typed values feeds both levels.
 */
#include "SettingsTestSupport.h"

#include "foundation/AfterFirstPaint.h"
#include "model/LocalIdentity.h"
#include "settings/JsonSettingsFormat.h"
#include "support/EventLoopWaits.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// A file that cannot be opened and an empty file both give an empty array, so a comparison with
// QByteArray() holds for either.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QFile creates the file but not its folder, so tests that write before opening the defaults make
// the folder first. The bytes are flushed when the local QFile is destroyed on return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The owner, group and others bits (the "user" bits repeat the owner's for us).
QFile::Permissions modes(const QString &path)
{
    // Qt keeps one hex digit per class: owner, user, group, others. A file with mode 0600 reports
    // 0x6600, and the mask leaves 0x6000, which equals ReadOwner | WriteOwner.
    return QFileInfo(path).permissions() & 0x7077;
}

// Compared for equality with modes(), so a single extra group or others bit fails a test. The
// folder also needs the execute bit, without which its owner could not reach the files inside.
const QFile::Permissions privateFile = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Same type and same value; NaN counts as equal to NaN.
void expectSameValue(const QVariant &actual, const QVariant &expected)
{
    // The type comes first because QVariant equality can hold across numeric types: an int 42
    // equals a double 42.0. A mismatch returns from this helper only, and the calling test goes
    // on.
    ASSERT_EQ(actual.typeId(), expected.typeId()) << actual.typeName() << " instead of " << expected.typeName();
    if (expected.typeId() != QMetaType::Double) {
        EXPECT_EQ(actual, expected);
        return;
    }
    const double a = actual.toDouble();
    const double e = expected.toDouble();
    EXPECT_TRUE(std::isnan(e) ? std::isnan(a) : a == e) << a << " instead of " << e;
    // -0.0 == 0.0 is true, so the comparison above cannot see a lost minus sign; the sign bit can.
    EXPECT_EQ(std::signbit(a), std::signbit(e));
}

// The names double as settings keys, so they must stay unique. Values sit where a type is easily
// lost: "true" and "0.92" must stay text, and 270.0 must stay a double. 9007199254740993 is 2^53 +
// 1, which a double would round to 9007199254740992, and 18446744073709551615 does not fit a
// signed 64-bit integer. The byte array with a zero in the middle passes its length, 3, so that it
// is not cut at the zero.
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
    // A missing key also reads as an invalid QVariant, so the loop below could not tell a dropped
    // "invalid" entry from a stored one. The equal sizes do.
    ASSERT_EQ(decoded->size(), map.size());
    for (const auto &[name, value] : typedValues) {
        SCOPED_TRACE(name);
        expectSameValue(decoded->value(QString::fromUtf8(name)), value);
    }
}

TEST(JsonSettingsFormat, AnEntryInNoKnownFormReadsAsAbsent)
{
    // The text is valid JSON, so decode succeeds as a whole and drops entries one by one. A list
    // stands or falls together: the good 1 does not save the list whose second element is bad.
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
    // Empty or blank input is an empty map inside the optional, not nullopt; a settings file that
    // has just been created has no bytes yet.
    EXPECT_EQ(JsonSettingsFormat::decode(""), QSettings::SettingsMap());
    EXPECT_EQ(JsonSettingsFormat::decode(" \n"), QSettings::SettingsMap());
    EXPECT_EQ(JsonSettingsFormat::decode("{}"), QSettings::SettingsMap());
    // decode is all or nothing: the unclosed object gives nullopt although its member "a" is
    // complete. Salvaging such a member is what read does.
    for (const char *bytes : {"[]", "true", "{\"a\": true", "garbage"})
        EXPECT_FALSE(JsonSettingsFormat::decode(bytes).has_value()) << bytes;
}

// A file that stops being JSON part-way still gives every member before the break, and
// the guest identity wherever it stands.
TEST(JsonSettingsFormat, ADamagedFileGivesWhatStillReads)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        // Keys in ascending order, because the test compares them with keys() of a sorted map.
        QStringList readable;
    };
    // A member counts once its value is complete. In "cut inside a list", "b" has two whole
    // elements but no closing bracket, so just "a" remains. In "garbage after a member", "c" is
    // well formed but stands after the break and is lost; the guest id is the exception to that.
    const Case cases[] = {
        {"cut inside a literal", R"({"a": true, "b": {"@int": 3}, "c": tru)", {"a", "b"}},
        {"cut inside a text", R"({"a": "x", "b": "unfinish)", {"a"}},
        {"cut inside a list", R"({"a": [1, 2], "b": [1, {"@int": 2})", {"a"}},
        {"cut after a member", R"({"a": 1.5,)", {"a"}},
        {"cut after the colon", R"({"a": false, "b": )", {"a"}},
        {"braces inside texts", R"({"a": "}{][", "b": {"@bytes": "e30="}, "c")", {"a", "b"}},
        {"garbage after a member", R"({"a": true, "b" true, "c": 1})", {"a"}},
        {"guest id after the break",
         R"({"a": 1, oops "com.voxtide.anonymous-owner-id": "guest:0b5a4b8e-1c2d-4e5f-8a9b-0c1d2e3f4a5b"})",
         {"a", "com.voxtide.anonymous-owner-id"}},
        {"no object at all", "garbage", {}},
        {"a list instead of an object", "[1, 2]", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const JsonSettingsFormat::FileContents contents = JsonSettingsFormat::read(c.bytes);
        EXPECT_TRUE(contents.damaged);
        EXPECT_EQ(contents.map.keys(), c.readable);
    }
    // Salvaged values keep their types too: {"@int": 3} comes back as an int, not as a double or
    // an object.
    const auto salvaged = JsonSettingsFormat::read(R"({"a": true, "b": {"@int": 3}, "c": tru)").map;
    expectSameValue(salvaged.value(QStringLiteral("a")), true);
    expectSameValue(salvaged.value(QStringLiteral("b")), 3);
    // Index 7 is the "guest id after the break" case; adding or moving cases before it means
    // changing this number.
    EXPECT_EQ(JsonSettingsFormat::read(cases[7].bytes).map.value(QStringLiteral("com.voxtide.anonymous-owner-id")),
              QStringLiteral("guest:0b5a4b8e-1c2d-4e5f-8a9b-0c1d2e3f4a5b"));
    EXPECT_FALSE(JsonSettingsFormat::read(R"({"a": true})").damaged);
    EXPECT_FALSE(JsonSettingsFormat::read("").damaged);
}

using UserDefaultsTest = SettingsTest;

// One shared copy per process: a write through one object is seen through another on
// the same file at once, before anything reaches the disk.
TEST_F(UserDefaultsTest, TwoObjectsOnOneFileAgreeAtOnce)
{
    // Both objects stay alive for the whole test, and neither sync() nor the event loop runs, so
    // agreement can only come from memory.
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

// A very first launch makes its anonymous owner before its window's first paint; the file
// gets it after that paint (or as the start ends without one), and the next launch, which
// reads the file, finds the same owner.
TEST_F(UserDefaultsTest, AStartsWriteReachesTheFileAfterTheFirstPaintAndIsNeverLost)
{
    // Reads the disk and not a UserDefaults object, which would show the owner before it was
    // saved. An undecodable file or a missing key gives an empty string.
    const auto storedOwner = [&] {
        const auto decoded = JsonSettingsFormat::decode(readFile(defaultsPath()));
        return decoded ? decoded->value(QString(LocalIdentity::anonymousOwnerIDKey)).toString() : QString();
    };
    for (const bool paints : {true, false}) {
        SCOPED_TRACE(paints ? "the window paints" : "the start ends before its first paint");
        // Without this the second round would find the first round's owner in the file instead of
        // making a new one.
        QFile::remove(defaultsPath());
        AfterFirstPaint::hold(std::chrono::hours(1));
        QString owner;
        {
            const auto defaults = openDefaults();
            owner = LocalIdentity::anonymousOwnerID(defaults->settings());
            processPendingEvents();
            // Pending events have just run, so an ordinary queued save would have landed by now;
            // the hold keeps the file without an owner.
            EXPECT_EQ(storedOwner(), QString());
            if (paints) {
                AfterFirstPaint::open();
                EXPECT_TRUE(waitUntil([&] { return storedOwner() == owner; }));
            }
        }
        // The defaults object is gone here. In the round without a paint, open() was not called,
        // so the owner must have been written as the scope closed.
        EXPECT_EQ(storedOwner(), owner);
        // The hold outlives the defaults object, so it is cleared before the next round or another
        // test.
        AfterFirstPaint::reset();
    }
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
    // The modes are checked again after a save, since writing the file anew could bring back wider
    // ones.
    defaults->set(u"k", true);
    defaults->sync();
    EXPECT_EQ(modes(defaultsPath()), privateFile);
    EXPECT_EQ(modes(QFileInfo(defaultsPath()).absolutePath()), privateFolder);
}

TEST_F(UserDefaultsTest, ExistingLooseModesAreNarrowed)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Voxtide")));
    writeFile(defaultsPath(), "{}");
    // The file becomes 0644 and, with the execute bits added below, the folder 0745, so both have
    // bits to lose.
    const auto loose = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(defaultsPath(), loose));
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(defaultsPath()).absolutePath(), loose | QFile::ExeOwner | QFile::ExeOther));

    // Opening is enough to narrow both; nothing is set or synced before the checks.
    const auto defaults = openDefaults();
    EXPECT_EQ(modes(defaultsPath()), privateFile);
    EXPECT_EQ(modes(QFileInfo(defaultsPath()).absolutePath()), privateFolder);
}

// A file that is not JSON reads as empty; what it held is kept beside it before the
// next write replaces it.
TEST_F(UserDefaultsTest, UnreadableFileIsKeptBeforeItIsReplaced)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Voxtide")));
    // The single member breaks off inside its literal, so nothing can be salvaged and the key must
    // read as absent.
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

// The damaged text in the next test spells out this key and id again, so change them together.
const QString guestKey = QStringLiteral("com.voxtide.anonymous-owner-id");
const QString guestID = QStringLiteral("guest:0b5a4b8e-1c2d-4e5f-8a9b-0c1d2e3f4a5b");

// A damaged file is reset once: what still reads survives (the guest identity with it,
// so the signed-out user's notes stay theirs), the whole is kept, and every later
// damaged file is kept beside the earlier copies instead of over them.
TEST_F(UserDefaultsTest, ADamagedFileKeepsWhatStillReadsAndEveryCopy)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Voxtide")));
    // Two complete members, then one cut inside its literal: the first two must survive and the
    // third must read as absent.
    const QByteArray first = R"({
    "com.voxtide.anonymous-owner-id": "guest:0b5a4b8e-1c2d-4e5f-8a9b-0c1d2e3f4a5b",
    "preferences.captions.panelOpacity": 0.7,
    "preferences.general.launchAtLogin": tr)";
    writeFile(defaultsPath(), first);
    {
        // Nothing is set or synced in this scope, yet the reopening below finds a readable file,
        // so the recovered values are saved without the caller's help.
        const auto defaults = openDefaults();
        EXPECT_TRUE(defaults->wasReset());
        expectSameValue(defaults->object(guestKey), guestID);
        expectSameValue(defaults->object(u"preferences.captions.panelOpacity"), 0.7);
        EXPECT_FALSE(defaults->contains(u"preferences.general.launchAtLogin"));
    }
    const QString kept = defaultsPath() + QStringLiteral(".unreadable");
    EXPECT_EQ(readFile(kept), first);
    EXPECT_EQ(modes(defaultsPath()), privateFile);

    // Told once: the file now holds what was recovered and reads without a loss.
    {
        const auto reopened = openDefaults();
        EXPECT_FALSE(reopened->wasReset());
        expectSameValue(reopened->object(guestKey), guestID);
        expectSameValue(reopened->object(u"preferences.captions.panelOpacity"), 0.7);
    }

    const QByteArray second = "not JSON";
    writeFile(defaultsPath(), second);
    {
        const auto defaults = openDefaults();
        EXPECT_TRUE(defaults->wasReset());
        // The guest id is not brought back from the earlier copy: recovery uses what the damaged
        // file itself still holds.
        EXPECT_FALSE(defaults->contains(guestKey));
    }
    EXPECT_EQ(readFile(kept), first);
    EXPECT_EQ(readFile(kept + QStringLiteral(".2")), second);
    EXPECT_EQ(modes(kept + QStringLiteral(".2")), privateFile);
}

// An entry in no form the typed store reads stays in the file, byte for byte in JSON,
// through every later save; it reads as absent until something replaces it.
TEST_F(UserDefaultsTest, AnEntryItCannotReadIsWrittenBackUnchanged)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Voxtide")));
    // Four ways to be unreadable inside valid JSON: bad base64, a bad stream, an object without a
    // known tag, and a list with one bad element.
    const QJsonObject unreadable{
        {QStringLiteral("preferences.shortcuts"), QJsonObject{{QStringLiteral("@bytes"), QStringLiteral("!!")}}},
        {QStringLiteral("preferences.captions.panelOnAllSpaces"),
         QJsonObject{{QStringLiteral("@variant"), QStringLiteral("AAAA")}}},
        {QStringLiteral("com.voxtide.capture-settings.guest:1"),
         QJsonObject{{QStringLiteral("sourceLanguage"), QStringLiteral("en")}}},
        {QStringLiteral("a list with a bad element"), QJsonArray{1, QJsonObject{{QStringLiteral("@int"), QStringLiteral("x")}}}},
    };
    writeFile(defaultsPath(), QJsonDocument(unreadable).toJson());
    {
        const auto defaults = openDefaults();
        // The file parses as JSON, so this is no reset; failing entries are handled one at a time.
        EXPECT_FALSE(defaults->wasReset());
        for (auto it = unreadable.constBegin(); it != unreadable.constEnd(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_FALSE(defaults->contains(it.key()));
            EXPECT_FALSE(defaults->object(it.key()).isValid());
        }
        // An unrelated change forces a save, which has to carry the four unread entries along.
        defaults->set(u"preferences.captions.panelOpacity", 0.7);
        defaults->sync();
    }
    // Parsed objects are compared, so member order and spacing do not matter. The 0.7 is expected
    // as a plain JSON number without a tag.
    QJsonObject expected = unreadable;
    expected.insert(QStringLiteral("preferences.captions.panelOpacity"), 0.7);
    EXPECT_EQ(QJsonDocument::fromJson(readFile(defaultsPath())).object(), expected);

    // Setting a key replaces what could not be read there.
    {
        // A new object loads the file just saved, so the other three entries must survive a second
        // load and save while this key takes its new value.
        const auto defaults = openDefaults();
        defaults->set(u"preferences.captions.panelOnAllSpaces", false);
        defaults->sync();
    }
    expected.insert(QStringLiteral("preferences.captions.panelOnAllSpaces"), false);
    EXPECT_EQ(QJsonDocument::fromJson(readFile(defaultsPath())).object(), expected);
}

TEST(UserDefaultsPath, StandardFileIsTheOrganisationsJsonFileInTheUserConfigFolder)
{
    // Only the path is compared; no defaults are opened, so the user's own settings file is left
    // alone.
    EXPECT_EQ(UserDefaults::standardFilePath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/Voxtide/Voxtide.json"));
}

} // namespace
